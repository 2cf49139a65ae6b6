#include "workspace/folder_listing.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "text/utf8.h"
#include "workspace/beneath.h"
#include "workspace/errors.h"
#include "workspace/extensions.h"
#include "workspace/fsys.h"
#include "workspace/paths.h"
#include "workspace/scope.h"

namespace ruvo::workspace {
namespace {

// The folder's own entries; `dir_fd` is taken over and closed.
Result<std::vector<FileNode>> list_entries(UniqueFd fd, const std::string& shown) {
  const int dir_fd = fd.get();
  fsys::UniqueDir dir(::fdopendir(dir_fd));
  if (!dir) return fail_os(code::kFolderReadFailed, errno);
  (void)fd.release();  // the DIR owns the descriptor now
  std::vector<FileNode> folders;
  std::vector<FileNode> files;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    if (name.front() == '.') continue;  // hidden entries, "." and ".."
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_LNK;
    }
    const bool listed = (type == DT_REG && is_listed_type(name)) || (type == DT_DIR && !is_never_listed_folder(name));
    if (!listed) continue;
    std::string text = text::decode_lossy(name);
    std::string path = paths::join(shown, text);
    (type == DT_DIR ? folders : files).push_back(FileNode{std::move(text), std::move(path), type == DT_DIR, {}});
  }
  return folders_then_files(std::move(folders), std::move(files));
}

}  // namespace

Result<std::vector<FileNode>> list_folder(RuvoState& state, std::string_view path, bool recursive) {
  RUVO_ASSIGN_OR_RETURN(const std::optional<Path> root, state.root());
  if (!root) return fail(code::kNoWorkspace);
  auto located = authorize_located(path, root, std::nullopt);
  if (!located) {
    // A folder removed together with its parent is as gone as one removed alone.
    if (located.error().starts_with(code::kResolveFailed) || located.error() == code::kDangling) return fail(code::kNotFound);
    return std::move(located).take_error();
  }
  Located& at = located.value();
  if (recursive) return build_tree(at.path);
  UniqueFd fd;
  // O_NOFOLLOW: a folder swapped for a link since the check is not entered.
  if (int err = beneath::open(at.base.get(), at.rel, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, fd)) {
    if (err == ENOENT) return fail(code::kNotFound);
    if (err == ENOTDIR) return fail(code::kNotAFolder);
    return fail_beneath(code::kFolderReadFailed, err);
  }
  return list_entries(std::move(fd), text::decode_lossy(at.path));
}

}  // namespace ruvo::workspace
