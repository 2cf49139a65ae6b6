#pragma once
// The settings-store service: key-value stores named by a file name relative to the application's
// data folder ("settings.json" is the UI's), opened on first use, each saved `delay` after its
// last change. Names that would leave the data folder (absolute, "..", empty) are refused, so the
// page cannot write files elsewhere.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/services/debounced_timer.h"
#include "platform/services/key_value_store.h"

namespace ruvo::platform {

class SettingsStores {
 public:
  static constexpr std::chrono::milliseconds kSaveDelay{100};

  explicit SettingsStores(std::string data_dir, std::chrono::milliseconds delay = kSaveDelay)
      : data_dir_(std::move(data_dir)), delay_(delay) {}

  // Opens the store (reading its file) unless it is open already.
  Result<KeyValueStore*> open(std::string_view name);
  bool is_open(std::string_view name) const { return stores_.find(name) != stores_.end(); }

  // Call after changing an open store: (re)starts its save timer when it has unsaved changes.
  void changed(std::string_view name);
  // Rereads the file, dropping unsaved changes.
  Result<void> reload(std::string_view name);
  // Writes now; a pending timed save is dropped.
  Result<void> save(std::string_view name);
  // Writes every store with unsaved changes (at shutdown). Failures are dropped: nobody is left to
  // tell.
  void flush_all();

 private:
  struct Open {
    KeyValueStore store;
    std::unique_ptr<DebouncedTimer> timer;
  };

  std::string data_dir_;
  std::chrono::milliseconds delay_;
  std::map<std::string, Open, std::less<>> stores_;
};

// Checks a store name: a relative path inside the data folder, without "." or ".." components.
Result<void> check_store_name(std::string_view name);

}  // namespace ruvo::platform
