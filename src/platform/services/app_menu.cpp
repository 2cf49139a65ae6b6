#include "platform/services/app_menu.h"

#include <webkit2/webkit2.h>

namespace ruvo::platform {

namespace {

constexpr const char* kMenuEvent = "ruvo://menu";

// The Edit roles' keys belong to the web view: a real accelerator would take Ctrl+C from the code
// editor before it sees it. Those items only show their shortcut. Paste as Plain Text is no key of
// the web view's, so its shortcut is a real accelerator.
bool shortcut_is_the_web_views(MenuRole role) {
  switch (role) {
    case MenuRole::Undo:
    case MenuRole::Redo:
    case MenuRole::Cut:
    case MenuRole::Copy:
    case MenuRole::Paste:
    case MenuRole::SelectAll: return true;
    default: return false;
  }
}

// Standard items without a Linux counterpart are left out of the bar (they stay in the description).
bool shown_on_linux(MenuRole role) {
  return role != MenuRole::Hide && role != MenuRole::HideOthers && role != MenuRole::ShowAll &&
         role != MenuRole::BringAllToFront;
}

// Callback data of one page item's action. The id is a copy, so it does not depend on the
// description it came from; the event sink is borrowed and must outlive the action. free_item
// deletes the struct when GObject drops the signal's closure.
struct ItemActivation {
  EventSink* events;
  std::string id;
};

void emit_item(GSimpleAction*, GVariant*, gpointer data) {
  auto* item = static_cast<ItemActivation*>(data);
  (void)item->events->emit(kMenuEvent, Json{{"id", item->id}});
}

void free_item(gpointer data, GClosure*) { delete static_cast<ItemActivation*>(data); }

const char* editing_command(MenuRole role) {
  switch (role) {
    case MenuRole::Undo: return WEBKIT_EDITING_COMMAND_UNDO;
    case MenuRole::Redo: return WEBKIT_EDITING_COMMAND_REDO;
    case MenuRole::Cut: return WEBKIT_EDITING_COMMAND_CUT;
    case MenuRole::Copy: return WEBKIT_EDITING_COMMAND_COPY;
    case MenuRole::Paste: return WEBKIT_EDITING_COMMAND_PASTE;
    // The page's paste event then carries the clipboard's text alone.
    case MenuRole::PastePlain: return WEBKIT_EDITING_COMMAND_PASTE_AS_PLAIN_TEXT;
    case MenuRole::SelectAll: return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    default: return nullptr;
  }
}

}  // namespace

// Collects the new action names while build_menu recurses. They stay apart from item_actions_
// because install still needs the old names to remove the old actions.
struct AppMenu::Built {
  std::vector<std::string> item_actions;
};

MenuDescription AppMenu::default_menu(std::string_view product_name) {
  Json predefined = Json::array();
  auto role = [](const char* name) { return Json{{"kind", "predefined"}, {"item", name}}; };
  Json menu{{"items",
             {{{"kind", "submenu"}, {"text", product_name},
               {"items", {role("about"), Json{{"kind", "separator"}}, role("quit")}}},
              {{"kind", "submenu"}, {"text", "Edit"},
               {"items", {role("undo"), role("redo"), Json{{"kind", "separator"}}, role("cut"), role("copy"),
                          role("paste"), role("selectAll")}}},
              {{"kind", "submenu"}, {"text", "Window"}, {"items", {role("minimize"), role("fullscreen")}}}}}};
  return std::move(MenuDescription::parse(menu)).value();
}

// Role actions carry no generation in their name and stay on the application across installs, so a
// second menu with the same role reuses the action. The action holds a plain pointer to this
// AppMenu, which must therefore live as long as the action can be activated.
std::string AppMenu::role_action(MenuRole role) {
  const std::string name = "menu-role-" + std::string(role_name(role));
  GActionMap* map = G_ACTION_MAP(shell_.app);
  if (g_action_map_lookup_action(map, name.c_str()) == nullptr) {
    GObjectPtr<GSimpleAction> action(g_simple_action_new(name.c_str(), nullptr));
    struct RoleActivation {
      AppMenu* menu;
      MenuRole role;
    };
    g_signal_connect_data(
        action.get(), "activate",
        G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
          auto* activation = static_cast<RoleActivation*>(data);
          activation->menu->activate_role(activation->role);
        }),
        new RoleActivation{this, role}, [](gpointer data, GClosure*) { delete static_cast<RoleActivation*>(data); },
        GConnectFlags(0));
    g_action_map_add_action(map, G_ACTION(action.get()));
  }
  const std::string accel(role_accelerator(role));
  // Runs even when the action already existed, because install has cleared the accelerators of all
  // roles in role_accels_ and each role in the new menu has to get its own back.
  if (!accel.empty() && !shortcut_is_the_web_views(role)) {
    const std::string detailed = "app." + name;
    const char* accels[] = {accel.c_str(), nullptr};
    gtk_application_set_accels_for_action(shell_.app, detailed.c_str(), accels);
    role_accels_.push_back(detailed);
  }
  return "app." + name;
}

