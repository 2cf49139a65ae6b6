/*
 * Keeps a JSON object in memory and moves it to and from its file as a whole. Changes touch only
 * the memory and raise a dirty flag, which a successful reload or save lowers again.
 */
#include "platform/services/key_value_store.h"

#include "platform/services/atomic_file.h"

namespace ruvo::platform {

Result<void> KeyValueStore::reload() {
  RUVO_ASSIGN_OR_RETURN(const std::optional<std::string> bytes, read_file_if_exists(path_));
  // With exceptions off, malformed text parses to a discarded value. That is not an object, so the
  // next line turns it into an empty store.
  Json parsed = bytes.has_value() ? Json::parse(*bytes, nullptr, /*allow_exceptions=*/false) : Json::object();
  entries_ = parsed.is_object() ? std::move(parsed) : Json::object();
  dirty_ = false;
  return {};
}

Result<void> KeyValueStore::save() {
  // A failed write returns here with the dirty flag still set, so a later save can try again.
  RUVO_TRY(write_file_atomically(path_, entries_.dump(2) + "\n"));
  dirty_ = false;
  return {};
}

Json KeyValueStore::get(std::string_view key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? Json(nullptr) : *it;
}

void KeyValueStore::set(std::string_view key, Json value) {
  entries_[std::string(key)] = std::move(value);
  dirty_ = true;
}

bool KeyValueStore::has(std::string_view key) const { return entries_.contains(key); }

bool KeyValueStore::erase(std::string_view key) {
  bool removed = entries_.erase(std::string(key)) > 0;
  // Erasing an absent key must not hide an earlier unsaved change.
  dirty_ = dirty_ || removed;
  return removed;
}

void KeyValueStore::clear() {
  if (entries_.empty()) return;
  entries_ = Json::object();
  dirty_ = true;
}

Json KeyValueStore::keys() const {
  Json out = Json::array();
  for (const auto& [key, value] : entries_.items()) out.push_back(key);
  return out;
}

Json KeyValueStore::values() const {
  Json out = Json::array();
  for (const auto& [key, value] : entries_.items()) out.push_back(value);
  return out;
}

Json KeyValueStore::entries() const {
  Json out = Json::array();
  for (const auto& [key, value] : entries_.items()) out.push_back(Json::array({key, value}));
  return out;
}

}  // namespace ruvo::platform
