#include "workspace/entries.h"

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/utf8.h"
#include "workspace/errors.h"
#include "workspace/extensions.h"
#include "workspace/fsys.h"
#include "workspace/paths.h"
#include "workspace/scope.h"
#include "workspace/trash.h"

namespace ruvo::workspace {
namespace {

Result<Path> require_root(RuvoState& state) {
  auto root = state.root();
  if (!root) return std::move(root).take_error();
  if (!root.value()) return fail(code::kNoWorkspace);
  return *std::move(root).value();
}

bool exists(const Path& path) {
  struct stat st {};
  return fsys::stat(path, st) == 0;
}

Result<Path> validate_create_target(std::string_view path, const Path& root) {
  auto target = authorize_path(path, root, std::nullopt);
  if (!target) return target;
  if (exists(target.value())) return fail(code::kAlreadyExists);
  return target;
}

struct Transfer {
  Path source;
  Path target;
};

Result<Transfer> validate_transfer(std::string_view from, std::string_view to, const Path& root) {
  auto source = authorize_path(from, root, std::nullopt);
  if (!source) return std::move(source).take_error();
  struct stat st {};
  if (fsys::stat(source.value(), st) != 0) return fail(code::kNotFound);
  auto target = validate_create_target(to, root);
  if (!target) return std::move(target).take_error();
  if (S_ISREG(st.st_mode) && !is_listed_type(target.value())) return fail(code::kUnsupported);
  if (paths::is_within(target.value(), source.value())) return fail(code::kInvalidTarget);
  return Transfer{std::move(source).value(), std::move(target).value()};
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

Result<void> copy_file(const Path& source, const Path& target) {
  UniqueFd in;
  // Non-blocking, so that a pipe in the folder cannot stall the copy waiting for a writer.
  if (int err = fsys::open(source, O_RDONLY | O_NONBLOCK, 0, in)) return fail_os(code::kCopyFailed, err);
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return fail_os(code::kCopyFailed, errno);
  if (!S_ISREG(st.st_mode)) return fail(code::kCopyFailed, "the source is not a regular file");
  UniqueFd out;
  if (int err = fsys::open(target, O_WRONLY | O_CREAT | O_EXCL, st.st_mode & 07777, out))
    return fail_os(code::kCopyFailed, err);
  if (int err = copy_bytes(in.get(), out.get())) return fail_os(code::kCopyFailed, err);
  // The creation mode went through the umask; the copy keeps the source's bits exactly.
  if (::fchmod(out.get(), st.st_mode & 07777) != 0) return fail_os(code::kCopyFailed, errno);
  if (int err = out.close()) return fail_os(code::kCopyFailed, err);
  return {};
}

}  // namespace

Result<void> copy_recursive(const Path& source, const Path& target) {
  struct stat st {};
  if (int err = fsys::lstat(source, st)) return fail_os(code::kCopyFailed, err);
  if (S_ISLNK(st.st_mode)) return {};
  if (!S_ISDIR(st.st_mode)) return copy_file(source, target);

  if (int err = fsys::mkdir(target, 0777)) return fail_os(code::kCopyFailed, err);
  std::vector<std::string> names;
  {
    fsys::UniqueDir dir;
    if (int err = fsys::opendir(source, dir)) return fail_os(code::kCopyFailed, err);
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string_view name(entry->d_name);
      if (name != "." && name != "..") names.emplace_back(name);
    }
  }
  for (const std::string& name : names)
    RUVO_TRY(copy_recursive(paths::join(source, name), paths::join(target, name)));
  return {};
}

Result<std::string> create_file(RuvoState& state, std::string_view path) {
  if (!extension_in(path, kTextExtensions)) return fail(code::kUnsupported);
  auto root = require_root(state);
  if (!root) return std::move(root).take_error();
  auto target = validate_create_target(path, root.value());
  if (!target) return std::move(target).take_error();
  UniqueFd fd;
  if (int err = fsys::open(target.value(), O_WRONLY | O_CREAT | O_EXCL, 0666, fd))
    return err == EEXIST ? fail(code::kAlreadyExists) : fail_os(code::kCreateFailed, err);
  if (int err = fd.close()) return fail_os(code::kCreateFailed, err);
  auto resolved = resolve_fully(target.value());
  if (!resolved) return resolved;
  return text::decode_lossy(resolved.value());
}

Result<void> create_dir(RuvoState& state, std::string_view path) {
  auto root = require_root(state);
  if (!root) return std::move(root).take_error();
  auto target = validate_create_target(path, root.value());
  if (!target) return std::move(target).take_error();
  if (int err = fsys::mkdir(target.value(), 0777))
    return err == EEXIST ? fail(code::kAlreadyExists) : fail_os(code::kCreateFailed, err);
  return {};
}

Result<void> delete_entry(RuvoState& state, std::string_view path) {
  auto root = require_root(state);
  if (!root) return std::move(root).take_error();
  auto target = authorize_path(path, root.value(), std::nullopt);
  if (!target) return std::move(target).take_error();
  if (!exists(target.value())) return fail(code::kNotFound);
  if (paths::same_path(target.value(), root.value())) return fail(code::kInvalidTarget);
  if (auto trashed = move_to_trash(target.value()); !trashed) return fail(code::kDeleteFailed, trashed.error());
  return state.authorized_file.with([&](std::optional<Path>& document) {
    if (document && paths::is_within(*document, target.value())) document.reset();
  });
}

Result<std::string> move_entry(RuvoState& state, std::string_view from, std::string_view to) {
  auto root = require_root(state);
  if (!root) return std::move(root).take_error();
  auto transfer = validate_transfer(from, to, root.value());
  if (!transfer) return std::move(transfer).take_error();
  const auto& [source, target] = transfer.value();
  if (int err = fsys::rename_noreplace(source, target))
    return err == EEXIST ? fail(code::kAlreadyExists) : fail_os(code::kMoveFailed, err);
  auto resolved = resolve_fully(target);
  if (!resolved) return resolved;
  RUVO_TRY(state.authorized_file.with([&](std::optional<Path>& document) {
    if (!document) return;
    if (auto moved = follow_move(*document, source, resolved.value())) document = std::move(*moved);
  }));
  return text::decode_lossy(resolved.value());
}

Result<void> copy_entry(RuvoState& state, std::string_view from, std::string_view to) {
  auto root = require_root(state);
  if (!root) return std::move(root).take_error();
  auto transfer = validate_transfer(from, to, root.value());
  if (!transfer) return std::move(transfer).take_error();
  return copy_recursive(transfer->source, transfer->target);
}

}  // namespace ruvo::workspace
