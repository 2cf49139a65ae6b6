#include "workspace/documents.h"

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

#include "text/utf8.h"
#include "workspace/beneath.h"
#include "workspace/errors.h"
#include "workspace/extensions.h"
#include "workspace/fsys.h"
#include "workspace/safe_write.h"
#include "workspace/scope.h"

namespace ruvo::workspace {
namespace {

enum class Kind { Missing, File, Folder, Other };

Kind kind_of_stat(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return Kind::File;
  if (S_ISDIR(st.st_mode)) return Kind::Folder;
  return Kind::Other;
}

// Every stat failure counts as Missing, not just an absent name, so callers that refuse only
// Folder go on and meet the real error in the save.
Kind kind_of(const Path& path) {
  struct stat st {};
  if (fsys::stat(path, st) != 0) return Kind::Missing;
  return kind_of_stat(st);
}

// What is at the located path, looked at without opening it for reading (a pipe or a device is
// never opened); "outside" when the path has left the folder since the check.
Result<Kind> kind_beneath(const Located& at) {
  UniqueFd fd;
  // O_PATH needs no read permission on the entry itself. Errors other than leaving the folder,
  // such as EACCES on the way, are answered as Missing.
  if (int err = beneath::open(at.base.get(), at.rel, O_PATH, 0, fd)) {
    if (beneath::left_folder(err)) return fail(code::kOutside);
    return Kind::Missing;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Kind::Missing;
  return kind_of_stat(st);
}

// The bytes of an opened file: a regular file only (a pipe would block, a device never end), at
// most `limit` bytes, counted while reading, not only from the size the file system reports.
Result<std::string> read_regular(const UniqueFd& fd, std::uint64_t limit) {
  // Asked of the descriptor, not the path: the name may have been given to something else since
  // the caller looked at its kind, and this describes the very file that is read below.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail_os(code::kReadFailed, errno);
  if (S_ISDIR(st.st_mode)) return fail(code::kIsDirectory);
  if (!S_ISREG(st.st_mode)) return fail(code::kNotFound);
  const auto too_large = [&](std::uint64_t size) {
    return fail(code::kTooLarge, std::to_string(size) + " > " + std::to_string(limit) + " bytes");
  };
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > limit) return too_large(size);
  std::string bytes;
  // The file can grow after fstat. Its final size is then unknown, so the message gives the
  // smallest size that is too large: with kTextLimit, "2097153 > 2097152 bytes".
  if (int err = fsys::read_at_most(fd.get(), bytes, size, limit))
    return err == EFBIG ? too_large(limit + 1) : fail_os(code::kReadFailed, err);
  return bytes;
}

// O_NONBLOCK makes opening a pipe return at once instead of waiting for a writer, so read_regular
// gets the chance to refuse it. O_NOCTTY keeps a terminal device from becoming the controlling
// terminal.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;

// The file's bytes when it is a regular file of at most `limit` bytes.
Result<std::string> read_bytes(const Path& path, std::uint64_t limit) {
  UniqueFd fd;
  if (int err = fsys::open(path, kReadFlags, 0, fd)) return fail_os(code::kReadFailed, err);
  return read_regular(fd, limit);
}

Result<std::string> read_bytes_beneath(const Located& at, std::uint64_t limit) {
  UniqueFd fd;
  if (int err = beneath::open(at.base.get(), at.rel, kReadFlags, 0, fd)) return fail_beneath(code::kReadFailed, err);
  return read_regular(fd, limit);
}

// What a save of `name` in `dir_fd` is about to replace: nothing when there is no regular file of
// at most kTextLimit bytes to read (a new file, a link swapped in, a file too large to keep).
std::optional<std::string> replaced_bytes(int dir_fd, const std::string& name) {
  UniqueFd fd(::openat(dir_fd, name.c_str(), kReadFlags | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  auto bytes = read_regular(fd, kTextLimit);
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

// Opening by itself: the path is the user's choice, so there is no scope check; the folder closes
// and the document becomes the authorized one.
Result<Path> resolve_openable(std::string_view path, ExtensionGroup group) {
  RUVO_TRY(check_path_text(path));
  RUVO_ASSIGN_OR_RETURN(Path resolved, resolve_fully(Path(path)));
  if (kind_of(resolved) != Kind::File) return fail(code::kNotFound);
  // Judged on the resolved path, since that is the one that gets opened and authorized.
  if (!extension_in(resolved, group)) return fail(code::kUnsupported);
  return resolved;
}

// The folder is closed first; if that fails, the authorized document stays as it was.
Result<void> authorize_single(RuvoState& state, const Path& path) {
  RUVO_TRY(state.root_dir.set(std::nullopt));
  return state.authorized_file.set(path);
}

Result<Located> authorize_in_scope(RuvoState& state, std::string_view path) {
  RUVO_ASSIGN_OR_RETURN(const Scope scope, state.read_state());
  return authorize_located(path, scope.root, scope.file);
}

}  // namespace

// The copy is a temporary, so this call picks the moving overload below and does not recurse.
void to_json(Json& out, const OpenedFile& file) { to_json(out, OpenedFile(file)); }

void to_json(Json& out, OpenedFile&& file) {
  out = Json::object();
  out["path"] = std::move(file.path);
  out["content"] = std::move(file.content);
}

Result<std::string> read_document(const Path& path) {
  RUVO_ASSIGN_OR_RETURN(std::string bytes, read_bytes(path, kTextLimit));
  return text::decode_lossy(std::move(bytes));
}

Result<OpenedFile> open_file(RuvoState& state, std::string_view path) {
  RUVO_ASSIGN_OR_RETURN(Path resolved, resolve_openable(path, kTextExtensions));
  RUVO_ASSIGN_OR_RETURN(std::string content, read_document(resolved));
  // Comes after the read, so a file that is too large or unreadable does not close the current
  // folder.
  RUVO_TRY(authorize_single(state, resolved));
  return OpenedFile{text::decode_lossy(resolved), std::move(content)};
}

// Answers only the path and reads no bytes, so kBinaryLimit is first applied in read_file_binary.
Result<std::string> open_file_binary(RuvoState& state, std::string_view path) {
  RUVO_ASSIGN_OR_RETURN(Path resolved, resolve_openable(path, kBinaryExtensions));
  RUVO_TRY(authorize_single(state, resolved));
  return text::decode_lossy(resolved);
}

Result<std::string> read_file(RuvoState& state, std::string_view path) {
  RUVO_ASSIGN_OR_RETURN(const Located at, authorize_in_scope(state, path));
  RUVO_ASSIGN_OR_RETURN(const Kind kind, kind_beneath(at));
  switch (kind) {
    case Kind::Folder: return fail(code::kIsDirectory);
    case Kind::File: {
      // Reached only for an existing regular file: a missing "a.exe" answers kNotFound, not
      // kUnsupported.
      if (!extension_in(at.path, kTextExtensions)) return fail(code::kUnsupported);
      RUVO_ASSIGN_OR_RETURN(std::string bytes, read_bytes_beneath(at, kTextLimit));
      return text::decode_lossy(std::move(bytes));
    }
    default: return fail(code::kNotFound);
  }
}

Result<RawBytes> read_file_binary(RuvoState& state, std::string_view path) {
  RUVO_ASSIGN_OR_RETURN(const Scope scope, state.read_state());
  RUVO_ASSIGN_OR_RETURN(const Located at, authorize_read(path, scope));
  RUVO_ASSIGN_OR_RETURN(const Kind kind, kind_beneath(at));
  if (kind == Kind::Folder) return fail(code::kIsDirectory);
  if (kind != Kind::File) return fail(code::kNotFound);
  if (!extension_in(at.path, kBinaryExtensions)) return fail(code::kUnsupported);
  RUVO_ASSIGN_OR_RETURN(std::string bytes, read_bytes_beneath(at, kBinaryLimit));
  return RawBytes{std::move(bytes)};
}

Result<void> write_file(RuvoState& state, std::string_view path, std::string_view content, const KeepVersion* keep) {
  RUVO_ASSIGN_OR_RETURN(const Located at, authorize_in_scope(state, path));
  RUVO_ASSIGN_OR_RETURN(const Kind kind, kind_beneath(at));
  if (kind == Kind::Folder) return fail(code::kIsDirectory);
  if (!extension_in(at.path, kTextExtensions)) return fail(code::kUnsupported);
  beneath::Parent parent;
  if (int err = beneath::open_parent(at.base.get(), at.rel, parent)) return fail_beneath(code::kWriteFailed, err);
  std::optional<std::string> replaced;
  if (keep != nullptr && keep->keeper.keeping()) replaced = replaced_bytes(parent.dir.get(), parent.name);
  RUVO_TRY(save_document_at(parent.dir.get(), parent.name, content));
  if (replaced) keep->keeper.replaced(at.path, std::move(*replaced), content, keep->reason, keep->events);
  return {};
}

Result<std::string> save_file_as(RuvoState& state, std::string_view path, std::string_view content,
                                 const KeepVersion* keep) {
  RUVO_TRY(check_path_text(path));
  if (!extension_in(path, kTextExtensions)) return fail(code::kUnsupported);
  // The save picker is the user's choice: no scope check.
  RUVO_ASSIGN_OR_RETURN(const Path target, resolve_for_check(path));
  const Kind kind = kind_of(target);
  if (kind == Kind::Folder) return fail(code::kIsDirectory);
  std::optional<std::string> replaced;
  if (keep != nullptr && kind == Kind::File && keep->keeper.keeping()) {
    if (auto bytes = read_bytes(target, kTextLimit)) replaced = std::move(bytes).value();
  }
  RUVO_TRY(save_document(target, content));
  RUVO_ASSIGN_OR_RETURN(Path written, resolve_fully(target));
  if (replaced) keep->keeper.replaced(written, std::move(*replaced), content, keep->reason, keep->events);
  RUVO_TRY(state.authorized_file.set(written));
  return text::decode_lossy(written);
}

Result<std::string> export_html(std::string_view path, std::string_view content) {
  RUVO_TRY(check_path_text(path));
  if (!extension_in(path, kExportExtensions)) return fail(code::kUnsupported);
  // The save picker is the user's choice, as for save_file_as: no scope check.
  RUVO_ASSIGN_OR_RETURN(const Path target, resolve_for_check(path));
  if (kind_of(target) == Kind::Folder) return fail(code::kIsDirectory);
  RUVO_TRY(save_document(target, content));
  RUVO_ASSIGN_OR_RETURN(Path written, resolve_fully(target));
  return text::decode_lossy(written);
}

// Leaves root_dir alone, so an open folder stays open.
Result<void> close_file(RuvoState& state) { return state.authorized_file.set(std::nullopt); }

}  // namespace ruvo::workspace
