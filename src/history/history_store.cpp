/*
 * Keeps earlier versions of documents under one folder: an index file for each document, and the
 * contents as compressed blobs named by their hash, so equal contents are stored once. The
 * operations share one course: take the folder's lock, load the index, then read it or change and
 * store it. Bytes are written before the index that names them and deleted after the last index
 * has stopped naming them, so an interruption leaves an unused blob rather than a version without
 * bytes. Removing a version frees no blob; prune does that and also enforces the total size.
 */
#include "history/history_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "lib/unique_fd.h"
#include "text/utf8.h"

namespace ruvo::history {
namespace {

// The line feed belongs to the mark, so a file beginning with "ruvo-history 12" does not pass for
// format 1.
constexpr std::string_view kMagic = "ruvo-history 1\n";
// Counts digits, not bytes: blake2b<16> yields 16 bytes, and hex writes two digits for each.
constexpr std::size_t kChecksumHex = 32;
constexpr std::string_view kIndexSuffix = ".index";
constexpr std::string_view kCorruptSuffix = ".corrupt";
constexpr std::string_view kBlobSuffix = ".zst";
constexpr int kCompressionLevel = 3;
// No valid index comes near this: 50 versions take a few kilobytes; this allows any limit.
constexpr std::uint64_t kIndexFileLimit = 64u << 20;
constexpr std::uint64_t kBlobFileLimit = 64u << 20;
// A double, because milliseconds soon outgrow 32 bits: 50 days are already 4,320,000,000.
constexpr double kDayMs = 86'400'000.0;

// The code comes first, followed by a colon and the detail if there is one, so failures can be
// told apart by how the text begins.
Error fail(std::string_view code, std::string_view detail = {}) {
  return make_error(detail.empty() ? std::string(code) : std::string(code) + ": " + std::string(detail));
}

// The error number is a parameter because building the text could change errno. Paths may hold
// bytes that are not UTF-8, hence the lossy decoding.
std::string os_text(std::string_view what, const std::string& path, int err) {
  return std::string(what) + " " + text::decode_lossy(path) + ": " + std::strerror(err);
}

// The high half of each byte comes first: 0xAF gives 10 and 15, written "af". The bytes must be
// unsigned, or values from 0x80 up would index before the table.
std::string hex(const unsigned char* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 0xF]);
  }
  return out;
}

std::string hex(std::string_view bytes) { return hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()); }

// The inverse of hex, and as strict: an odd number of digits, or a capital letter, gives nothing.
// "2f" becomes 2 << 4 | 15 = 47, the character '/'.
std::optional<std::string> unhex(std::string_view digits) {
  if (digits.size() % 2 != 0) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  out.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int hi = value(digits[i]);
    const int lo = value(digits[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi << 4 | lo));
  }
  return out;
}

// N is the digest's length in bytes; the text returned is twice as long. BLAKE2b mixes the length
// into its result, so the 16-byte digest is not the start of the 32-byte one and the two cannot
// stand in for each other.
template <std::size_t N>
std::string blake2b(std::string_view bytes) {
  // A local static is initialised once even when several threads get here together. Each N has its
  // own, and repeated calls of sodium_init are allowed.
  static const bool ready = sodium_init() >= 0;  // picks the fastest BLAKE2b for this processor
  (void)ready;
  std::array<unsigned char, N> digest{};
  crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                     nullptr, 0);
  return hex(digest.data(), digest.size());
}

