// menu:set_app_menu, menu:set_enabled, menu:get_app_menu.
#include <memory>

#include "platform/services/app_menu.h"
#include "platform/services/service_rows.h"

namespace ruvo::platform {

Result<void> register_menu_service(Registry& registry, ShellContext& shell) {
  // The commands and the window callback each hold a reference to this one menu, which keeps it
  // alive after registration returns.
  auto menu = std::make_shared<AppMenu>(shell);
  // Registration only queues the default menu; it is installed when the window_created callbacks
  // run.
  shell.window_created.push_back(
      [menu](ShellContext& ctx) { menu->install(AppMenu::default_menu(ctx.config.product_name)); });
  return add_rows(registry, {
      {"menu:set_app_menu", {{"menu", ArgType::Any}}, [menu](const Args& args, Host&) {
         // Parsing comes first, so a bad description is answered with an error before install is
         // reached.
         auto description = MenuDescription::parse(args.json("menu"));
         if (!description.ok()) return Answer::error(description.error());
         menu->install(std::move(description).value());
         return Answer::null();
       }},
      {"menu:set_enabled", {{"id", ArgType::String}, {"enabled", ArgType::Bool}}, [menu](const Args& args, Host&) {
         return Answer::from(menu->set_enabled(args.str("id"), args.boolean("enabled")));
       }},
      {"menu:get_app_menu", {}, [menu](const Args&, Host&) { return Answer::value(menu->read_back()); }},
  });
}

}  // namespace ruvo::platform
