#include "workspace/entries.h"

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/utf8.h"
#include "workspace/beneath.h"
#include "workspace/errors.h"
#include "workspace/extensions.h"
#include "workspace/fsys.h"
#include "workspace/paths.h"
#include "workspace/scope.h"
#include "workspace/trash.h"

namespace ruvo::workspace {
namespace {

Result<Path> require_root(RuvoState& state) {
  RUVO_ASSIGN_OR_RETURN(std::optional<Path> root, state.root());
  if (!root) return fail(code::kNoWorkspace);
  return *std::move(root);
}

// What is at the located path now (links inside the folder followed); "outside" when the path has
// left the folder since the check, nothing when there is nothing.
Result<std::optional<struct stat>> stat_beneath(const Located& at) {
  UniqueFd fd;
  if (int err = beneath::open(at.base.get(), at.rel, O_PATH, 0, fd)) {
    if (beneath::left_folder(err)) return fail(code::kOutside);
    return std::optional<struct stat>();
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::optional<struct stat>();
  return std::optional<struct stat>(st);
}

Result<Located> validate_create_target(std::string_view path, const Path& root) {
  RUVO_ASSIGN_OR_RETURN(Located target, authorize_located(path, root, std::nullopt));
  RUVO_ASSIGN_OR_RETURN(const auto existing, stat_beneath(target));
  if (existing) return fail(code::kAlreadyExists);
  return target;
}

// The folder an entry is in, held open beneath the root, and the entry's name.
Result<beneath::Parent> parent_of(const Located& at, std::string_view code) {
  beneath::Parent parent;
  if (int err = beneath::open_parent(at.base.get(), at.rel, parent)) return fail_beneath(code, err);
  return parent;
}

struct Transfer {
  Located source;
  Located target;
};

Result<Transfer> validate_transfer(std::string_view from, std::string_view to, const Path& root) {
  RUVO_ASSIGN_OR_RETURN(Located source, authorize_located(from, root, std::nullopt));
  RUVO_ASSIGN_OR_RETURN(const auto st, stat_beneath(source));
  if (!st) return fail(code::kNotFound);
  RUVO_ASSIGN_OR_RETURN(Located target, validate_create_target(to, root));
  if (S_ISREG(st->st_mode) && !is_listed_type(target.path)) return fail(code::kUnsupported);
  if (paths::is_within(target.path, source.path)) return fail(code::kInvalidTarget);
  return Transfer{std::move(source), std::move(target)};
}

// The authorized document's path after the entry at `from` moved to `to`, when it was that entry
// or lay below it.
std::optional<Path> follow_move(const Path& document, const Path& from, const Path& to) {
  if (!paths::is_within(document, from)) return std::nullopt;
  const auto doc_parts = paths::components(document);
  const auto from_parts = paths::components(from);
  Path moved = to;
  for (std::size_t i = from_parts.size(); i < doc_parts.size(); ++i) moved = paths::join(moved, doc_parts[i]);
  return moved;
}

int copy_bytes(int in, int out) {
  while (true) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n == 0) return 0;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return errno;
    break;  // this pair of file systems cannot; fall back to plain reads and writes
  }
  char buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    if (int err = fsys::write_all(out, std::string_view(buffer, static_cast<std::size_t>(n)))) return err;
  }
}

// The permission bits a copy gets: the source's, without setuid and setgid (a copy is a new file
// of the copier's, and must not hand out someone's privileges).
mode_t copied_mode(mode_t mode) { return mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID); }

Result<void> copy_file_at(int src_dir, const std::string& src_name, int dst_dir, const std::string& dst_name) {
  UniqueFd in;
  // Non-blocking, so that a pipe in the folder cannot stall the copy waiting for a writer.
  if (int err = fsys::open_at(src_dir, src_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY, 0, in))
    return fail_os(code::kCopyFailed, err);
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return fail_os(code::kCopyFailed, errno);
  if (!S_ISREG(st.st_mode)) return fail(code::kCopyFailed, "the source is not a regular file");
  UniqueFd out;
  if (int err = fsys::open_at(dst_dir, dst_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, copied_mode(st.st_mode), out))
    return fail_os(code::kCopyFailed, err);
  if (int err = copy_bytes(in.get(), out.get())) return fail_os(code::kCopyFailed, err);
  // The creation mode went through the umask; the copy keeps the source's bits exactly.
  if (::fchmod(out.get(), copied_mode(st.st_mode)) != 0) return fail_os(code::kCopyFailed, errno);
  if (int err = out.close()) return fail_os(code::kCopyFailed, err);
  return {};
}

