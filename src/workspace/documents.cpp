#include "workspace/documents.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "text/utf8.h"
#include "workspace/errors.h"
#include "workspace/extensions.h"
#include "workspace/fsys.h"
#include "workspace/safe_write.h"
#include "workspace/scope.h"

namespace ruvo::workspace {
namespace {

enum class Kind { Missing, File, Folder, Other };

Kind kind_of(const Path& path) {
  struct stat st {};
  if (fsys::stat(path, st) != 0) return Kind::Missing;
  if (S_ISREG(st.st_mode)) return Kind::File;
  if (S_ISDIR(st.st_mode)) return Kind::Folder;
  return Kind::Other;
}

// The file's bytes when its reported size is within `limit`.
Result<std::string> read_bytes(const Path& path, std::uint64_t limit) {
  UniqueFd fd;
  if (int err = fsys::open(path, O_RDONLY | O_NONBLOCK, 0, fd)) return fail_os(code::kReadFailed, err);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail_os(code::kReadFailed, errno);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > limit)
    return fail(code::kTooLarge, std::to_string(size) + " > " + std::to_string(limit) + " bytes");
  std::string bytes;
  if (int err = fsys::read_all(fd.get(), bytes, size)) return fail_os(code::kReadFailed, err);
  return bytes;
}

// Opening by itself: the path is the user's choice, so there is no scope check; the folder closes
// and the document becomes the authorized one.
Result<Path> resolve_openable(std::string_view path, const ExtensionGroup& group) {
  RUVO_TRY(check_path_text(path));
  auto resolved = resolve_fully(Path(path));
  if (!resolved) return resolved;
  if (kind_of(resolved.value()) != Kind::File) return fail(code::kNotFound);
  if (!extension_in(resolved.value(), group)) return fail(code::kUnsupported);
  return resolved;
}

Result<void> authorize_single(RuvoState& state, const Path& path) {
  RUVO_TRY(state.root_dir.set(std::nullopt));
  return state.authorized_file.set(path);
}

Result<Path> authorize_in_scope(RuvoState& state, std::string_view path) {
  auto scope = state.read_state();
  if (!scope) return std::move(scope).take_error();
  return authorize_path(path, scope->root, scope->file);
}

}  // namespace

void to_json(Json& out, const OpenedFile& file) { to_json(out, OpenedFile(file)); }

void to_json(Json& out, OpenedFile&& file) {
  out = Json::object();
  out["path"] = std::move(file.path);
  out["content"] = std::move(file.content);
}

Result<std::string> read_document(const Path& path) {
  auto bytes = read_bytes(path, kTextLimit);
  if (!bytes) return bytes;
  return text::decode_lossy(std::move(bytes).value());
}

Result<OpenedFile> open_file(RuvoState& state, std::string_view path) {
  auto resolved = resolve_openable(path, kTextExtensions);
  if (!resolved) return std::move(resolved).take_error();
  auto content = read_document(resolved.value());
  if (!content) return std::move(content).take_error();
  RUVO_TRY(authorize_single(state, resolved.value()));
  return OpenedFile{text::decode_lossy(resolved.value()), std::move(content).value()};
}

Result<std::string> open_file_binary(RuvoState& state, std::string_view path) {
  auto resolved = resolve_openable(path, kBinaryExtensions);
  if (!resolved) return resolved;
  RUVO_TRY(authorize_single(state, resolved.value()));
  return text::decode_lossy(resolved.value());
}

Result<std::string> read_file(RuvoState& state, std::string_view path) {
  auto resolved = authorize_in_scope(state, path);
  if (!resolved) return resolved;
  switch (kind_of(resolved.value())) {
    case Kind::Folder: return fail(code::kIsDirectory);
    case Kind::File:
      if (!extension_in(resolved.value(), kTextExtensions)) return fail(code::kUnsupported);
      return read_document(resolved.value());
    default: return fail(code::kNotFound);
  }
}

Result<RawBytes> read_file_binary(RuvoState& state, std::string_view path) {
  auto resolved = authorize_in_scope(state, path);
  if (!resolved) return std::move(resolved).take_error();
  const Kind kind = kind_of(resolved.value());
  if (kind == Kind::Folder) return fail(code::kIsDirectory);
  if (kind != Kind::File) return fail(code::kNotFound);
  if (!extension_in(resolved.value(), kBinaryExtensions)) return fail(code::kUnsupported);
  auto bytes = read_bytes(resolved.value(), kBinaryLimit);
  if (!bytes) return std::move(bytes).take_error();
  return RawBytes{std::move(bytes).value()};
}

Result<void> write_file(RuvoState& state, std::string_view path, std::string_view content) {
  auto resolved = authorize_in_scope(state, path);
  if (!resolved) return std::move(resolved).take_error();
  if (kind_of(resolved.value()) == Kind::Folder) return fail(code::kIsDirectory);
  if (!extension_in(resolved.value(), kTextExtensions)) return fail(code::kUnsupported);
  return save_document(resolved.value(), content);
}

Result<std::string> save_file_as(RuvoState& state, std::string_view path, std::string_view content) {
  RUVO_TRY(check_path_text(path));
  if (!extension_in(path, kTextExtensions)) return fail(code::kUnsupported);
  // The save picker is the user's choice: no scope check.
  auto target = resolve_for_check(path);
  if (!target) return target;
  if (kind_of(target.value()) == Kind::Folder) return fail(code::kIsDirectory);
  RUVO_TRY(save_document(target.value(), content));
  auto written = resolve_fully(target.value());
  if (!written) return written;
  RUVO_TRY(state.authorized_file.set(written.value()));
  return text::decode_lossy(written.value());
}

Result<void> close_file(RuvoState& state) { return state.authorized_file.set(std::nullopt); }

}  // namespace ruvo::workspace
