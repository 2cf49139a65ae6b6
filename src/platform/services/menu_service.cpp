// menu:set_app_menu, menu:set_enabled, menu:get_app_menu, menu:route_control_keys.
#include <memory>

#include <gdk/gdkkeysyms.h>

#include "platform/services/app_menu.h"
#include "platform/services/service_rows.h"

namespace ruvo::platform {

namespace {

// A terminal in the page needs the control keys a shell reads (Ctrl+C, Ctrl+D, Ctrl+W, ...):
// while it has the focus, a Ctrl+key without Shift, Alt or Super whose key is a letter or one of
// the control-character keys goes to the web view before the menu's accelerators see it, and so
// do the terminal's own Ctrl+Shift+C and Ctrl+Shift+V, and Alt+letter (the shell's word keys,
// which the menus' mnemonics would take). Every other shortcut (Ctrl+Shift+S, Ctrl+digit, zoom,
// Ctrl+`, F10 for the menu bar) keeps working.
struct ControlKeyRoute {
  bool to_page = false;
};

bool is_control_character_key(const GdkEventKey* event) {
  const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
  const guint key = gdk_keyval_to_lower(event->keyval);
  if (mods == (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) return key == GDK_KEY_c || key == GDK_KEY_v;
  if (mods == GDK_MOD1_MASK) return key >= GDK_KEY_a && key <= GDK_KEY_z;
  if (mods != GDK_CONTROL_MASK) return false;
  if (key >= GDK_KEY_a && key <= GDK_KEY_z) return true;
  switch (key) {
    case GDK_KEY_bracketleft:
    case GDK_KEY_bracketright:
    case GDK_KEY_backslash:
    case GDK_KEY_space:
    case GDK_KEY_at:
    case GDK_KEY_asciicircum:
    case GDK_KEY_underscore: return true;
    default: return false;
  }
}

gboolean route_key(GtkWidget* window, GdkEventKey* event, gpointer data) {
  const auto* route = static_cast<const ControlKeyRoute*>(data);
  if (!route->to_page || !is_control_character_key(event)) return FALSE;
  // Straight to the focused widget (the web view): accelerators and mnemonics are skipped.
  return gtk_window_propagate_key_event(GTK_WINDOW(window), event);
}

}  // namespace

Result<void> register_menu_service(Registry& registry, ShellContext& shell) {
  auto menu = std::make_shared<AppMenu>(shell);
  auto route = std::make_shared<ControlKeyRoute>();
  shell.window_created.push_back([menu, route](ShellContext& ctx) {
    menu->install(AppMenu::default_menu(ctx.config.product_name));
    // Connected before the window's own handler, which runs the accelerators; the route lives as
    // long as the service, which outlives the window.
    g_signal_connect(ctx.window, "key-press-event", G_CALLBACK(route_key), route.get());
  });
  return add_rows(registry, {
      {"menu:set_app_menu", {{"menu", ArgType::Any}}, [menu](const Args& args, Host&) {
         auto description = MenuDescription::parse(args.json("menu"));
         if (!description.ok()) return Answer::error(description.error());
         menu->install(std::move(description).value());
         return Answer::null();
       }},
      {"menu:set_enabled", {{"id", ArgType::String}, {"enabled", ArgType::Bool}}, [menu](const Args& args, Host&) {
         return Answer::from(menu->set_enabled(args.str("id"), args.boolean("enabled")));
       }},
      {"menu:get_app_menu", {}, [menu](const Args&, Host&) { return Answer::value(menu->read_back()); }},
      {"menu:route_control_keys", {{"toPage", ArgType::Bool}}, [route](const Args& args, Host&) {
         route->to_page = args.boolean("toPage");
         return Answer::null();
       }},
  });
}

}  // namespace ruvo::platform