// Hashes read from an index become file names in blob_path, so decode_index uses this to turn away
// text that holds a slash or has another length. 64 digits are the 32 bytes of version_hash.
bool is_hash(std::string_view text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string join(std::string_view base, std::string_view name) {
  std::string out(base);
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".". The recursion in make_dirs relies
// on each step being shorter until it meets a folder that exists.
std::string parent_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// One write may take only part of the bytes, so the rest is offered again until none is left. On
// failure errno is still that of the write, which the caller reports.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Creates `dir` and its missing parents, private to the user.
Result<void> make_dirs(const std::string& dir) {
  // Tries the folder itself first, so the usual case costs one call. EEXIST counts as success
  // because another process may create the same folder at the same moment.
  if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return {};
  if (errno != ENOENT) return make_error(os_text("cannot create", dir, errno));
  RUVO_TRY(make_dirs(parent_of(dir)));
  // The parents exist now, so a second ENOENT is reported like any other error instead of
  // recursing again.
  if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return {};
  return make_error(os_text("cannot create", dir, errno));
}

// A rename is lasting only once its folder is flushed. By then the new file is already in place,
// so a failure here is not reported.
void sync_dir(const std::string& dir) {
  UniqueFd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) ::fsync(folder.get());
}

// The drafts' atomic replacement: a temporary sibling, flushed, renamed over `path`, the folder flushed.
Result<void> write_atomically(const std::string& path, std::string_view bytes) {
  const std::string dir = parent_of(path);
  RUVO_TRY(make_dirs(dir));
  // Beside the target, so the rename stays within one file system and replaces the file in one
  // step. mkostemp fills in the six letters, and the resulting name has none of the store's
  // suffixes, which lets prune recognise a leftover.
  std::string temp = path + ".XXXXXX";
  UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return make_error(os_text("cannot create a temporary file beside", path, errno));
  auto discard = [&](std::string_view what) {
    // Saved first, since unlink may overwrite errno.
    const int err = errno;
    ::unlink(temp.c_str());
    return make_error(os_text(what, path, err));
  };
  if (::fchmod(fd.get(), 0600) != 0) return discard("cannot set permissions for");
  if (!write_all(fd.get(), bytes)) return discard("cannot write");
  // Flushed before the rename; otherwise a power loss could leave the final name pointing at
  // content that never reached the disk.
  if (::fsync(fd.get()) != 0) return discard("cannot flush");
  // Closed by hand because some file systems report a failed write only at close. release gives up
  // ownership, so the descriptor is not closed twice.
  if (::close(fd.release()) != 0) return discard("cannot write");
  if (::rename(temp.c_str(), path.c_str()) != 0) return discard("cannot replace");
  sync_dir(dir);
  return {};
}

// What is at a path of the store: nothing, the bytes of a regular file, or a fault of the store's
// own (a link, something else than a file, too large) rather than of the system.
struct StoredFile {
  // Without bytes, an empty fault means there is no such file and a filled one says what is wrong.
  // An empty file has bytes, of length zero.
  std::optional<std::string> bytes;
  std::string fault;
};

// Never through a link, at most `limit` bytes. The system's failures are errors.
Result<StoredFile> read_stored(const std::string& path, std::uint64_t limit) {
  // O_NONBLOCK keeps a pipe at this path from holding up the open; the type check below then
  // refuses it.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return StoredFile{};
    if (errno == ELOOP) return StoredFile{std::nullopt, "a link"};
    return make_error(os_text("cannot open", path, errno));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return make_error(os_text("cannot read", path, errno));
  if (!S_ISREG(st.st_mode)) return StoredFile{std::nullopt, "not a regular file"};
  if (static_cast<std::uint64_t>(st.st_size) > limit) return StoredFile{std::nullopt, "too large"};
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_error(os_text("cannot read", path, errno));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // Checked again while reading, because the file can grow after fstat.
    if (bytes.size() > limit) return StoredFile{std::nullopt, "too large"};
  }
  return StoredFile{std::move(bytes), {}};
}

// The names in `dir`; none when it does not exist.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return names;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(stream);
  return names;
}

// flock on the store's lock file for as long as it lives.
class StoreLock {
 public:
  // Waits until the lock is granted; readers share it, a writer holds it alone. Each call opens
  // the file anew, and flock belongs to that opening, so threads of one process exclude each other
  // as well. For the same reason an operation that holds the lock must not call another that takes
  // it exclusively: it would wait for itself. The helpers that load and store an index therefore
  // take none.
  static Result<StoreLock> take(const std::string& dir, bool exclusive) {
    RUVO_TRY(make_dirs(dir));
    const std::string path = join(dir, "lock");
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) return make_error(os_text("cannot open", path, errno));
    while (::flock(fd.get(), exclusive ? LOCK_EX : LOCK_SH) != 0) {
      if (errno != EINTR) return make_error(os_text("cannot lock", path, errno));
    }
    return StoreLock(std::move(fd));
  }

 private:
  explicit StoreLock(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;  // closing it lets the lock go
};

