// autostart:*: launch at login through an XDG autostart entry named for the application id.
#include <memory>

#include "platform/services/launch_at_login.h"
#include "platform/services/process_restart.h"
#include "platform/services/service_rows.h"
#include "platform/services/xdg_dirs.h"

namespace ruvo::platform {

Result<void> register_autostart_service(Registry& registry, ShellContext& shell) {
  // Created by the setup step: without a program path there is nothing the entry could start.
  auto service = std::make_shared<std::unique_ptr<LaunchAtLogin>>();
  shell.setup.push_back([service](ShellContext& ctx) -> Result<void> {
    auto image = current_program_image();
    if (!image.ok()) return make_error("launch at login: " + image.error());
    const std::string entry =
        join_path(join_path(xdg_config_home(), "autostart"), ctx.config.identifier + ".desktop");
    *service = std::make_unique<LaunchAtLogin>(entry, image->start_path(), ctx.config.product_name);
    return {};
  });

  auto with_service = [service](auto op) {
    return [service, op](const Args&, Host&) {
      if (!*service) return Answer::error("launch at login is not ready");
      return op(**service);
    };
  };
  return add_rows(registry, {
      {"autostart:enable", {}, with_service([](LaunchAtLogin& s) { return Answer::from(s.enable()); })},
      {"autostart:disable", {}, with_service([](LaunchAtLogin& s) { return Answer::from(s.disable()); })},
      {"autostart:is_enabled", {}, with_service([](LaunchAtLogin& s) { return Answer::value(s.is_enabled()); })},
  });
}

}  // namespace ruvo::platform
