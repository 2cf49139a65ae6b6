#pragma once
// Drafts: the unsaved text of open documents, kept in one folder so that it outlives a crash. Each
// draft is one file "<key>.draft", replaced atomically (flushed, renamed, folder flushed) on every
// write, so a crash leaves the previous draft or the new one.
//
// A key is a token the page makes up: 1 to 64 lowercase hex digits. Nothing else is accepted, so a
// key can never name a file outside the folder or another kind of file in it.
//
// File format, written and checked here only:
//
//   ruvo-draft 1\n
//   <BLAKE2b-128 of everything after this line, 32 lowercase hex digits>\n
//   {"meta":<JSON>,"savedAtMs":<number>,"size":<bytes of content>}\n
//   <content>
//
// A draft that fails any check (magic line, checksum, header, length) is renamed to
// "<key>.draft.corrupt" and reported, never handed out in part.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.h"
#include "lib/result.h"

namespace ruvo::platform {

// A document opens up to 2 MiB, but pasting makes it as long as the writer likes: a draft keeps
// whatever the editor holds, up to a bound that only stops a runaway.
inline constexpr std::uint64_t kDraftContentLimit = 64ull << 20;  // 64 MiB
inline constexpr std::size_t kDraftMetaLimit = 65536;         // the meta object as JSON text

// Error codes, before any ": " and detail.
namespace draft_code {
inline constexpr std::string_view kKeyInvalid = "draftKeyInvalid";
inline constexpr std::string_view kTooLarge = "draftTooLarge";
inline constexpr std::string_view kMetaInvalid = "draftMetaInvalid";
inline constexpr std::string_view kNotFound = "draftNotFound";
inline constexpr std::string_view kCorrupt = "draftCorrupt";
inline constexpr std::string_view kWriteFailed = "draftWriteFailed";
inline constexpr std::string_view kReadFailed = "draftReadFailed";
inline constexpr std::string_view kRemoveFailed = "draftRemoveFailed";
}  // namespace draft_code

struct DraftInfo {
  std::string key;
  Json meta;  // an object, or null
  double saved_at_ms = 0;
  std::uint64_t size = 0;  // bytes of content
};
// {"key","meta","savedAtMs","size"}
void to_json(Json& out, const DraftInfo& info);

struct Draft {
  DraftInfo info;
  std::string content;
};
// {"key","meta","savedAtMs","size","content"}
void to_json(Json& out, Draft&& draft);
void to_json(Json& out, const Draft& draft);

struct CorruptDraft {
  std::string key;
  std::string moved_to;  // where the file is now; empty when it could not be moved
  std::string reason;
};
// {"key","movedTo","reason"}
void to_json(Json& out, const CorruptDraft& corrupt);

struct DraftListing {
  std::vector<DraftInfo> drafts;      // newest first
  std::vector<CorruptDraft> corrupt;  // found (and moved aside) by this listing
};
// {"drafts":[...],"corrupt":[...]}
void to_json(Json& out, const DraftListing& listing);

bool is_draft_key(std::string_view key);

// The checksum line's value for the bytes after it.
std::string draft_checksum(std::string_view body);
// The file's bytes for a draft; `meta` must already be valid.
std::string encode_draft(const Json& meta, double saved_at_ms, std::string_view content);
// The draft in `bytes`, or an error whose text is the reason it is corrupt.
Result<Draft> decode_draft(std::string_view key, std::string_view bytes);

class DraftStore {
 public:
  // `dir` need not exist yet: the first write creates it.
  explicit DraftStore(std::string dir) : dir_(std::move(dir)) {}

  const std::string& dir() const { return dir_; }
  std::string path_of(std::string_view key) const;

  // `meta` is an object or null. Answers what a listing would show for it.
  Result<DraftInfo> write(std::string_view key, std::string_view content, const Json& meta);
  // Every readable draft; corrupt ones are moved aside and named in `corrupt`. Leftover temporary
  // files of writes a crash interrupted are removed.
  Result<DraftListing> list();
  // A corrupt draft is moved aside and answers "draftCorrupt: <reason>".
  Result<Draft> read(std::string_view key);
  // True when there was a draft to remove.
  Result<bool> remove(std::string_view key);

 private:
  // Neither set: there is no draft under the key.
  struct Loaded {
    std::optional<Draft> draft;
    std::optional<CorruptDraft> corrupt;
  };
  Result<Loaded> load(std::string_view key);
  CorruptDraft move_aside(std::string_view key, std::string reason);

  std::string dir_;
};

}  // namespace ruvo::platform