// ---- the index of one document ----

struct Index {
  Path path;
  // Goes up with each version added, so while the index exists an id is not given to a second
  // version.
  std::uint64_t next_id = 1;
  std::vector<VersionInfo> versions;  // oldest first
};

// The replace handler puts a substitute character where a string is not valid UTF-8; the default
// handler would throw.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Layout: the mark, 32 checksum digits, a line feed, then the JSON text the checksum covers. The
// path is written twice: "path" is readable but lossy, "pathHex" keeps the exact bytes and is the
// one decode_index uses.
std::string encode_index(const Index& index) {
  Json body = Json::object();
  body["path"] = text::decode_lossy(index.path);
  body["pathHex"] = hex(index.path);
  body["nextId"] = index.next_id;
  body["versions"] = index.versions;
  const std::string text = dump(body);
  std::string out(kMagic);
  out += blake2b<16>(text);
  out += '\n';
  out += text;
  return out;
}

Result<Index> decode_index(std::string_view bytes) {
  if (!bytes.starts_with(kMagic)) return make_error("not a history index");
  bytes.remove_prefix(kMagic.size());
  // The length is tested first, so the look at position 32, where the line feed must be, stays
  // within the bytes.
  if (bytes.size() < kChecksumHex + 1 || bytes[kChecksumHex] != '\n') return make_error("truncated");
  const std::string_view body = bytes.substr(kChecksumHex + 1);
  // Compared before parsing, so a damaged body is reported as such and not as odd JSON.
  if (blake2b<16>(body) != bytes.substr(0, kChecksumHex)) return make_error("checksum mismatch");
  // With exceptions off, a syntax error gives a discarded value, tested on the next line.
  const Json json = Json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return make_error("bad index");
  Index index;
  const auto path = json.find("pathHex");
  const auto next = json.find("nextId");
  const auto versions = json.find("versions");
  if (path == json.end() || !path->is_string() || next == json.end() || !next->is_number_unsigned() ||
      versions == json.end() || !versions->is_array())
    return make_error("bad index");
  auto raw = unhex(path->get<std::string>());
  if (!raw) return make_error("bad index");
  index.path = std::move(*raw);
  index.next_id = next->get<std::uint64_t>();
  for (const Json& v : *versions) {
    const auto id = v.find("id"), time = v.find("timeMs"), size = v.find("size"), hash = v.find("hash"),
               reason = v.find("reason");
    // Lookups on a value that is not an object give end(), so doing them before this test is
    // harmless. One bad entry rejects the whole index; versions are not dropped one by one.
    if (!v.is_object() || id == v.end() || !id->is_number_unsigned() || time == v.end() || !time->is_number() ||
        size == v.end() || !size->is_number_unsigned() || hash == v.end() || !hash->is_string() ||
        !is_hash(hash->get<std::string>()) || reason == v.end() || !reason->is_string())
      return make_error("bad version entry");
    index.versions.push_back({id->get<std::uint64_t>(), time->get<double>(), size->get<std::uint64_t>(),
                              hash->get<std::string>(), reason->get<std::string>()});
  }
  return index;
}

// The index at `file`: nullopt when there is none, or when it was corrupt (then moved aside, with
// the reason in `corrupt`).
Result<std::optional<Index>> load_index(const std::string& file, std::optional<std::string>* corrupt = nullptr) {
  // Only a failure of the system is returned as an error. A fault of the file, such as a link, or
  // content that does not decode, takes the same way as corruption below.
  auto stored = read_stored(file, kIndexFileLimit);
  if (!stored) return fail(history_code::kReadFailed, stored.error());
  std::string reason = std::move(stored.value().fault);
  if (reason.empty()) {
    if (!stored.value().bytes) return std::optional<Index>();
    auto index = decode_index(*stored.value().bytes);
    if (index) return std::optional<Index>(std::move(index).value());
    reason = index.error();
  }
  // The name then ends in ".index.corrupt", which move passes over and prune neither loads nor
  // deletes. There is one such name for each document, so a later corrupt index replaces an
  // earlier one.
  const std::string aside = file + std::string(kCorruptSuffix);
  ::rename(file.c_str(), aside.c_str());
  if (corrupt != nullptr) *corrupt = reason;
  return std::optional<Index>();
}

