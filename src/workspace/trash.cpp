#include "workspace/trash.h"

#include <memory>

#include <gio/gio.h>

namespace ruvo::workspace {
namespace {

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

}  // namespace

Result<void> move_to_trash(const Path& path) {
  std::unique_ptr<GFile, ObjectUnref> file(g_file_new_for_path(path.c_str()));
  GError* raw_error = nullptr;
  if (g_file_trash(file.get(), nullptr, &raw_error)) return {};
  std::unique_ptr<GError, ErrorFree> error(raw_error);
  return make_error(error ? error->message : "unknown error");
}

}  // namespace ruvo::workspace
