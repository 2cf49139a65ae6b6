/*
 * Tracks a window's normal size and position and converts between a live window and a WindowState.
 * After follow(), configure events refresh the remembered geometry while the window is in its
 * normal state. capture() combines that memory with the window's current flags, and apply() sets a
 * stored state on a window.
 */
#include "platform/services/window_geometry.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace ruvo::platform {
namespace {

GdkWindowState window_flags(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  // A widget that is not realized has no GdkWindow yet, which counts as no flags set.
  return gdk != nullptr ? gdk_window_get_state(gdk) : GdkWindowState(0);
}

// Tiled windows count as not normal too, since their size comes from the tiling. GTK is asked
// about maximizing as well, because the flags are 0 without a GdkWindow.
bool is_normal(GtkWindow* window) {
  return (window_flags(window) & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN |
                                  GDK_WINDOW_STATE_TILED)) == 0 &&
         !gtk_window_is_maximized(window);
}

}  // namespace

bool positions_supported(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
  // Decided by the display in use at run time, as one GTK build can support several display
  // servers.
  return GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)));
#else
  (void)window;
  return false;
#endif
}

void WindowGeometry::follow(GtkWindow* window) {
  // The handler receives a bare `this`, so this object must outlive the window's events.
  g_signal_connect(window, "configure-event", G_CALLBACK(&WindowGeometry::on_configure), this);
}

gboolean WindowGeometry::on_configure(GtkWidget* widget, GdkEvent*, gpointer self) {
  static_cast<WindowGeometry*>(self)->remember_normal(GTK_WINDOW(widget));
  // FALSE lets the event go on to GTK's other handlers.
  return FALSE;
}

void WindowGeometry::remember_normal(GtkWindow* window) {
  // Keeps the last normal geometry: if a 1100x760 window is maximized to 1920x1080, that event is
  // skipped and capture() still reports 1100x760, with maximized set.
  if (!is_normal(window)) return;
  gtk_window_get_size(window, &normal_.width, &normal_.height);
  if (positions_supported(window)) {
    int x = 0;
    int y = 0;
    gtk_window_get_position(window, &x, &y);
    normal_.x = x;
    normal_.y = y;
  }
  have_normal_ = true;
}

WindowState WindowGeometry::capture(GtkWindow* window) const {
  WindowState state = normal_;
  if (!have_normal_ || is_normal(window)) {
    // Not configured yet, or normal right now: the window itself is the truth.
    gtk_window_get_size(window, &state.width, &state.height);
    if (positions_supported(window)) {
      int x = 0;
      int y = 0;
      gtk_window_get_position(window, &x, &y);
      state.x = x;
      state.y = y;
    }
  }
  const GdkWindowState flags = window_flags(window);
  state.maximized = gtk_window_is_maximized(window);
  state.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  state.decorated = gtk_window_get_decorated(window);
  return state;
}

void WindowGeometry::apply(GtkWindow* window, const WindowState& state) {
  // Decorations and size come before the maximized and full-screen states, so that the restored
  // size is the one the window returns to when it leaves them.
  gtk_window_set_decorated(window, state.decorated);
  gtk_window_resize(window, state.width, state.height);
  if (state.x && state.y && positions_supported(window)) gtk_window_move(window, *state.x, *state.y);
  if (state.maximized) gtk_window_maximize(window);
  else gtk_window_unmaximize(window);
  if (state.fullscreen) gtk_window_fullscreen(window);
  else gtk_window_unfullscreen(window);
}

}  // namespace ruvo::platform