Result<void> store_index(const std::string& file, const Index& index) {
  // An index without versions is not kept on disk. The document's next record finds no file and
  // numbers its versions from 1 again.
  if (index.versions.empty()) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
      return fail(history_code::kWriteFailed, os_text("cannot remove", file, errno));
    return {};
  }
  if (auto written = write_atomically(file, encode_index(index)); !written)
    return fail(history_code::kWriteFailed, written.error());
  return {};
}

// Drops what the document's own limits no longer allow: the oldest beyond the count, and any
// older than the age. True when something went.
bool apply_file_limits(Index& index, const HistoryLimits& limits, double now_ms) {
  const std::size_t before = index.versions.size();
  // Zero switches a limit off, here and for the count below.
  if (limits.max_age_days > 0) {
    // With 30 days the line lies 2,592,000,000 ms before now; a version exactly on it stays.
    const double oldest = now_ms - limits.max_age_days * kDayMs;
    std::erase_if(index.versions, [&](const VersionInfo& v) { return v.time_ms < oldest; });
  }
  // Relies on the oldest being first: of 53 versions with a limit of 50, the first three go.
  // Expired ones are already gone by now, so they do not use up the count.
  if (limits.max_per_file > 0 && index.versions.size() > limits.max_per_file)
    index.versions.erase(index.versions.begin(),
                         index.versions.end() - static_cast<std::ptrdiff_t>(limits.max_per_file));
  return index.versions.size() != before;
}

// Needed whenever versions are added, as a clock set back or a joined history can bring an older
// time last. Versions of equal time keep their order.
void sort_by_time(std::vector<VersionInfo>& versions) {
  std::stable_sort(versions.begin(), versions.end(),
                   [](const VersionInfo& a, const VersionInfo& b) { return a.time_ms < b.time_ms; });
}

// ---- blobs ----

Result<std::string> compress(std::string_view bytes) {
  std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> cctx(ZSTD_createCCtx(), ZSTD_freeCCtx);
  if (!cctx) return make_error("out of memory");
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, kCompressionLevel);
  // Adds a checksum to the frame, so ZSTD_decompress itself notices damaged content.
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 1);
  // Room for the worst case, since data that does not compress comes out slightly larger.
  // Compressing in one call also records the content size in the frame, which blob_fault and
  // decompress_checked require.
  std::string out(ZSTD_compressBound(bytes.size()), '\0');
  const std::size_t size = ZSTD_compress2(cctx.get(), out.data(), out.size(), bytes.data(), bytes.size());
  if (ZSTD_isError(size)) return make_error(std::string("cannot compress: ") + ZSTD_getErrorName(size));
  out.resize(size);
  return out;
}

// The bytes of a blob, checked against what the index says of them.
Result<std::string> decompress_checked(std::string_view frame, const VersionInfo& info) {
  const unsigned long long declared = ZSTD_getFrameContentSize(frame.data(), frame.size());
  if (declared == ZSTD_CONTENTSIZE_ERROR || declared == ZSTD_CONTENTSIZE_UNKNOWN) return make_error("bad blob");
  // Compared before the buffer is allocated, so a damaged frame header cannot ask for more memory
  // than the index expects.
  if (declared != info.size) return make_error("length mismatch");
  std::string out(static_cast<std::size_t>(declared), '\0');
  const std::size_t size = ZSTD_decompress(out.data(), out.size(), frame.data(), frame.size());
  if (ZSTD_isError(size)) return make_error(std::string("bad blob: ") + ZSTD_getErrorName(size));
  if (size != info.size) return make_error("length mismatch");
  // The last word: a blob can be a sound frame of the right length and still hold other content.
  if (version_hash(out) != info.hash) return make_error("hash mismatch");
  return out;
}

