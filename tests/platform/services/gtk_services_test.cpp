/*
 * Exercises the saved window geometry and the application menu against live GTK objects, so GTK
 * must be initialised on a display first. The geometry test shows a real window and turns the
 * default main context until its events have arrived. The menu tests share a fixture that
 * registers an application, installs a JSON description and reads the outcome back from the
 * menubar model, the action group and the accelerator table. A label is their way in: it leads to
 * an action name, and that name to enabled state and shortcuts.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <mutex>
#include <vector>

#include "platform/services/app_menu.h"
#include "platform/services/window_geometry.h"

namespace ruvo::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Turns the default main context until `done` holds or five seconds pass. The iterations do not
// block, so the deadline is noticed even when no event comes; `done` is called many times and must
// bear that.
template <class Pred>
bool iterate_until(Pred done) {
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!done() && Clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
  // Asked again after the loop, so a condition met by the last iteration counts even when the
  // deadline passed with it.
  return done();
}

TEST(WindowGeometry, SavedGeometryIsThereAtTheFirstMapNotAfterIt) {
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  auto* window = GTK_WINDOW(widget);
  gtk_window_set_default_size(window, 1100, 760);  // the configured size
  WindowGeometry geometry;
  geometry.follow(window);
  const WindowState saved{.width = 820, .height = 600, .x = 130, .y = 90};
  WindowGeometry::apply(window, saved);

  struct FirstMap {
    bool mapped = false;
    int width = 0, height = 0;
  } first;
  g_signal_connect(widget, "map-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer data) {
    auto* seen = static_cast<FirstMap*>(data);
    // Sampled at the first map alone, so a later resize to the saved size cannot mask a wrong
    // start.
    if (!seen->mapped) gdk_window_get_geometry(gtk_widget_get_window(w), nullptr, nullptr, &seen->width, &seen->height);
    seen->mapped = true;
    return FALSE;
  }), &first);
  gtk_widget_show(widget);
  ASSERT_TRUE(iterate_until([&] { return first.mapped; }));
  EXPECT_EQ(first.width, saved.width);
  EXPECT_EQ(first.height, saved.height);

  // What is captured now is what was applied: a save after this run restores the same place.
  ASSERT_TRUE(iterate_until([&] {
    // The position can settle some turns after the map, so it is polled until it matches instead
    // of read once.
    auto now = geometry.capture(window);
    return now.x == saved.x && now.y == saved.y;
  }));
  WindowState captured = geometry.capture(window);
  EXPECT_EQ(captured, saved);
  gtk_widget_destroy(widget);
}

struct RecordingEvents : EventSink {
  bool emit(std::string_view name, const Json& payload) override {
    seen.push_back(Json{{"name", name}, {"payload", payload}});
    return true;
  }
  std::vector<Json> seen;
};

// Members are destroyed in reverse order: the menu goes first, then the shell context it was built
// on, then the application, the event sink and the configuration that the context was given. Keep
// the declarations in this order.
class AppMenuTest : public ::testing::Test {
 protected:
  AppMenuTest() : app_(gtk_application_new("dev.ruvo.MenuTest", G_APPLICATION_NON_UNIQUE)) {
    config_.product_name = "Ruvo";
    // Registered before any menu is installed, since GTK takes a menubar only on a registered
    // application.
    g_application_register(G_APPLICATION(app_.get()), nullptr, nullptr);
    shell_ = std::make_unique<ShellContext>(config_, app_.get(), events_);
    menu_ = std::make_unique<AppMenu>(*shell_);
  }

  void install(const char* text) { menu_->install(std::move(MenuDescription::parse(Json::parse(text))).value()); }

  // The action behind the bar item whose label is `label`, searched through every submenu.
  std::string action_of(std::string_view label) const {
    GMenuModel* bar = gtk_application_get_menubar(app_.get());
    std::string found;
    auto walk = [&](auto&& self, GMenuModel* model) -> void {
      for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
        char* text = nullptr;
        char* action = nullptr;
        // The stored label is compared with its underscores, so `my_notes.md` is looked up as
        // `my__notes.md`. If two items share a label, the later one wins.
        if (g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_LABEL, "s", &text) &&
            g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_ACTION, "s", &action) && label == text)
          found = action;
        g_free(text);
        g_free(action);
        for (const char* link : {G_MENU_LINK_SUBMENU, G_MENU_LINK_SECTION})
          if (GMenuModel* child = g_menu_model_get_item_link(model, i, link)) {
            self(self, child);
            g_object_unref(child);
          }
      }
    };
    walk(walk, bar);
    return found;
  }

  // Looks the action up without its four-character `app.` prefix, because the application's own
  // action group uses bare names: `app.menu-role-quit` is `menu-role-quit` there. The empty check
  // must come first, as an unknown label has no prefix to skip; it counts as not enabled.
  bool enabled(std::string_view label) const {
    const std::string action = action_of(label);
    return !action.empty() && g_action_group_get_action_enabled(G_ACTION_GROUP(app_.get()), action.c_str() + 4);
  }

  std::vector<std::string> accels(std::string_view label) const {
    std::vector<std::string> out;
    gchar** list = gtk_application_get_accels_for_action(app_.get(), action_of(label).c_str());
    for (gchar** it = list; it && *it; ++it) out.emplace_back(*it);
    g_strfreev(list);
    return out;
  }

  AppConfig config_;
  RecordingEvents events_;
  GObjectPtr<GtkApplication> app_;
  std::unique_ptr<ShellContext> shell_;
  std::unique_ptr<AppMenu> menu_;
};

const char* kMenu = R"({"items": [
  {"kind": "submenu", "text": "File", "items": [
    {"kind": "item", "id": "file-save", "text": "Save", "accelerator": "CmdOrCtrl+S"},
    {"kind": "submenu", "id": "recent", "text": "Open Recent", "items": [
      {"kind": "item", "id": "recent-file-0", "text": "my_notes.md"}]}]},
  {"kind": "submenu", "text": "Edit", "items": [
    {"kind": "predefined", "item": "copy"}, {"kind": "predefined", "item": "hideOthers"}]},
  {"kind": "submenu", "text": "Window", "items": [{"kind": "predefined", "item": "fullscreen"}]}
]})";

TEST_F(AppMenuTest, ItemsEmitTheirIdAndFollowTheirSubmenusEnabledState) {
  install(kMenu);
  ASSERT_FALSE(action_of("my__notes.md").empty()) << "underscores are escaped, not mnemonics";
  g_action_group_activate_action(G_ACTION_GROUP(app_.get()), action_of("my__notes.md").c_str() + 4, nullptr);
  ASSERT_EQ(events_.seen.size(), 1u);
  EXPECT_EQ(events_.seen[0], Json({{"name", "ruvo://menu"}, {"payload", {{"id", "recent-file-0"}}}}));

  ASSERT_TRUE(menu_->set_enabled("recent", false).ok());
  EXPECT_FALSE(enabled("my__notes.md")) << "an item under a disabled submenu";
  EXPECT_TRUE(enabled("Save"));
  // Switched off while its submenu is off too, so that turning the submenu back on has to leave
  // the item disabled.
  ASSERT_TRUE(menu_->set_enabled("recent-file-0", false).ok());
  ASSERT_TRUE(menu_->set_enabled("recent", true).ok());
  EXPECT_FALSE(enabled("my__notes.md")) << "its own state still holds";
  EXPECT_FALSE(menu_->set_enabled("missing", true).ok());
}

TEST_F(AppMenuTest, AcceleratorsBelongToPageItemsAndShellRolesButNotToEditing) {
  install(kMenu);
  EXPECT_EQ(accels("Save"), std::vector<std::string>{"<Primary>s"});
  // The description gives this entry neither text nor accelerator; both come from the menu
  // service's own defaults.
  EXPECT_EQ(accels("Full Screen"), std::vector<std::string>{"F11"});
  // Ctrl+C stays with the web view (the code editor copies its own selection); the item shows it.
  EXPECT_TRUE(accels("Copy").empty());
  EXPECT_TRUE(action_of("Hide Others").empty()) << "no Linux counterpart, not shown";
}

TEST_F(AppMenuTest, ZoomTwinsPastePlainPageKeysAndMnemonics) {
  install(R"({"items": [{"kind": "submenu", "text": "View", "mnemonic": "V", "items": [
    {"kind": "item", "id": "zoom-in", "text": "Zoom In", "accelerator": "CmdOrCtrl+=", "mnemonic": "I"},
    {"kind": "item", "id": "bold", "text": "Bold", "accelerator": "CmdOrCtrl+B", "pageKeys": true},
    {"kind": "predefined", "item": "pastePlain", "text": "Paste as Plain Text", "mnemonic": "T"},
    {"kind": "predefined", "item": "bringAllToFront"}]}]})");
  // One described key binds three, and the order counts: Ctrl+= itself first, then the plus key
  // and the keypad's plus.
  EXPECT_EQ(accels("Zoom _In"), (std::vector<std::string>{"<Primary>equal", "<Primary>plus", "<Primary>KP_Add"}));
  // Bold's keys are the code editor's: the item shows them and GTK binds nothing.
  EXPECT_TRUE(accels("Bold").empty());
  // An unknown label would yield no shortcuts either, so the item's presence is checked
  // separately.
  EXPECT_FALSE(action_of("Bold").empty());
  // The web view has no key of its own for a plain paste: this one is a real accelerator.
  EXPECT_EQ(accels("Paste as Plain _Text"), std::vector<std::string>{"<Primary><Shift>v"});
  EXPECT_TRUE(action_of("Bring All to Front").empty()) << "no Linux counterpart, not shown";
}

TEST_F(AppMenuTest, ShortcutsOfStandardItemsLastOnlyAsLongAsTheirMenu) {
  menu_->install(AppMenu::default_menu("Ruvo"));
  EXPECT_EQ(accels("Quit"), std::vector<std::string>{"<Primary>q"});
  // The page's menu quits through its own item (which asks about unsaved changes): the default
  // Quit must not keep Ctrl+Q.
  install(R"({"items": [{"kind": "submenu", "text": "Ruvo", "items": [
    {"kind": "item", "id": "app-quit", "text": "Quit Ruvo", "accelerator": "CmdOrCtrl+Q"}]}]})");
  gchar** stale = gtk_application_get_accels_for_action(app_.get(), "app.menu-role-quit");
  // A null list and a list that starts with null both mean that the action has no shortcut.
  EXPECT_EQ(stale == nullptr ? nullptr : stale[0], nullptr);
  g_strfreev(stale);
  EXPECT_EQ(accels("Quit Ruvo"), std::vector<std::string>{"<Primary>q"});
}

TEST_F(AppMenuTest, ReinstallingReplacesItemsActionsAndShortcuts) {
  install(kMenu);
  // Kept from before the second install, because afterwards the label no longer leads to the
  // action's name.
  const std::string old_save = action_of("Save");
  install(R"({"items": [{"kind": "submenu", "text": "File", "items": [
    {"kind": "item", "id": "file-new", "text": "New", "accelerator": "CmdOrCtrl+N"}]}]})");
  EXPECT_TRUE(action_of("Save").empty());
  EXPECT_FALSE(g_action_group_has_action(G_ACTION_GROUP(app_.get()), old_save.c_str() + 4));
  gchar** stale = gtk_application_get_accels_for_action(app_.get(), old_save.c_str());
  EXPECT_EQ(stale == nullptr ? nullptr : stale[0], nullptr);
  g_strfreev(stale);
  EXPECT_EQ(accels("New"), std::vector<std::string>{"<Primary>n"});
  EXPECT_EQ(menu_->read_back()["items"][0]["items"][0]["id"], "file-new");
}

}  // namespace
}  // namespace ruvo::platform
