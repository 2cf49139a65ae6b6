#pragma once
// A key-value store kept as one JSON object in a file. The store holds its entries in memory and
// knows whether they differ from the file; when they are written is the owner's choice (the
// settings service saves 100 ms after the last change).
//
// A file that is missing, unreadable as JSON, or not a JSON object reads as an empty store: a
// damaged settings file must never keep the application from starting.

#include <string>
#include <string_view>

#include "lib/channel.h"
#include "lib/result.h"

namespace ruvo::platform {

class KeyValueStore {
 public:
  explicit KeyValueStore(std::string file_path) : path_(std::move(file_path)) {}

  const std::string& path() const { return path_; }

  // Replaces the entries with the file's; clears the dirty flag. Fails only when the file exists
  // but cannot be read (permissions), leaving the entries as they were.
  Result<void> reload();
  // Writes the entries atomically and clears the dirty flag.
  Result<void> save();

  // Null when the key is absent.
  Json get(std::string_view key) const;
  void set(std::string_view key, Json value);
  bool has(std::string_view key) const;
  // True when the key was present.
  bool erase(std::string_view key);
  void clear();

  Json keys() const;     // array of strings
  Json values() const;   // array
  Json entries() const;  // array of [key, value]
  std::size_t length() const { return entries_.size(); }

  bool dirty() const { return dirty_; }

 private:
  std::string path_;
  Json entries_ = Json::object();
  bool dirty_ = false;
};

}  // namespace ruvo::platform