// Without decompressing: the blob is there and its frame says it holds `info.size` bytes.
std::optional<std::string> blob_fault(const std::string& file, const VersionInfo& info) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return errno == ENOENT ? "missing blob" : std::string("unreadable blob: ") + std::strerror(errno);
  std::array<char, 18> header{};  // the largest frame header
  // Reading only the header keeps a listing cheap. Damage further inside the frame comes to light
  // only when the version is read.
  const ssize_t n = ::read(fd.get(), header.data(), header.size());
  if (n <= 0) return "bad blob";
  const unsigned long long declared = ZSTD_getFrameContentSize(header.data(), static_cast<std::size_t>(n));
  if (declared == ZSTD_CONTENTSIZE_ERROR || declared == ZSTD_CONTENTSIZE_UNKNOWN) return "bad blob";
  if (declared != info.size) return "length mismatch";
  return std::nullopt;
}

// Zero stands for missing, for a link or other non-file, and for an empty file. A compressed frame
// is never empty, so callers take zero to mean that the blob must be written or cannot be used.
std::uint64_t file_size(const std::string& file) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Blob names are "<64 hex>.zst"; everything else in the blob folders is a leftover of ours.
std::optional<std::string> blob_hash_of(std::string_view name) {
  if (!name.ends_with(kBlobSuffix)) return std::nullopt;
  name.remove_suffix(kBlobSuffix.size());
  if (!is_hash(name)) return std::nullopt;
  return std::string(name);
}

}  // namespace

void to_json(Json& out, const VersionInfo& info) {
  out = Json::object();
  out["id"] = info.id;
  out["timeMs"] = info.time_ms;
  out["size"] = info.size;
  out["hash"] = info.hash;
  out["reason"] = info.reason;
}

void to_json(Json& out, const CorruptEntry& entry) {
  out = Json::object();
  out["id"] = entry.id;
  out["reason"] = entry.reason;
}

void to_json(Json& out, const VersionListing& listing) {
  out = Json::object();
  out["versions"] = listing.versions;
  out["corrupt"] = listing.corrupt;
}

// Names the blob and also proves its content on reading, so changing this function would orphan
// the blobs already stored.
std::string version_hash(std::string_view bytes) { return blake2b<32>(bytes); }

// The path is hashed because it may be too long for a file name and contains slashes. The name
// cannot be turned back into a path, which is why the index holds the path itself.
std::string HistoryStore::index_path(const Path& path) const {
  return join(join(dir_, "files"), blake2b<16>(path) + std::string(kIndexSuffix));
}

// The first two digits choose a folder, spreading the blobs over at most 256: a hash starting
// "ab12" lies in blobs/ab under its full name.
std::string HistoryStore::blob_path(std::string_view hash) const {
  return join(join(join(dir_, "blobs"), hash.substr(0, 2)), std::string(hash) + std::string(kBlobSuffix));
}

// Adds a version unless the content is too large or equals the newest one. The blob goes to disk
// before the index that mentions it, both under one exclusive lock, so prune cannot see the blob
// in between and take it for unused.
Result<Recorded> HistoryStore::record(const Path& path, std::string_view bytes, std::string_view reason,
                                      double time_ms, const HistoryLimits& limits) {
  // Zero has no special meaning for this limit, unlike the others: it would refuse any content
  // that is not empty.
  if (bytes.size() > limits.max_version_bytes) return Recorded::TooLarge;
  const std::string hash = version_hash(bytes);
  const std::string blob = blob_path(hash);
  // Compressing takes the longest, so it happens before the lock when the blob is not there yet.
  // Under the lock the blob may have appeared meanwhile, or gone (a prune of another process).
  std::optional<std::string> frame;
  const auto compress_into = [&]() -> Result<void> {
    auto compressed = compress(bytes);
    if (!compressed) return fail(history_code::kWriteFailed, compressed.error());
    frame = std::move(compressed).value();
    return {};
  };
  if (file_size(blob) == 0) RUVO_TRY(compress_into());

  RUVO_ASSIGN_OR_RETURN(StoreLock lock, StoreLock::take(dir_, true));
  const std::string file = index_path(path);
  RUVO_ASSIGN_OR_RETURN(std::optional<Index> loaded, load_index(file));
  Index index = loaded ? std::move(*loaded) : Index{path, 1, {}};
  // Only the newest version is compared. Going from A to B and back to A keeps three versions,
  // with the first and third sharing a blob.
  if (!index.versions.empty() && index.versions.back().hash == hash) return Recorded::Unchanged;
  if (file_size(blob) == 0) {
    // Reached without a frame only when the blob was there at the first look and has gone since.
    if (!frame) RUVO_TRY(compress_into());
    if (auto written = write_atomically(blob, *frame); !written) return fail(history_code::kWriteFailed, written.error());
  }
  index.path = path;
  index.versions.push_back({index.next_id++, time_ms, bytes.size(), hash, std::string(reason)});
  sort_by_time(index.versions);
  // The new version's own time serves as now, so the age limit cannot drop it.
  apply_file_limits(index, limits, time_ms);
  RUVO_TRY(store_index(file, index));
  return Recorded::Kept;
}

