#pragma once
// The application's menu bar, built from a MenuDescription: a GMenuModel shown by the main window,
// one GAction per entry, accelerators on the application. Activating a page item emits
// "ruvo://menu" with its id; standard items do their job in the shell (the Edit items act on
// whatever has the focus in the web view, the code editor included).

#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "platform/gobject_ptr.h"
#include "platform/services/menu_description.h"
#include "platform/shell_context.h"

namespace ruvo::platform {

class AppMenu {
 public:
  explicit AppMenu(ShellContext& shell) : shell_(shell) {}
  AppMenu(const AppMenu&) = delete;
  AppMenu& operator=(const AppMenu&) = delete;

  // Replaces the installed menu as a whole.
  void install(MenuDescription description);
  Result<void> set_enabled(std::string_view id, bool enabled);
  // The installed description with current enabled states; null before the first install.
  Json read_back() const;

  // The menu the shell shows before the page installs its own.
  static MenuDescription default_menu(std::string_view product_name);

 private:
  struct Built;
  GMenu* build_menu(const std::vector<MenuEntry>& items, Built& built);
  std::string role_action(MenuRole role);
  void apply_enabled();
  void remove_item_actions();
  void activate_role(MenuRole role);

  ShellContext& shell_;
  std::optional<MenuDescription> description_;
  GObjectPtr<GMenu> model_;
  std::vector<std::string> item_actions_;  // in tree order of the description's items
  // Role actions whose accelerator is live: only roles of the installed menu keep theirs, so a
  // shortcut of an earlier menu (Ctrl+Q of the default Quit) cannot bypass the page's own item.
  std::vector<std::string> role_accels_;
  unsigned generation_ = 0;
};

}  // namespace ruvo::platform