// Copies the entry `src_name` of `src_dir` to `dst_name` in `dst_dir`, by descriptors all the way
// down: nothing is reached through a link, and nothing is created outside `dst_dir`.
Result<void> copy_at(int src_dir, const std::string& src_name, int dst_dir, const std::string& dst_name) {
  struct stat st {};
  if (::fstatat(src_dir, src_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail_os(code::kCopyFailed, errno);
  if (S_ISLNK(st.st_mode)) return {};
  if (!S_ISDIR(st.st_mode)) return copy_file_at(src_dir, src_name, dst_dir, dst_name);

  if (::mkdirat(dst_dir, dst_name.c_str(), 0777) != 0) return fail_os(code::kCopyFailed, errno);
  UniqueFd source;
  UniqueFd target;
  if (int err = fsys::open_at(src_dir, src_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, source))
    return fail_os(code::kCopyFailed, err);
  if (int err = fsys::open_at(dst_dir, dst_name, O_PATH | O_DIRECTORY | O_NOFOLLOW, 0, target))
    return fail_os(code::kCopyFailed, err);
  std::vector<std::string> names;
  {
    UniqueFd listing;
    if (int err = fsys::open_at(source.get(), ".", O_RDONLY | O_DIRECTORY, 0, listing)) return fail_os(code::kCopyFailed, err);
    fsys::UniqueDir dir(::fdopendir(listing.get()));
    if (!dir) return fail_os(code::kCopyFailed, errno);
    (void)listing.release();
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string_view name(entry->d_name);
      if (name != "." && name != "..") names.emplace_back(name);
    }
  }
  for (const std::string& name : names) RUVO_TRY(copy_at(source.get(), name, target.get(), name));
  return {};
}

}  // namespace

Result<void> copy_recursive(const Path& source, const Path& target) {
  const auto from = paths::split_last(source);
  const auto to = paths::split_last(target);
  if (!from || !to) return fail_os(code::kCopyFailed, EINVAL);
  UniqueFd src_dir;
  UniqueFd dst_dir;
  if (int err = fsys::open(from->parent, O_PATH | O_DIRECTORY, 0, src_dir)) return fail_os(code::kCopyFailed, err);
  if (int err = fsys::open(to->parent, O_PATH | O_DIRECTORY, 0, dst_dir)) return fail_os(code::kCopyFailed, err);
  return copy_at(src_dir.get(), from->name, dst_dir.get(), to->name);
}

Result<std::string> create_file(RuvoState& state, std::string_view path) {
  if (!extension_in(path, kTextExtensions)) return fail(code::kUnsupported);
  RUVO_ASSIGN_OR_RETURN(const Path root, require_root(state));
  RUVO_ASSIGN_OR_RETURN(const Located target, validate_create_target(path, root));
  RUVO_ASSIGN_OR_RETURN(const beneath::Parent parent, parent_of(target, code::kCreateFailed));
  UniqueFd fd;
  if (int err = fsys::open_at(parent.dir.get(), parent.name, O_WRONLY | O_CREAT | O_EXCL, 0666, fd))
    return err == EEXIST ? fail(code::kAlreadyExists) : fail_os(code::kCreateFailed, err);
  if (int err = fd.close()) return fail_os(code::kCreateFailed, err);
  // The path is canonical already: its folder was resolved and the new name is a plain file.
  return text::decode_lossy(target.path);
}

namespace {

// Strict standard base64: padding required, no whitespace or other characters.
Result<std::string> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return fail(code::kInvalidData);
  // Checked before decoding so that an oversized paste is refused without allocating for it.
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  const std::size_t size = text.size() / 4 * 3 - padding;
  if (size > kMaxImageBytes)
    return fail(code::kTooLarge, std::to_string(size) + " > " + std::to_string(kMaxImageBytes) + " bytes");
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  if (::sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return fail(code::kInvalidData);
  bytes.resize(length);
  return bytes;
}

// Where a new picture may go: inside the open folder, or beside a document open by itself.
Result<Located> authorize_image_target(std::string_view path, const Scope& scope) {
  if (scope.root) return authorize_located(path, scope.root, std::nullopt);
  if (!scope.file) return fail(code::kNoWorkspace);
  return authorize_image_beside(path, *scope.file);
}

}  // namespace