// A damaged version goes into the corrupt list with its reason and does not fail the listing, so
// the others stay usable.
Result<VersionListing> HistoryStore::list(const Path& path) {
  VersionListing listing;
  // Taking the lock would create the folder; looking into a history that was never written should
  // leave nothing behind.
  if (::access(dir_.c_str(), F_OK) != 0) return listing;
  RUVO_ASSIGN_OR_RETURN(StoreLock lock, StoreLock::take(dir_, false));
  std::optional<std::string> corrupt;
  RUVO_ASSIGN_OR_RETURN(std::optional<Index> index, load_index(index_path(path), &corrupt));
  // Id 0 stands for the index as a whole, since versions are numbered from 1.
  if (corrupt) listing.corrupt.push_back({0, *corrupt});
  if (!index) return listing;
  // Stored oldest first, listed newest first.
  for (auto it = index->versions.rbegin(); it != index->versions.rend(); ++it) {
    if (auto fault = blob_fault(blob_path(it->hash), *it))
      listing.corrupt.push_back({it->id, std::move(*fault)});
    else
      listing.versions.push_back(*it);
  }
  return listing;
}

Result<Version> HistoryStore::read(const Path& path, std::uint64_t id) {
  if (::access(dir_.c_str(), F_OK) != 0) return fail(history_code::kNotFound);
  RUVO_ASSIGN_OR_RETURN(StoreLock lock, StoreLock::take(dir_, false));
  std::optional<std::string> corrupt;
  RUVO_ASSIGN_OR_RETURN(std::optional<Index> index, load_index(index_path(path), &corrupt));
  if (corrupt) return fail(history_code::kCorrupt, *corrupt);
  if (!index) return fail(history_code::kNotFound);
  const auto found = std::find_if(index->versions.begin(), index->versions.end(),
                                  [&](const VersionInfo& v) { return v.id == id; });
  if (found == index->versions.end()) return fail(history_code::kNotFound);
  auto frame = read_stored(blob_path(found->hash), kBlobFileLimit);
  if (!frame) return fail(history_code::kReadFailed, frame.error());
  // Asked before the missing-file case, because a faulty file has no bytes either and would be
  // reported as missing.
  if (!frame.value().fault.empty()) return fail(history_code::kCorrupt, "blob is " + frame.value().fault);
  if (!frame.value().bytes) return fail(history_code::kCorrupt, "missing blob");
  auto bytes = decompress_checked(*frame.value().bytes, *found);
  if (!bytes) return fail(history_code::kCorrupt, bytes.error());
  return Version{*found, std::move(bytes).value()};
}

// False means there was nothing to remove. The blob is left alone, as other versions or other
// documents may share it.
Result<bool> HistoryStore::remove(const Path& path, std::uint64_t id) {
  if (::access(dir_.c_str(), F_OK) != 0) return false;
  RUVO_ASSIGN_OR_RETURN(StoreLock lock, StoreLock::take(dir_, true));
  const std::string file = index_path(path);
  RUVO_ASSIGN_OR_RETURN(std::optional<Index> index, load_index(file));
  if (!index) return false;
  const std::size_t before = index->versions.size();
  std::erase_if(index->versions, [&](const VersionInfo& v) { return v.id == id; });
  if (index->versions.size() == before) return false;
  RUVO_TRY(store_index(file, *index));
  return true;
}

