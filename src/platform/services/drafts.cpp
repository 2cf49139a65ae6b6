/*
 * Keeps each draft as a checksummed file in the store's folder. A write checks key, size and meta,
 * encodes the bytes and replaces the file atomically. Reading and listing share load(), which
 * refuses oversized files, decodes the rest and renames the damaged ones, so even a read can
 * change the folder. The store remembers only the folder's path, and each call looks at the disk
 * anew.
 */
#include "platform/services/drafts.h"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/services/atomic_file.h"
#include "platform/services/xdg_dirs.h"

namespace ruvo::platform {
namespace {

constexpr std::string_view kMagic = "ruvo-draft 1\n";
constexpr std::size_t kChecksumBytes = 16;
// Two hex digits per byte and the newline: 16 * 2 + 1 = 33 bytes.
constexpr std::size_t kChecksumLine = kChecksumBytes * 2 + 1;
constexpr std::string_view kSuffix = ".draft";
constexpr std::string_view kCorruptSuffix = ".corrupt";
// The largest file a valid draft can be: content, meta and the fixed lines with room to spare.
constexpr std::uint64_t kFileLimit = kDraftContentLimit + kDraftMetaLimit + 4096;

Error fail(std::string_view code, std::string_view detail = {}) {
  return make_error(detail.empty() ? std::string(code) : std::string(code) + ": " + std::string(detail));
}

// Hashes to 16 bytes and spells each as two digits, high half first: 0xA3 becomes "a3".
std::string checksum_of(std::string_view bytes) {
  static const bool ready = sodium_init() >= 0;  // picks the fastest BLAKE2b for this processor
  (void)ready;
  std::array<unsigned char, kChecksumBytes> digest{};
  crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size(), nullptr, 0);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : digest) {
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xF]);
  }
  return out;
}

double now_ms() {
  using namespace std::chrono;
  return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// Compact JSON on a single line: line breaks inside strings are escaped, which lets decode_draft
// end the header at the first newline. Invalid UTF-8 is replaced instead of throwing.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

Result<void> check_key(std::string_view key) {
  if (!is_draft_key(key)) return fail(draft_code::kKeyInvalid);
  return {};
}

// Measures the same serialised text that the header will hold, so the limit counts bytes, not
// members.
Result<void> check_meta(const Json& meta) {
  if (!meta.is_null() && !meta.is_object()) return fail(draft_code::kMetaInvalid, "an object or null is required");
  const std::size_t size = dump(meta).size();
  if (size > kDraftMetaLimit)
    return fail(draft_code::kMetaInvalid, std::to_string(size) + " > " + std::to_string(kDraftMetaLimit) + " bytes");
  return {};
}

// "<key>.draft" names a draft; "<key>.draft.XXXXXX" is a temporary file an interrupted write left.
enum class NameKind { Draft, Leftover, Other };

// Sorts a file name by what follows its first dot: "ab12.draft" is a draft, "ab12.draft.x7Kq2Z" a
// leftover. `key` is a view into `name`, so copy it before `name` goes away; it means something
// only for these two kinds.
NameKind classify(std::string_view name, std::string_view& key) {
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) return NameKind::Other;
  key = name.substr(0, dot);
  if (!is_draft_key(key)) return NameKind::Other;
  std::string_view rest = name.substr(dot);
  if (!rest.starts_with(kSuffix)) return NameKind::Other;
  rest.remove_prefix(kSuffix.size());
  if (rest.empty()) return NameKind::Draft;
  // A dot and six characters make 7. ".corrupt" is 8 long, so a draft that was moved aside is
  // Other and stays in the folder.
  if (rest.size() == 7 && rest[0] == '.' && rest != kCorruptSuffix) return NameKind::Leftover;
  return NameKind::Other;
}

}  // namespace

void to_json(Json& out, const DraftInfo& info) {
  out = Json::object();
  out["key"] = info.key;
  out["meta"] = info.meta;
  out["savedAtMs"] = info.saved_at_ms;
  out["size"] = info.size;
}

// The info overload resets `out` to a new object, so the content has to be added after it.
void to_json(Json& out, Draft&& draft) {
  to_json(out, draft.info);
  out["content"] = std::move(draft.content);
}

