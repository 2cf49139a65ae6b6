// window_state:*: the main window's geometry, restored before it is first shown and saved when the
// application ends (and whenever the page asks).
#include <memory>

#include "platform/services/service_rows.h"
#include "platform/services/window_geometry.h"
#include "platform/services/xdg_dirs.h"

namespace ruvo::platform {
namespace {

constexpr std::string_view kLabel = "main";

struct Keeper {
  explicit Keeper(std::string path) : file(std::move(path)) {}
  WindowStateFile file;
  WindowGeometry geometry;
};

}  // namespace

Result<void> register_window_state_service(Registry& registry, ShellContext& shell) {
  const std::string dir = join_path(xdg_config_home(), shell.config.identifier);
  auto keeper = std::make_shared<Keeper>(join_path(dir, WindowStateFile::kFileName));

  shell.window_created.push_back([keeper](ShellContext& ctx) {
    keeper->geometry.follow(ctx.window);
    if (auto saved = keeper->file.load(kLabel)) WindowGeometry::apply(ctx.window, *saved);
  });
  // Saving at the end can fail with nobody left to tell; the previous file then stays.
  shell.shutdown.push_back([keeper](ShellContext& ctx) {
    if (ctx.window != nullptr) (void)keeper->file.save(kLabel, keeper->geometry.capture(ctx.window));
  });

  ShellContext* ctx = &shell;
  return add_rows(registry, {
      {"window_state:filename", {}, [](const Args&, Host&) {
         return Answer::value(std::string(WindowStateFile::kFileName));
       }},
      {"window_state:save", {}, [keeper, ctx](const Args&, Host&) {
         if (ctx->window == nullptr) return Answer::error("window not found: main");
         return Answer::from(keeper->file.save(kLabel, keeper->geometry.capture(ctx->window)));
       }},
      {"window_state:restore", {}, [keeper, ctx](const Args&, Host&) {
         if (ctx->window == nullptr) return Answer::error("window not found: main");
         if (auto saved = keeper->file.load(kLabel)) WindowGeometry::apply(ctx->window, *saved);
         return Answer::null();
       }},
  });
}

}  // namespace ruvo::platform
