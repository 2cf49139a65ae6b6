/*
 * Holds the opened key-value stores in a map keyed by name, pairing each with the timer that
 * writes it later. A name is checked and its file read before an entry is made, so a failed open
 * leaves nothing behind. Changes go through the store pointer that open() returns, and changed()
 * then has to be called to schedule the write. Explicit reloads, saves and the final flush cancel
 * the timer before they touch the file.
 */
#include "platform/services/settings_stores.h"

#include "platform/services/xdg_dirs.h"

namespace ruvo::platform {

Result<void> check_store_name(std::string_view name) {
  auto refuse = [&] { return make_error("invalid store path: " + std::string(name)); };
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) return refuse();
  std::size_t start = 0;
  // The `<=` gives a trailing slash one more pass: for "a/" the second pass starts at 2, the size,
  // finds an empty part and refuses.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return refuse();
    start = end + 1;
  }
  return {};
}

Result<KeyValueStore*> SettingsStores::open(std::string_view name) {
  if (auto it = stores_.find(name); it != stores_.end()) return &it->second.store;
  RUVO_TRY(check_store_name(name));
  KeyValueStore store(join_path(data_dir_, name));
  RUVO_TRY(store.reload());
  auto [it, inserted] = stores_.try_emplace(std::string(name), Open{std::move(store), nullptr});
  // The timer keeps this pointer, so it must point at the store inside the map, not at the local
  // one just moved from; map nodes stay put when other stores are added.
  KeyValueStore* opened = &it->second.store;
  it->second.timer = std::make_unique<DebouncedTimer>(delay_, [opened] { (void)opened->save(); });
  return opened;
}

void SettingsStores::changed(std::string_view name) {
  auto it = stores_.find(name);
  if (it != stores_.end() && it->second.store.dirty()) it->second.timer->touch();
}

Result<void> SettingsStores::reload(std::string_view name) {
  auto it = stores_.find(name);
  if (it == stores_.end()) {
    // A first open has already read the file, so no second read is needed.
    RUVO_TRY(open(name));
    return {};
  }
  it->second.timer->cancel();
  return it->second.store.reload();
}

Result<void> SettingsStores::save(std::string_view name) {
  RUVO_ASSIGN_OR_RETURN(KeyValueStore* store, open(name));
  stores_.find(name)->second.timer->cancel();
  return store->save();
}

void SettingsStores::flush_all() {
  for (auto& [name, entry] : stores_) {
    entry.timer->cancel();
    if (entry.store.dirty()) (void)entry.store.save();
  }
}

}  // namespace ruvo::platform
