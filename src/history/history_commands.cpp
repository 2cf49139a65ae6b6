/*
 * Answers the history rows by turning a document path into the key its versions are stored under
 * and passing it to the shared LocalHistory. The rows that list, read or remove first wait for
 * queued work, then use the store directly. Keeping a text goes through LocalHistory instead,
 * after the path has been checked against the open scope, and configuring replaces the settings as
 * a whole.
 */
#include "history/history_commands.h"

#include <chrono>

#include "text/utf8.h"
#include "workspace/scope.h"

namespace ruvo::history {
namespace {

// Work queued before a listing (the save just made) shows in it, unless the disk is very slow.
// The commands that wait for it run off the main thread, so the window never waits with them.
constexpr std::chrono::milliseconds kQueueWait{5000};

const ArgSpec kPath{"path", ArgType::String};
const ArgSpec kId{"id", ArgType::U32};

// The key a document's history is kept under: its canonical path, or the path as given when it
// no longer resolves (a file deleted since).
Result<Path> history_key(std::string_view path) {
  // Bad text is an error, whereas a path that merely fails to resolve is not; the fallback below
  // depends on telling the two apart.
  RUVO_TRY(workspace::check_path_text(path));
  // A string view can carry a NUL, but a system call would stop reading the path there and so act
  // on a shorter one.
  if (path.find('\0') != std::string_view::npos) return make_error("invalid path");
  auto resolved = workspace::resolve_for_check(path);
  // With the fallback the key is the text itself, so a deleted document's versions are found only
  // when the caller gives the same canonical path they were recorded under.
  return resolved ? std::move(resolved).value() : Path(path);
}

// Also the answer of history:configure, so its names match that row's arguments.
Json settings_json(const HistorySettings& settings) {
  Json out = Json::object();
  out["enabled"] = settings.enabled;
  out["maxAgeDays"] = settings.limits.max_age_days;
  out["maxPerFile"] = settings.limits.max_per_file;
  // Decimal megabytes with the remainder cut off: 1,500,000 bytes show as 1. A value set through
  // history:configure is a whole number of them and comes back unchanged.
  out["maxTotalMb"] = settings.limits.max_total_bytes / 1'000'000;
  return out;
}

}  // namespace

// Each handler holds its own reference to the history, which therefore lives at least as long as
// the rows. The first name that cannot be added ends the registration, with the earlier rows left
// in place.
Result<void> register_history_commands(Registry& registry, std::shared_ptr<LocalHistory> history) {
  RUVO_TRY(registry.add({"history:list", {kPath}, [history](const Args& a, Host&) -> Answer {
                           auto key = history_key(a.str("path"));
                           if (!key) return Answer::error(key.error());
                           history->flush(kQueueWait);
                           return Answer::from(history->store().list(key.value()));
                         }, Affinity::AnyThread}));
  RUVO_TRY(registry.add({"history:read", {kPath, kId}, [history](const Args& a, Host&) -> Answer {
                           auto key = history_key(a.str("path"));
                           if (!key) return Answer::error(key.error());
                           history->flush(kQueueWait);
                           auto version = history->store().read(key.value(), a.u32("id"));
                           if (!version) return Answer::error(version.error());
                           // The info is copied into the answer before the next line moves the
                           // bytes out of the same version.
                           Json out = version.value().info;
                           // Bytes that are not valid UTF-8 are replaced in the text, while size
                           // and hash still describe the bytes as stored.
                           out["content"] = text::decode_lossy(std::move(version).value().bytes);
                           return Answer::value(std::move(out));
                         }, Affinity::AnyThread}));
  RUVO_TRY(registry.add({"history:remove", {kPath, kId}, [history](const Args& a, Host&) -> Answer {
                           auto key = history_key(a.str("path"));
                           if (!key) return Answer::error(key.error());
                           history->flush(kQueueWait);
                           auto removed = history->store().remove(key.value(), a.u32("id"));
                           // Removing a version only takes it out of the index; its blob stays on
                           // disk until a prune. Nothing is asked for when no such version
                           // existed.
                           if (removed && removed.value()) history->prune_soon(std::chrono::seconds(1));
                           return Answer::from(std::move(removed));
                         }, Affinity::AnyThread}));
  RUVO_TRY(registry.add({"history:keep", {kPath, {"content", ArgType::String}}, [history](const Args& a, Host& host) -> Answer {
                           auto* state = host.state.find<workspace::RuvoState>();
                           if (state == nullptr) return Answer::error("the host manages no state for this command");
                           auto scope = state->read_state();
                           if (!scope) return Answer::error(scope.error());
                           // This row adds content to the history, so its path must lie within the
                           // open root or be the open file, unlike the rows that only look up a
                           // key.
                           auto path = workspace::authorize_path(a.str("path"), scope.value().root, scope.value().file);
                           if (!path) return Answer::error(path.error());
                           history->replaced(path.value(), a.str("content"), std::nullopt, "external", host.events);
                           return Answer::null();
                         }}));
  RUVO_TRY(registry.add({"history:configure",
                         {{"enabled", ArgType::Bool, true},
                          {"maxAgeDays", ArgType::U32, true},
                          {"maxPerFile", ArgType::U32, true},
                          {"maxTotalMb", ArgType::U32, true}},
                         [history](const Args& a, Host&) -> Answer {
                           // Starts from the settings in force, so an argument left out keeps its
                           // value, and a call without arguments simply reports them.
                           HistorySettings settings = history->settings();
                           settings.enabled = a.opt_bool("enabled").value_or(settings.enabled);
                           settings.limits.max_age_days = a.opt_u32("maxAgeDays").value_or(settings.limits.max_age_days);
                           settings.limits.max_per_file = a.opt_u32("maxPerFile").value_or(settings.limits.max_per_file);
                           // Widened before multiplying: 5000 MB are 5,000,000,000 bytes, more
                           // than 32 bits can hold.
                           if (auto mb = a.opt_u32("maxTotalMb")) settings.limits.max_total_bytes = std::uint64_t{*mb} * 1'000'000;
                           history->configure(settings);
                           return Answer::value(settings_json(settings));
                         }}));
  return {};
}

}  // namespace ruvo::history