Result<std::string> create_image_file(RuvoState& state, std::string_view path, std::string_view data_base64) {
  RUVO_TRY(check_path_text(path));
  if (!extension_in(path, kImageExtensions)) return fail(code::kUnsupported);
  RUVO_ASSIGN_OR_RETURN(const std::string bytes, decode_base64(data_base64));
  RUVO_ASSIGN_OR_RETURN(const Scope scope, state.read_state());
  RUVO_ASSIGN_OR_RETURN(const Located target, authorize_image_target(path, scope));
  // The name may be a link to a file of another type.
  if (!extension_in(target.path, kImageExtensions)) return fail(code::kUnsupported);
  RUVO_ASSIGN_OR_RETURN(const auto existing, stat_beneath(target));
  if (existing) return fail(code::kAlreadyExists);
  RUVO_ASSIGN_OR_RETURN(const beneath::Parent parent, parent_of(target, code::kCreateFailed));
  UniqueFd fd;
  if (int err = fsys::open_at(parent.dir.get(), parent.name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666, fd))
    return err == EEXIST ? fail(code::kAlreadyExists) : fail_os(code::kCreateFailed, err);
  int err = fsys::write_all(fd.get(), bytes);
  if (!err && ::fsync(fd.get()) != 0) err = errno;
  if (int close_err = fd.close(); !err) err = close_err;
  if (err) {
    // The name is ours: we created it exclusively a moment ago.
    ::unlinkat(parent.dir.get(), parent.name.c_str(), 0);
    return fail_os(code::kWriteFailed, err);
  }
  return text::decode_lossy(target.path);
}

Result<void> create_dir(RuvoState& state, std::string_view path) {
  RUVO_ASSIGN_OR_RETURN(const Path root, require_root(state));
  RUVO_ASSIGN_OR_RETURN(const Located target, validate_create_target(path, root));
  RUVO_ASSIGN_OR_RETURN(const beneath::Parent parent, parent_of(target, code::kCreateFailed));
  if (::mkdirat(parent.dir.get(), parent.name.c_str(), 0777) != 0)
    return errno == EEXIST ? fail(code::kAlreadyExists) : fail_os(code::kCreateFailed, errno);
  return {};
}

Result<void> delete_entry(RuvoState& state, std::string_view path) {
  RUVO_ASSIGN_OR_RETURN(const Path root, require_root(state));
  RUVO_ASSIGN_OR_RETURN(const Located target, authorize_located(path, root, std::nullopt));
  RUVO_ASSIGN_OR_RETURN(const auto existing, stat_beneath(target));
  if (!existing) return fail(code::kNotFound);
  if (paths::same_path(target.path, root)) return fail(code::kInvalidTarget);
  RUVO_ASSIGN_OR_RETURN(const beneath::Parent parent, parent_of(target, code::kDeleteFailed));
  if (auto trashed = move_to_trash_at(parent.dir.get(), parent.name, target.path); !trashed)
    return fail(code::kDeleteFailed, trashed.error());
  return state.authorized_file.with([&](std::optional<Path>& document) {
    if (document && paths::is_within(*document, target.path)) document.reset();
  });
}

Result<std::string> move_entry(RuvoState& state, std::string_view from, std::string_view to, VersionKeeper* keeper) {
  RUVO_ASSIGN_OR_RETURN(const Path root, require_root(state));
  RUVO_ASSIGN_OR_RETURN(const Transfer transfer, validate_transfer(from, to, root));
  const auto& [source, target] = transfer;
  RUVO_ASSIGN_OR_RETURN(const beneath::Parent from_dir, parent_of(source, code::kMoveFailed));
  RUVO_ASSIGN_OR_RETURN(const beneath::Parent to_dir, parent_of(target, code::kMoveFailed));
  if (::renameat2(from_dir.dir.get(), from_dir.name.c_str(), to_dir.dir.get(), to_dir.name.c_str(), RENAME_NOREPLACE) != 0)
    return errno == EEXIST ? fail(code::kAlreadyExists) : fail_os(code::kMoveFailed, errno);
  if (keeper != nullptr) keeper->moved(source.path, target.path);
  // Both paths are canonical: the moved entry keeps the name it was given.
  RUVO_TRY(state.authorized_file.with([&](std::optional<Path>& document) {
    if (!document) return;
    if (auto moved = follow_move(*document, source.path, target.path)) document = std::move(*moved);
  }));
  return text::decode_lossy(target.path);
}

Result<void> copy_entry(RuvoState& state, std::string_view from, std::string_view to) {
  RUVO_ASSIGN_OR_RETURN(const Path root, require_root(state));
  RUVO_ASSIGN_OR_RETURN(const Transfer transfer, validate_transfer(from, to, root));
  RUVO_ASSIGN_OR_RETURN(const beneath::Parent from_dir, parent_of(transfer.source, code::kCopyFailed));
  RUVO_ASSIGN_OR_RETURN(const beneath::Parent to_dir, parent_of(transfer.target, code::kCopyFailed));
  return copy_at(from_dir.dir.get(), from_dir.name, to_dir.dir.get(), to_dir.name);
}

}  // namespace ruvo::workspace