// Copies the draft so that the moving overload can take its content from the copy.
void to_json(Json& out, const Draft& draft) { to_json(out, Draft(draft)); }

void to_json(Json& out, const CorruptDraft& corrupt) {
  out = Json::object();
  out["key"] = corrupt.key;
  out["movedTo"] = corrupt.moved_to;
  out["reason"] = corrupt.reason;
}

void to_json(Json& out, const DraftListing& listing) {
  out = Json::object();
  out["drafts"] = listing.drafts;
  out["corrupt"] = listing.corrupt;
}

std::string draft_checksum(std::string_view body) { return checksum_of(body); }

// Digits and a to f leave out dots and slashes, which lets classify cut the key at the first dot.
bool is_draft_key(std::string_view key) {
  return !key.empty() && key.size() <= 64 &&
         std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Builds the body first, because the checksum above it covers both the header line and the
// content.
std::string encode_draft(const Json& meta, double saved_at_ms, std::string_view content) {
  Json header = Json::object();
  header["meta"] = meta;
  header["savedAtMs"] = saved_at_ms;
  header["size"] = content.size();
  std::string body = dump(header);
  body += '\n';
  body.reserve(body.size() + content.size());
  body += content;
  std::string out;
  out.reserve(kMagic.size() + kChecksumLine + body.size());
  out += kMagic;
  out += draft_checksum(body);
  out += '\n';
  out += body;
  return out;
}

// Checks from the outside in: magic line, checksum, header, then length. Nothing in the header is
// parsed until the checksum matches. `key` is only copied into the result, since the file does not
// store it.
Result<Draft> decode_draft(std::string_view key, std::string_view bytes) {
  if (!bytes.starts_with(kMagic)) return make_error("not a draft file");
  bytes.remove_prefix(kMagic.size());
  // Also guards the fixed offsets used below: 32 digits, then the newline at index 32.
  if (bytes.size() < kChecksumLine || bytes[kChecksumLine - 1] != '\n') return make_error("truncated");
  const std::string_view stored = bytes.substr(0, kChecksumBytes * 2);
  const std::string_view body = bytes.substr(kChecksumLine);
  if (draft_checksum(body) != stored) return make_error("checksum mismatch");

  // Only the first newline counts; later ones belong to the content.
  const auto newline = body.find('\n');
  if (newline == std::string_view::npos) return make_error("no header");
  // With exceptions off, malformed JSON comes back as a discarded value, tested next.
  const Json header = Json::parse(body.substr(0, newline), nullptr, false);
  if (header.is_discarded() || !header.is_object()) return make_error("bad header");
  const auto meta = header.find("meta");
  const auto saved = header.find("savedAtMs");
  const auto size = header.find("size");
  // Requiring an unsigned size refuses negative and fractional numbers before the length
  // comparison.
  if (meta == header.end() || (!meta->is_null() && !meta->is_object()) || saved == header.end() ||
      !saved->is_number() || size == header.end() || !size->is_number_unsigned())
    return make_error("bad header");
  const std::string_view content = body.substr(newline + 1);
  if (content.size() != size->get<std::uint64_t>()) return make_error("length mismatch");
  return Draft{DraftInfo{std::string(key), *meta, saved->get<double>(), content.size()}, std::string(content)};
}

std::string DraftStore::path_of(std::string_view key) const {
  return join_path(dir_, std::string(key) + std::string(kSuffix));
}

// All checks come before the disk is touched, so a refused write leaves the previous draft as it
// was.
Result<DraftInfo> DraftStore::write(std::string_view key, std::string_view content, const Json& meta) {
  RUVO_TRY(check_key(key));
  if (content.size() > kDraftContentLimit)
    return fail(draft_code::kTooLarge,
                std::to_string(content.size()) + " > " + std::to_string(kDraftContentLimit) + " bytes");
  RUVO_TRY(check_meta(meta));
  // Taken once, so the file and the returned info carry the same time.
  const double saved_at = now_ms();
  if (auto written = write_file_atomically(path_of(key), encode_draft(meta, saved_at, content)); !written)
    return fail(draft_code::kWriteFailed, written.error());
  return DraftInfo{std::string(key), meta, saved_at, content.size()};
}

// Expects a valid key: read() checks it, and list() takes its keys from classify. An absent file
// gives an empty Loaded, a damaged one is moved aside, and a failed read is an error that leaves
// the file in place.
Result<DraftStore::Loaded> DraftStore::load(std::string_view key) {
  const std::string path = path_of(key);
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // Refuses anything above 2166784 bytes without loading it. If the size can't be had, as for a
  // missing file, the read below decides the outcome.
  if (!ec && size > kFileLimit) return Loaded{std::nullopt, move_aside(key, "too large")};
  auto bytes = read_file_if_exists(path);
  if (!bytes) return fail(draft_code::kReadFailed, bytes.error());
  if (!bytes.value()) return Loaded{};
  auto draft = decode_draft(key, **bytes);
  if (!draft) return Loaded{std::nullopt, move_aside(key, draft.error())};
  return Loaded{std::move(draft).value(), std::nullopt};
}

Result<Draft> DraftStore::read(std::string_view key) {
  RUVO_TRY(check_key(key));
  RUVO_ASSIGN_OR_RETURN(Loaded loaded, load(key));
  if (loaded.corrupt) return fail(draft_code::kCorrupt, loaded.corrupt->reason);
  if (!loaded.draft) return fail(draft_code::kNotFound);
  return std::move(*loaded.draft);
}

Result<DraftListing> DraftStore::list() {
  DraftListing listing;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir_, ec);
  // The first write creates the folder, so a missing one means no drafts.
  if (ec == std::errc::no_such_file_or_directory) return listing;
  if (ec) return fail(draft_code::kReadFailed, dir_ + ": " + ec.message());

  // Collected first, because load can rename files and a running directory iteration may or may
  // not notice that.
  std::vector<std::string> keys;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    std::string_view key;
    switch (classify(name, key)) {
      case NameKind::Draft: keys.emplace_back(key); break;
      // Only this process writes drafts, one command at a time, so no write is under way now.
      case NameKind::Leftover: (void)remove_file_if_exists(entry.path().string()); break;
      case NameKind::Other: break;
    }
  }
  for (const std::string& key : keys) {
    // A file that can't be read ends the listing with an error, while a damaged one only adds an
    // entry to `corrupt`.
    RUVO_ASSIGN_OR_RETURN(Loaded loaded, load(key));
    if (loaded.draft) listing.drafts.push_back(std::move(loaded.draft->info));
    if (loaded.corrupt) listing.corrupt.push_back(std::move(*loaded.corrupt));
  }
  std::sort(listing.drafts.begin(), listing.drafts.end(), [](const DraftInfo& a, const DraftInfo& b) {
    // Equal times fall back to the key, which keeps the order the same from one listing to the
    // next.
    return a.saved_at_ms != b.saved_at_ms ? a.saved_at_ms > b.saved_at_ms : a.key < b.key;
  });
  std::sort(listing.corrupt.begin(), listing.corrupt.end(),
            [](const CorruptDraft& a, const CorruptDraft& b) { return a.key < b.key; });
  return listing;
}

Result<bool> DraftStore::remove(std::string_view key) {
  RUVO_TRY(check_key(key));
  const std::string path = path_of(key);
  if (::unlink(path.c_str()) == 0) return true;
  // Nothing to remove is an answer, not an error, so removing a draft twice is harmless.
  if (errno == ENOENT) return false;
  return fail(draft_code::kRemoveFailed, path + ": " + std::strerror(errno));
}

// The rename replaces an earlier corrupt file of the same key, so only the latest is kept. If it
// fails, `moved_to` is empty and the draft stays under its own name, where the next load meets it
// again.
CorruptDraft DraftStore::move_aside(std::string_view key, std::string reason) {
  const std::string from = path_of(key);
  std::string to = from + std::string(kCorruptSuffix);
  if (std::rename(from.c_str(), to.c_str()) != 0) to.clear();
  return {std::string(key), std::move(to), std::move(reason)};
}

}  // namespace ruvo::platform
