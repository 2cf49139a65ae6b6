/*
 * Converts window states to and from JSON and keeps them in one file as an object keyed by window
 * label. Reading is tolerant: a missing or malformed file counts as empty, and an unusable record
 * as absent. Saving rereads the file, replaces one record and writes the whole object back.
 */
#include "platform/services/window_state_file.h"

#include "platform/services/atomic_file.h"

namespace ruvo::platform {
namespace {

constexpr int kMaxExtent = 32767;  // X11's coordinate range

std::optional<int> int_member(const Json& record, const char* key, int lowest, int highest) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_number_integer()) return std::nullopt;
  // Compared as 64 bits before narrowing, so 4294967297 is refused instead of turning into 1.
  auto value = it->get<std::int64_t>();
  if (value < lowest || value > highest) return std::nullopt;
  return static_cast<int>(value);
}

bool bool_member(const Json& record, const char* key, bool fallback) {
  auto it = record.find(key);
  return it != record.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

}  // namespace

Json window_state_to_json(const WindowState& state) {
  Json out{{"width", state.width}, {"height", state.height}};
  // A lone coordinate is not written, in keeping with the rule that x and y are set together.
  if (state.x && state.y) {
    out["x"] = *state.x;
    out["y"] = *state.y;
  }
  out["maximized"] = state.maximized;
  out["fullscreen"] = state.fullscreen;
  out["decorated"] = state.decorated;
  return out;
}

std::optional<WindowState> window_state_from_json(const Json& record) {
  if (!record.is_object()) return std::nullopt;
  WindowState state;
  auto width = int_member(record, "width", 1, kMaxExtent);
  auto height = int_member(record, "height", 1, kMaxExtent);
  // Without both sizes the whole record is dropped, whereas a bad position or flag costs just that
  // member: a width of 0 rejects the record, but an x of 40000 merely leaves the position unset.
  if (!width || !height) return std::nullopt;
  state.width = *width;
  state.height = *height;
  auto x = int_member(record, "x", -kMaxExtent, kMaxExtent);
  auto y = int_member(record, "y", -kMaxExtent, kMaxExtent);
  if (x && y) {
    state.x = x;
    state.y = y;
  }
  state.maximized = bool_member(record, "maximized", false);
  state.fullscreen = bool_member(record, "fullscreen", false);
  // Falls back to true, unlike the other flags, so a record without this member keeps the window's
  // frame.
  state.decorated = bool_member(record, "decorated", true);
  return state;
}

Json WindowStateFile::read_all() const {
  auto bytes = read_file_if_exists(path_);
  if (!bytes.ok() || !bytes->has_value()) return Json::object();
  Json parsed = Json::parse(**bytes, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, a parse error yields a discarded value, which is not an object and so
  // ends up as the empty one.
  return parsed.is_object() ? parsed : Json::object();
}

std::optional<WindowState> WindowStateFile::load(std::string_view label) const {
  Json all = read_all();
  auto it = all.find(label);
  return it == all.end() ? std::nullopt : window_state_from_json(*it);
}

Result<void> WindowStateFile::save(std::string_view label, const WindowState& state) const {
  Json all = read_all();
  all[std::string(label)] = window_state_to_json(state);
  return write_file_atomically(path_, all.dump(2) + "\n");
}

}  // namespace ruvo::platform