// Carries histories along when a document or folder is renamed. Blobs stay where they are, since
// their names depend on content alone; only indexes are rewritten. The moves are collected first
// and then carried out one by one, so an error part-way leaves the earlier ones done.
Result<void> HistoryStore::move(const Path& from, const Path& to) {
  if (::access(dir_.c_str(), F_OK) != 0) return {};
  RUVO_ASSIGN_OR_RETURN(StoreLock lock, StoreLock::take(dir_, true));
  // The documents to carry: `from` itself, and everything below it when it was a folder.
  std::vector<std::pair<Path, Path>> moves;
  // The slash keeps neighbours out: moving "/a/notes" to "/a/old" takes "/a/notes/x.md" to
  // "/a/old/x.md" but leaves "/a/notes2/y.md".
  const std::string prefix = from.ends_with('/') ? from : from + '/';
  const std::string files = join(dir_, "files");
  // Index names are hashes, so the documents below a folder can be found only by opening each
  // index.
  for (const std::string& name : names_in(files)) {
    if (!name.ends_with(kIndexSuffix)) continue;
    RUVO_ASSIGN_OR_RETURN(std::optional<Index> index, load_index(join(files, name)));
    if (!index) continue;
    if (index->path == from)
      moves.emplace_back(index->path, to);
    else if (index->path.starts_with(prefix))
      moves.emplace_back(index->path, join(to, std::string_view(index->path).substr(prefix.size())));
  }
  for (const auto& [old_path, new_path] : moves) {
    const std::string source_file = index_path(old_path);
    const std::string target_file = index_path(new_path);
    RUVO_ASSIGN_OR_RETURN(std::optional<Index> source, load_index(source_file));
    if (!source) continue;
    RUVO_ASSIGN_OR_RETURN(std::optional<Index> target, load_index(target_file));
    // The target may have a history of its own, from a document that was there before; the two are
    // joined.
    Index joined = target ? std::move(*target) : Index{new_path, 1, {}};
    joined.path = new_path;
    for (VersionInfo& version : source->versions) {
      // Numbered anew, as both histories may use the same ids: if the target's next id is 4,
      // source versions 1 and 2 become 4 and 5.
      version.id = joined.next_id++;
      joined.versions.push_back(std::move(version));
    }
    sort_by_time(joined.versions);
    // Stored before the source is removed, so an interruption between the two leaves the versions
    // in both places rather than in neither.
    RUVO_TRY(store_index(target_file, joined));
    if (::unlink(source_file.c_str()) != 0 && errno != ENOENT)
      return fail(history_code::kWriteFailed, os_text("cannot remove", source_file, errno));
  }
  return {};
}

