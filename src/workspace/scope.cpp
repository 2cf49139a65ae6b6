/*
 * Turns a path text into a canonical path inside the allowed scope, then pins it to an open folder
 * descriptor with a relative path below it. The text is checked first, then resolved, then
 * compared with the root or the document, and the folder is opened last. The comparison uses the
 * resolved path, so links are already followed when the scope is judged. Root and document arrive
 * as arguments, and nothing is kept between calls.
 */
#include "workspace/scope.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "workspace/beneath.h"
#include "workspace/errors.h"
#include "workspace/extensions.h"
#include "workspace/fsys.h"
#include "workspace/paths.h"

namespace ruvo::workspace {

Result<void> check_path_text(std::string_view path) {
  if (!paths::is_absolute(path)) return fail(code::kAbsoluteRequired);
  if (paths::has_parent_ref(path)) return fail(code::kParentRef);
  return {};
}

Result<Path> resolve_fully(const Path& path) {
  Path out;
  if (int err = fsys::realpath(path, out)) return fail_os(code::kResolveFailed, err);
  return out;
}

// An escape drops the caller's `code`, so it reads the same as a path the scope check refused.
Error fail_beneath(std::string_view code, int err) {
  return beneath::left_folder(err) ? fail(code::kOutside) : fail_os(code, err);
}

namespace {

// `path` below `base` as a relative path (both canonical, `path` within `base`).
std::string relative_to(const Path& base, const Path& path) {
  const auto base_parts = paths::components(base);
  const auto parts = paths::components(path);
  std::string rel;
  for (std::size_t i = base_parts.size(); i < parts.size(); ++i) {
    if (!rel.empty()) rel += '/';
    rel += parts[i];
  }
  return rel;
}

Result<Located> locate(const Path& base, Path path) {
  UniqueFd fd;
  if (int err = beneath::open_canonical(base, O_PATH | O_DIRECTORY, fd)) return fail_beneath(code::kResolveFailed, err);
  // Computed before `path` is moved into the result.
  std::string rel = relative_to(base, path);
  return Located{std::move(path), std::move(fd), std::move(rel)};
}

}  // namespace

Result<Located> locate_in(const Path& root, Path path) { return locate(root, std::move(path)); }

Result<Located> authorize_located(std::string_view path, const std::optional<Path>& root,
                                  const std::optional<Path>& file) {
  RUVO_ASSIGN_OR_RETURN(Path resolved, authorize_path(path, root, file));
  if (root && paths::is_within(resolved, *root)) return locate(*root, std::move(resolved));
  // The authorized document: pinned through its own folder.
  const auto split = paths::split_last(resolved);
  // Reached only when the path equals `file`, which may lie outside the root.
  if (!split) return fail(code::kOutside);
  return locate(split->parent, std::move(resolved));
}

Result<Located> authorize_image_beside(std::string_view path, const Path& file) {
  RUVO_TRY(check_path_text(path));
  const auto document = paths::split_last(file);
  // The name as given is tested first, so another type is refused before the file system is asked.
  if (!document || !extension_in(path, kImageExtensions)) return fail(code::kOutside);
  RUVO_ASSIGN_OR_RETURN(Path resolved, resolve_for_check(path));
  // Judged again on what the name resolves to: a picture's name may be a link to anything.
  if (!paths::is_within(resolved, document->parent) || !extension_in(resolved, kImageExtensions))
    return fail(code::kOutside);
  return locate(document->parent, std::move(resolved));
}

Result<Located> authorize_read(std::string_view path, const Scope& scope) {
  auto located = authorize_located(path, scope.root, scope.file);
  // Neighbouring images are tried only without an open folder; with one, the first answer stands.
  if (located || scope.root || !scope.file) return located;
  auto image = authorize_image_beside(path, *scope.file);
  return image ? std::move(image) : std::move(located);
}

Result<Path> resolve_for_check(std::string_view path_text) {
  const Path path(path_text);
  struct stat link_st {};
  struct stat st {};
  // lstat tells a dangling link from a missing name, since stat fails for both. Without it, a
  // dangling link would pass below as a new file in its own folder, although it points elsewhere.
  if (fsys::lstat(path, link_st) == 0) {
    if (S_ISLNK(link_st.st_mode)) {
      if (fsys::stat(path, st) != 0) return fail(code::kDangling);
      return resolve_fully(path);
    }
    if (fsys::stat(path, st) == 0) return resolve_fully(path);
  } else if (fsys::stat(path, st) == 0) {
    return resolve_fully(path);
  }

  // Not there (yet): resolve the folder and keep the new name as given.
  const auto split = paths::split_last(path);
  if (!split || split->parent.empty()) return fail(code::kSaveDirInvalid);
  if (split->name.empty()) return fail(code::kFileNameInvalid);
  // Only the last component may be missing: for /w/new/a.md the folder /w/new must already
  // resolve.
  RUVO_ASSIGN_OR_RETURN(Path parent, resolve_fully(split->parent));
  return paths::join(parent, split->name);
}

Result<Path> authorize_path(std::string_view path, const std::optional<Path>& root,
                            const std::optional<Path>& file) {
  RUVO_TRY(check_path_text(path));
  if (!root && !file) return fail(code::kNoWorkspace);
  RUVO_ASSIGN_OR_RETURN(Path resolved, resolve_for_check(path));
  if (root && paths::is_within(resolved, *root)) return resolved;
  if (file && paths::same_path(resolved, *file)) return resolved;
  return fail(code::kOutside);
}

}  // namespace ruvo::workspace