GMenu* AppMenu::build_menu(const std::vector<MenuEntry>& items, Built& built) {
  GMenu* menu = g_menu_new();
  GObjectPtr<GMenu> section(g_menu_new());
  auto close_section = [&] {
    if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) > 0)
      g_menu_append_section(menu, nullptr, G_MENU_MODEL(section.get()));
    section.reset(g_menu_new());
  };
  for (const MenuEntry& entry : items) {
    switch (entry.kind) {
      case MenuEntry::Kind::Separator:
        close_section();
        break;
      case MenuEntry::Kind::Submenu: {
        GObjectPtr<GMenu> child(build_menu(entry.items, built));
        g_menu_append_submenu(section.get(), menu_label(entry.text, entry.mnemonic).c_str(), G_MENU_MODEL(child.get()));
        break;
      }
      case MenuEntry::Kind::Item: {
        const std::string name = "menu-" + std::to_string(generation_) + "-" + std::to_string(built.item_actions.size());
        GObjectPtr<GSimpleAction> action(g_simple_action_new(name.c_str(), nullptr));
        g_signal_connect_data(action.get(), "activate", G_CALLBACK(emit_item),
                              new ItemActivation{&shell_.events, entry.id}, free_item, GConnectFlags(0));
        g_action_map_add_action(G_ACTION_MAP(shell_.app), G_ACTION(action.get()));
        const std::string detailed = "app." + name;
        GObjectPtr<GMenuItem> item(g_menu_item_new(menu_label(entry.text, entry.mnemonic).c_str(), detailed.c_str()));
        if (!entry.accelerator.empty()) {
          // Checked when the description was parsed.
          const std::string accel = std::move(gtk_accelerator(entry.accelerator)).value();
          if (entry.page_keys) {
            g_menu_item_set_attribute(item.get(), "accel", "s", accel.c_str());
          } else {
            std::vector<std::string> all{accel};
            for (std::string& twin : accelerator_twins(accel)) all.push_back(std::move(twin));
            std::vector<const char*> accels;
            for (const std::string& a : all) accels.push_back(a.c_str());
            accels.push_back(nullptr);
            gtk_application_set_accels_for_action(shell_.app, detailed.c_str(), accels.data());
          }
        }
        g_menu_append_item(section.get(), item.get());
        built.item_actions.push_back(name);
        break;
      }
      case MenuEntry::Kind::Predefined: {
        if (!shown_on_linux(entry.role)) break;
        std::string text = entry.text.empty() ? role_text(entry.role) : entry.text;
        if (entry.text.empty() && entry.role == MenuRole::About) text += " " + shell_.config.product_name;
        GObjectPtr<GMenuItem> item(g_menu_item_new(menu_label(text, entry.mnemonic).c_str(), role_action(entry.role).c_str()));
        const std::string accel(role_accelerator(entry.role));
        // Shows the web view's own shortcut without making it an accelerator.
        if (!accel.empty() && shortcut_is_the_web_views(entry.role))
          g_menu_item_set_attribute(item.get(), "accel", "s", accel.c_str());
        g_menu_append_item(section.get(), item.get());
        break;
      }
    }
  }
  close_section();
  return menu;
}

void AppMenu::install(MenuDescription description) {
  ++generation_;
  // Must come before build_menu, which sets the accelerators of the new menu's roles through
  // role_action; clearing afterwards would take those away again.
  for (const std::string& detailed : role_accels_) {
    const char* none[] = {nullptr};
    gtk_application_set_accels_for_action(shell_.app, detailed.c_str(), none);
  }
  role_accels_.clear();
  Built built;
  GObjectPtr<GMenu> fresh(build_menu(description.items(), built));
  // The window links the bar it shows to the model set first, so that one model stays and its
  // contents are replaced; setting a new model would leave the window showing the old one.
  if (!model_) {
    model_.reset(g_menu_new());
    gtk_application_set_menubar(shell_.app, G_MENU_MODEL(model_.get()));
  }
  // item_actions_ still names the previous menu's actions here, so this has to run before the new
  // names are moved in below.
  remove_item_actions();
  g_menu_remove_all(model_.get());
  const int count = g_menu_model_get_n_items(G_MENU_MODEL(fresh.get()));
  for (int i = 0; i < count; ++i) {
    // The new item copies the attributes and links of the old one, so submenus and sections are
    // shared by reference and stay alive after `fresh` is released.
    GObjectPtr<GMenuItem> item(g_menu_item_new_from_model(G_MENU_MODEL(fresh.get()), i));
    g_menu_append_item(model_.get(), item.get());
  }
  item_actions_ = std::move(built.item_actions);
  description_ = std::move(description);
  // Reads both members assigned just above, so it comes last. New actions start out enabled, and
  // this call is what turns off the disabled items.
  apply_enabled();
}