// Works in stages under one exclusive lock: each document's own limits, versions whose blob is
// gone, the total size, then storing the changed indexes, and last deleting blobs that no loaded
// index names. The later stages rely on the lists the earlier ones have shortened.
Result<PruneReport> HistoryStore::prune(const HistoryLimits& limits, double now_ms) {
  PruneReport report;
  if (::access(dir_.c_str(), F_OK) != 0) return report;
  RUVO_ASSIGN_OR_RETURN(StoreLock lock, StoreLock::take(dir_, true));

  struct Loaded {
    std::string file;
    Index index;
    // Set when a stage drops a version, so that untouched indexes are not written and flushed
    // again.
    bool changed = false;
  };
  std::vector<Loaded> indexes;
  std::uint64_t loaded_versions = 0;
  const std::string files = join(dir_, "files");
  for (const std::string& name : names_in(files)) {
    const std::string file = join(files, name);
    if (!name.ends_with(kIndexSuffix)) {
      // Every write happens under the lock we hold: a temporary file now is one a crash left.
      if (!name.ends_with(kCorruptSuffix)) ::unlink(file.c_str());
      continue;
    }
    RUVO_ASSIGN_OR_RETURN(std::optional<Index> index, load_index(file));
    if (!index) continue;
    loaded_versions += index->versions.size();
    Loaded entry{file, std::move(*index)};
    entry.changed = apply_file_limits(entry.index, limits, now_ms);
    // A version whose bytes are gone can never be read again.
    const std::size_t before = entry.index.versions.size();
    std::erase_if(entry.index.versions, [&](const VersionInfo& v) { return file_size(blob_path(v.hash)) == 0; });
    entry.changed = entry.changed || entry.index.versions.size() != before;
    indexes.push_back(std::move(entry));
  }

  // The store's total: each blob counted once, however many versions share it.
  std::map<std::string, std::pair<std::uint64_t, int>> blobs;  // hash -> (size, versions using it)
  struct Ref {
    double time_ms;
    std::size_t index;
    std::uint64_t id;
  };
  std::vector<Ref> refs;
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    for (const VersionInfo& v : indexes[i].index.versions) {
      auto [it, fresh] = blobs.try_emplace(v.hash, 0, 0);
      // Only the first version with a given hash adds its size. The total is that of the
      // compressed files, without the indexes.
      if (fresh) {
        it->second.first = file_size(blob_path(v.hash));
        report.total_bytes += it->second.first;
      }
      ++it->second.second;
      refs.push_back({v.time_ms, i, v.id});
    }
  }
  if (limits.max_total_bytes > 0 && report.total_bytes > limits.max_total_bytes) {
    // From here on age decides across all documents: the oldest version in the store goes first,
    // whichever document it belongs to.
    std::stable_sort(refs.begin(), refs.end(), [](const Ref& a, const Ref& b) { return a.time_ms < b.time_ms; });
    std::map<std::size_t, std::set<std::uint64_t>> dropped;
    for (const Ref& ref : refs) {
      if (report.total_bytes <= limits.max_total_bytes) break;
      auto& versions = indexes[ref.index].index.versions;
      // Nothing is erased until this loop has ended, so each version referred to is still in its
      // list.
      const auto v = std::find_if(versions.begin(), versions.end(), [&](const VersionInfo& x) { return x.id == ref.id; });
      auto& [size, users] = blobs[v->hash];
      // Space is gained only when a blob loses its last user. Say blob A of 60 bytes serves
      // versions 1 and 3, blob B of 50 serves version 2, and the limit is 100. Dropping version 1
      // leaves the total at 110, dropping version 2 brings it to 60, and version 3 stays.
      if (--users == 0) report.total_bytes -= size;
      dropped[ref.index].insert(ref.id);
    }
    for (auto& [i, ids] : dropped) {
      std::erase_if(indexes[i].index.versions, [&](const VersionInfo& v) { return ids.contains(v.id); });
      indexes[i].changed = true;
    }
  }
  for (Loaded& entry : indexes) {
    // All indexes are stored before the first blob is deleted; a failure here returns with the
    // blobs still in place.
    if (!entry.changed) continue;
    RUVO_TRY(store_index(entry.file, entry.index));
  }

  std::set<std::string> used;
  for (const Loaded& entry : indexes)
    for (const VersionInfo& v : entry.index.versions) used.insert(v.hash);
  std::uint64_t kept = 0;
  for (const Loaded& entry : indexes) kept += entry.index.versions.size();
  // Covers versions dropped for any of the reasons above.
  report.removed_versions = loaded_versions - kept;

  const std::string blob_root = join(dir_, "blobs");
  for (const std::string& bucket : names_in(blob_root)) {
    const std::string folder = join(blob_root, bucket);
    for (const std::string& name : names_in(folder)) {
      const auto hash = blob_hash_of(name);
      // A name that is not a blob's gives no hash and is deleted too, such as the temporary file
      // of an interrupted write.
      if (hash && used.contains(*hash)) continue;
      // Such leftovers are not counted; the report speaks of real blobs only.
      if (::unlink(join(folder, name).c_str()) == 0 && hash) ++report.removed_blobs;
    }
    ::rmdir(folder.c_str());  // only when it became empty
  }
  return report;
}

}  // namespace ruvo::history
