#include "workspace/safe_write.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "workspace/errors.h"
#include "workspace/fsys.h"
#include "workspace/paths.h"

namespace ruvo::workspace {
namespace {

Result<void> write_in_place(const Path& path, std::string_view bytes) {
  UniqueFd fd;
  if (int err = fsys::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666, fd)) return fail_os(code::kWriteFailed, err);
  if (int err = fsys::write_all(fd.get(), bytes)) return fail_os(code::kWriteFailed, err);
  if (int err = fd.close()) return fail_os(code::kWriteFailed, err);
  return {};
}

// A hidden sibling with a name nobody else uses, created exclusively with the default creation
// mode (the umask applies as for any new file).
int create_sibling(const paths::Split& target, Path& temp_path, UniqueFd& fd) {
  static std::atomic<unsigned> counter{0};
  int err = EEXIST;
  for (int attempt = 0; attempt < 16 && err == EEXIST; ++attempt) {
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".ruvo-save-%d-%x-%llx", static_cast<int>(getpid()),
                  counter.fetch_add(1), static_cast<unsigned long long>(tick) & 0xFFFFFF);
    temp_path = paths::join(target.parent, "." + target.name + suffix);
    err = fsys::open(temp_path, O_WRONLY | O_CREAT | O_EXCL, 0666, fd);
  }
  return err;
}

}  // namespace

Result<void> save_document(const Path& path, std::string_view bytes) {
  if (fsys::has_nul(path)) return fail_os(code::kWriteFailed, EINVAL);
  struct stat st {};
  const bool exists = fsys::stat(path, st) == 0;
  if (exists && st.st_nlink > 1) return write_in_place(path, bytes);

  const auto target = paths::split_last(path);
  Path temp_path;
  UniqueFd fd;
  if (!target || create_sibling(*target, temp_path, fd) != 0) return write_in_place(path, bytes);

  auto give_up = [&](int err) -> Result<void> {
    fd.close();
    (void)fsys::unlink(temp_path);
    return fail_os(code::kWriteFailed, err);
  };
  if (int err = fsys::write_all(fd.get(), bytes)) return give_up(err);
  if (exists) {
    // Keep who may read and write the document; the owner only where we are allowed to set it.
    if (::fchmod(fd.get(), st.st_mode & 07777) != 0) return give_up(errno);
    (void)!::fchown(fd.get(), st.st_uid, st.st_gid);
  }
  if (::fdatasync(fd.get()) != 0) return give_up(errno);
  if (int err = fd.close()) return give_up(err);
  if (int err = fsys::rename(temp_path, path)) return give_up(err);
  return {};
}

}  // namespace ruvo::workspace
