#pragma once
// The local history's store: earlier versions of documents, kept in one folder of their own.
//
//   lock                          every change holds it exclusively (flock), readers shared, so
//                                 threads and processes that save the same file never mix
//   blobs/<2 hex>/<64 hex>.zst    one version's bytes, compressed with zstd (with the frame's own
//                                 checksum), named by the BLAKE2b-256 of the bytes: the same bytes
//                                 saved twice, in one document or in two, are stored once
//   files/<32 hex>.index          one document's versions, named by the BLAKE2b-128 of its
//                                 canonical path (the path's bytes, which need not be UTF-8)
//
// Index format, written and checked here only:
//
//   ruvo-history 1\n
//   <BLAKE2b-128 of everything after this line, 32 lowercase hex digits>\n
//   {"path":<path, lossy text>,"pathHex":<the path's bytes>,"nextId":<n>,
//    "versions":[{"id","timeMs","size","hash","reason"}, ...]}      oldest first
//
// Every file is written to a temporary sibling, flushed, renamed into place and its folder flushed,
// so a crash leaves the old file or the new one. An index that fails a check is renamed to
// "<key>.index.corrupt" and reported; a version whose blob is missing or damaged is reported and
// skipped. Nothing is ever handed out in part.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.h"
#include "lib/result.h"

namespace ruvo::history {

// Canonical paths are byte strings, as in the workspace.
using Path = std::string;

// Error codes, before any ": " and detail.
namespace history_code {
inline constexpr std::string_view kNotFound = "historyNotFound";
inline constexpr std::string_view kCorrupt = "historyCorrupt";
inline constexpr std::string_view kWriteFailed = "historyWriteFailed";
inline constexpr std::string_view kReadFailed = "historyReadFailed";
}  // namespace history_code

struct HistoryLimits {
  std::uint32_t max_age_days = 30;              // 0: no age limit
  std::uint32_t max_per_file = 50;              // 0: no count limit
  std::uint64_t max_total_bytes = 500'000'000;  // of compressed versions on disk; 0: no limit
  std::uint64_t max_version_bytes = 2097152;    // larger files are not versioned
};

struct VersionInfo {
  std::uint64_t id = 0;  // unique within the document's history, growing with time
  double time_ms = 0;    // when the version was replaced, milliseconds since the epoch
  std::uint64_t size = 0;
  std::string hash;      // BLAKE2b-256 of the bytes, 64 lowercase hex digits
  std::string reason;    // what made it (workspace/versions.h)
};
// {"id","timeMs","size","hash","reason"}
void to_json(Json& out, const VersionInfo& info);

struct Version {
  VersionInfo info;
  std::string bytes;
};

struct CorruptEntry {
  std::uint64_t id = 0;  // 0: the index itself
  std::string reason;
};
// {"id","reason"}
void to_json(Json& out, const CorruptEntry& entry);

struct VersionListing {
  std::vector<VersionInfo> versions;  // newest first
  std::vector<CorruptEntry> corrupt;  // found by this listing, skipped
};
// {"versions":[...],"corrupt":[...]}
void to_json(Json& out, const VersionListing& listing);

enum class Recorded { Kept, Unchanged, TooLarge };

struct PruneReport {
  std::uint64_t removed_versions = 0;
  std::uint64_t removed_blobs = 0;
  std::uint64_t total_bytes = 0;  // of the blobs that stay
};

// The BLAKE2b-256 of `bytes` as the store names it.
std::string version_hash(std::string_view bytes);

class HistoryStore {
 public:
  // `dir` need not exist yet: the first change creates it (private to the user).
  explicit HistoryStore(std::string dir) : dir_(std::move(dir)) {}

  const std::string& dir() const { return dir_; }
  // Where the index of `path` lives; exposed for the tests.
  std::string index_path(const Path& path) const;
  std::string blob_path(std::string_view hash) const;

  // Keeps `bytes` as the newest version of `path`, unless they are what its newest version
  // already holds, or larger than the limit. The document's own limits (count, age) apply at once;
  // the store's total is left to prune().
  Result<Recorded> record(const Path& path, std::string_view bytes, std::string_view reason, double time_ms,
                          const HistoryLimits& limits);
  // The versions whose bytes are there; a corrupt index is moved aside and reported.
  Result<VersionListing> list(const Path& path);
  // The version's bytes, checked against their length and hash.
  Result<Version> read(const Path& path, std::uint64_t id);
  // True when there was such a version. Its bytes go at the next prune if no other version uses them.
  Result<bool> remove(const Path& path, std::uint64_t id);
  // The history of `from` (a file, or every file below a folder) becomes the history of `to`,
  // joining what `to` already had.
  Result<void> move(const Path& from, const Path& to);
  // Applies the limits to every document, then removes the oldest versions of all until the total
  // fits, then every blob no version uses and leftovers of interrupted writes.
  Result<PruneReport> prune(const HistoryLimits& limits, double now_ms);

 private:
  std::string dir_;
};

}  // namespace ruvo::history
