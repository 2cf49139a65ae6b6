/*
 * Answers the page's queries and commands about the window "main" by calling GTK when each row
 * runs, so nothing is cached between calls. Each row is a small function of the window, wrapped by
 * one shared guard that looks the window up and answers an error when it is gone. Registration
 * goes row by row and stops at the first one the registry refuses. The rows keep a reference to
 * the shell context, which must outlive them.
 */
#include "platform/window_commands.h"

#include <string>

#include "platform/gobject_ptr.h"
#include "text/ascii.h"

namespace ruvo::platform {

namespace {

// Sizes and positions are in physical pixels, with window:scale_factor to convert.
Json size_json(int width, int height, int scale) {
  // GTK reports logical pixels: 800 by 600 at scale 2 becomes 1600 by 1200.
  return Json{{"width", width * scale}, {"height", height * scale}};
}

// Either signal is enough: the prefer-dark setting, or a theme name containing "dark" in any case,
// so "Adwaita-dark" counts even with the setting off.
bool prefers_dark(GtkWidget* widget) {
  GtkSettings* settings = gtk_widget_get_settings(widget);
  gboolean prefer_dark = FALSE;
  gchar* theme = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme, nullptr);
  // g_object_get hands over a copy of the string; the owner frees it on return, after the name has
  // been read.
  GCharPtr owned(theme);
  const std::string name = text::ascii_lower(theme ? theme : "");
  return prefer_dark || name.find("dark") != std::string::npos;
}

using WindowQuery = std::function<Json(GtkWindow*)>;

}  // namespace

Result<void> register_window_commands(Registry& registry, ShellContext& shell) {
  // Every window row needs "main"; after it is destroyed they answer this.
  auto on_window = [&shell](WindowQuery query) {
    // The window is read at call time, not captured, because it does not exist yet when the rows
    // are registered.
    return [&shell, query = std::move(query)](const Args&, Host&) {
      if (!shell.window) return Answer::error("window not found: main");
      return Answer::value(query(shell.window));
    };
  };
  auto query = [&](std::string name, WindowQuery q) {
    return registry.add(Command{std::move(name), {}, on_window(std::move(q))});
  };

  // Closing goes through delete-event, where the shell applies the close protocol.
  RUVO_TRY(query("window:close", [](GtkWindow* w) { gtk_window_close(w); return Json(nullptr); }));
  RUVO_TRY(query("window:destroy", [&shell](GtkWindow* w) {
    // Destroying the widget directly skips delete-event, so the shutdown hooks must run first,
    // while there is still a window whose state they can save.
    shell.prepare_exit();
    gtk_widget_destroy(GTK_WIDGET(w));
    return Json(nullptr);
  }));
  RUVO_TRY(query("window:toggle_maximize", [](GtkWindow* w) {
    if (gtk_window_is_maximized(w))
      gtk_window_unmaximize(w);
    else
      gtk_window_maximize(w);
    return Json(nullptr);
  }));
  // The client area of the window, menu bar included: on Linux the bar lives inside the window,
  // so this is the configured inner size and what the window state saves and restores.
  RUVO_TRY(query("window:inner_size", [](GtkWindow* w) {
    int width = 0, height = 0;
    gtk_window_get_size(w, &width, &height);
    return size_json(width, height, gtk_widget_get_scale_factor(GTK_WIDGET(w)));
  }));
  RUVO_TRY(query("window:outer_size", [](GtkWindow* w) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
    // Before the widget is realized there is no GDK window and no frame to measure, so the client
    // size stands in.
    if (!gdk) {
      int width = 0, height = 0;
      gtk_window_get_size(w, &width, &height);
      return size_json(width, height, scale);
    }
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    return size_json(frame.width, frame.height, scale);
  }));
  RUVO_TRY(query("window:outer_position", [](GtkWindow* w) {
    int x = 0, y = 0;
    gtk_window_get_position(w, &x, &y);
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
    return Json{{"x", x * scale}, {"y", y * scale}};
  }));
  RUVO_TRY(query("window:is_maximized", [](GtkWindow* w) { return Json(bool(gtk_window_is_maximized(w))); }));
  RUVO_TRY(query("window:is_fullscreen", [](GtkWindow* w) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
    // An unrealized window counts as not fullscreen.
    return Json(gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  }));
  RUVO_TRY(query("window:is_visible", [](GtkWindow* w) { return Json(bool(gtk_widget_get_visible(GTK_WIDGET(w)))); }));
  RUVO_TRY(query("window:is_focused", [](GtkWindow* w) { return Json(bool(gtk_window_is_active(w))); }));
  RUVO_TRY(query("window:is_decorated", [](GtkWindow* w) { return Json(bool(gtk_window_get_decorated(w))); }));
  RUVO_TRY(query("window:title", [](GtkWindow* w) {
    const char* title = gtk_window_get_title(w);
    return Json(std::string(title ? title : ""));
  }));
  RUVO_TRY(query("window:scale_factor", [](GtkWindow* w) { return Json(gtk_widget_get_scale_factor(GTK_WIDGET(w))); }));
  RUVO_TRY(query("window:theme", [](GtkWindow* w) { return Json(prefers_dark(GTK_WIDGET(w)) ? "dark" : "light"); }));

  return {};
}

}  // namespace ruvo::platform
