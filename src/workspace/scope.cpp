#include "workspace/scope.h"

#include <sys/stat.h>

#include "workspace/errors.h"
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

Result<Path> resolve_for_check(std::string_view path_text) {
  const Path path(path_text);
  struct stat link_st {};
  struct stat st {};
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
  auto parent = resolve_fully(split->parent);
  if (!parent) return parent;
  return paths::join(parent.value(), split->name);
}

Result<Path> authorize_path(std::string_view path, const std::optional<Path>& root,
                            const std::optional<Path>& file) {
  RUVO_TRY(check_path_text(path));
  if (!root && !file) return fail(code::kNoWorkspace);
  auto resolved = resolve_for_check(path);
  if (!resolved) return resolved;
  if (root && paths::is_within(resolved.value(), *root)) return resolved;
  if (file && paths::same_path(resolved.value(), *file)) return resolved;
  return fail(code::kOutside);
}

}  // namespace ruvo::workspace
