#include "workspace/fingerprint.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "workspace/beneath.h"
#include "workspace/documents.h"
#include "workspace/errors.h"
#include "workspace/extensions.h"
#include "workspace/fsys.h"
#include "workspace/scope.h"

namespace ruvo::workspace {
namespace {

constexpr std::size_t kHashBytes = 16;  // BLAKE2b-128: ample for telling versions of one file apart
constexpr int kAttempts = 3;

// libsodium picks its fastest BLAKE2b for this processor in sodium_init; without it the portable
// code runs. The call is thread-safe and cheap after the first.
void init_sodium() {
  static const bool ready = sodium_init() >= 0;
  (void)ready;
}

std::string hex(const std::array<unsigned char, kHashBytes>& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(digest.size() * 2);
  for (unsigned char byte : digest) {
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xF]);
  }
  return out;
}

bool same_version(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

double mtime_ms(const struct stat& st) {
  return static_cast<double>(st.st_mtim.tv_sec) * 1000.0 + static_cast<double>(st.st_mtim.tv_nsec) / 1e6;
}

// Hashes the descriptor's bytes from the start; 0 or an errno value.
int hash_fd(int fd, std::string& out) {
  init_sodium();
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, kHashBytes);
  if (::lseek(fd, 0, SEEK_SET) < 0) return errno;
  std::array<unsigned char, 65536> buffer;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    crypto_generichash_update(&state, buffer.data(), static_cast<unsigned long long>(n));
  }
  std::array<unsigned char, kHashBytes> digest{};
  crypto_generichash_final(&state, digest.data(), digest.size());
  out = hex(digest);
  return 0;
}

// Fingerprints an open regular file; the descriptor is where the bytes come from, so what is hashed
// is what was checked.
Result<Fingerprint> fingerprint_fd(int fd, std::uint64_t limit) {
  struct stat before {};
  if (::fstat(fd, &before) != 0) return fail_os(code::kReadFailed, errno);
  if (!S_ISREG(before.st_mode)) return fail(code::kNotFound);

  Fingerprint fingerprint;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const auto size = static_cast<std::uint64_t>(before.st_size);
    if (size > limit)
      return fail(code::kTooLarge, std::to_string(size) + " > " + std::to_string(limit) + " bytes");
    if (int err = hash_fd(fd, fingerprint.hash)) return fail_os(code::kReadFailed, err);
    fingerprint.size = size;
    fingerprint.mtime_ms = mtime_ms(before);
    // A writer in the middle of its work: the bytes hashed may mix two versions, so look again.
    struct stat after {};
    if (::fstat(fd, &after) != 0) return fail_os(code::kReadFailed, errno);
    if (same_version(before, after)) break;
    before = after;
  }
  return fingerprint;
}

}  // namespace

void to_json(Json& out, const Fingerprint& fingerprint) {
  out = Json::object();
  out["mtimeMs"] = fingerprint.mtime_ms;
  out["size"] = fingerprint.size;
  out["hash"] = fingerprint.hash;
}

std::string content_hash(std::string_view bytes) {
  init_sodium();
  std::array<unsigned char, kHashBytes> digest{};
  crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size(), nullptr, 0);
  return hex(digest);
}

Result<Fingerprint> fingerprint_file(const Path& path, std::uint64_t limit) {
  UniqueFd fd;
  if (int err = fsys::open(path, O_RDONLY | O_NONBLOCK, 0, fd))
    return err == ENOENT ? fail(code::kNotFound) : fail_os(code::kReadFailed, err);
  return fingerprint_fd(fd.get(), limit);
}

Result<Fingerprint> stat_file(RuvoState& state, std::string_view path) {
  RUVO_ASSIGN_OR_RETURN(const Scope scope, state.read_state());
  auto authorized = authorize_read(path, scope);
  if (!authorized) {
    // A document whose folder went too, or a link to one that is gone, is as gone as the file.
    static const std::string kGoneFolder = std::string(code::kResolveFailed) + ": " + system_error_text(ENOENT);
    if (authorized.error() == kGoneFolder || authorized.error() == code::kDangling) return fail(code::kNotFound);
    return std::move(authorized).take_error();
  }
  const Located at = std::move(authorized).value();
  // Opened beneath the folder the check was made against: a link swapped in since cannot lead out.
  UniqueFd fd;
  if (int err = beneath::open(at.base.get(), at.rel, O_RDONLY | O_NONBLOCK, 0, fd)) {
    if (beneath::left_folder(err)) return fail(code::kOutside);
    if (err == EISDIR) return fail(code::kIsDirectory);
    return err == ENOENT || err == ENOTDIR ? fail(code::kNotFound) : fail_os(code::kReadFailed, err);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail_os(code::kReadFailed, errno);
  if (S_ISDIR(st.st_mode)) return fail(code::kIsDirectory);
  if (!S_ISREG(st.st_mode)) return fail(code::kNotFound);
  if (extension_in(at.path, kTextExtensions)) return fingerprint_fd(fd.get(), kTextLimit);
  if (extension_in(at.path, kBinaryExtensions)) return fingerprint_fd(fd.get(), kBinaryLimit);
  return fail(code::kUnsupported);
}

}  // namespace ruvo::workspace