void AppMenu::remove_item_actions() {
  for (const std::string& name : item_actions_) {
    const std::string detailed = "app." + name;
    const char* none[] = {nullptr};
    // Accelerators are stored on the application by action name, so removing the action alone
    // would leave its key binding behind.
    gtk_application_set_accels_for_action(shell_.app, detailed.c_str(), none);
    g_action_map_remove_action(G_ACTION_MAP(shell_.app), name.c_str());
  }
  item_actions_.clear();
}

// An item is usable when it and every submenu above it are enabled.
void AppMenu::apply_enabled() {
  if (!description_) return;
  // Counts page items in the order build_menu created them. For item A, a submenu holding B, then
  // item C, the indices are 0, 1 and 2. A disabled submenu is still walked, since skipping it
  // would shift the index of every item after it.
  std::size_t next = 0;
  auto walk = [&](auto&& self, const std::vector<MenuEntry>& items, bool parents_enabled) -> void {
    for (const MenuEntry& entry : items) {
      if (entry.kind == MenuEntry::Kind::Submenu) self(self, entry.items, parents_enabled && entry.enabled);
      if (entry.kind != MenuEntry::Kind::Item || next >= item_actions_.size()) continue;
      GAction* action = g_action_map_lookup_action(G_ACTION_MAP(shell_.app), item_actions_[next++].c_str());
      if (action != nullptr) g_simple_action_set_enabled(G_SIMPLE_ACTION(action), parents_enabled && entry.enabled);
    }
  };
  walk(walk, description_->items(), true);
}

Result<void> AppMenu::set_enabled(std::string_view id, bool enabled) {
  if (!description_) return make_error("menu item not found: " + std::string(id));
  // An id the description refuses returns its error here, before any action is changed.
  RUVO_TRY(description_->set_enabled(id, enabled));
  apply_enabled();
  return {};
}

Json AppMenu::read_back() const { return description_ ? description_->to_json() : Json(nullptr); }

// The order of the checks matters: editing commands need only the view, and Quit has a path
// without a window, so both come before the test that returns when there is none.
void AppMenu::activate_role(MenuRole role) {
  GtkWindow* window = shell_.window;
  if (const char* command = editing_command(role)) {
    if (shell_.view != nullptr) webkit_web_view_execute_editing_command(shell_.view, command);
    return;
  }
  // Quit asks like the title bar's close button: through the close protocol, so a page that
  // listens for close requests can ask about unsaved edits first. Only without a window is there
  // nobody to ask.
  if (role == MenuRole::Quit) {
    if (window != nullptr) gtk_window_close(window);
    else if (shell_.quit) shell_.quit();
    return;
  }
  if (window == nullptr) return;
  switch (role) {
    // Linux desktops cannot hide an application; minimizing is what keeps it one click away.
    case MenuRole::Hide:
    case MenuRole::Minimize: gtk_window_iconify(window); break;
    case MenuRole::Fullscreen: {
      GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
      // The state is read from GDK on each activation, so the toggle also follows a change made by
      // the window manager. A window that is not realized yet has no GdkWindow and counts as not
      // fullscreen.
      const bool full = gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
      if (full) gtk_window_unfullscreen(window);
      else gtk_window_fullscreen(window);
      break;
    }
    case MenuRole::About:
      gtk_show_about_dialog(window, "program-name", shell_.config.product_name.c_str(), "version",
                            shell_.config.version.c_str(), "logo-icon-name", shell_.config.identifier.c_str(),
                            nullptr);
      break;
    case MenuRole::BringAllToFront: gtk_window_present(window); break;
    // Goes through the close protocol, like the title bar's button.
    case MenuRole::CloseWindow: gtk_window_close(window); break;
    default: break;
  }
}

}  // namespace ruvo::platform
