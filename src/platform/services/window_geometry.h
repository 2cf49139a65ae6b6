#pragma once
// Reads a GtkWindow's geometry for saving and applies saved geometry to it. The normal size and
// position are followed through configure events, so a window closed while maximized or full
// screen still saves the size it un-maximizes to.

#include <gtk/gtk.h>

#include "platform/services/window_state_file.h"

namespace ruvo::platform {

class WindowGeometry {
 public:
  WindowGeometry() = default;
  WindowGeometry(const WindowGeometry&) = delete;
  WindowGeometry& operator=(const WindowGeometry&) = delete;

  // Starts following `window`; call once, while it is still hidden.
  void follow(GtkWindow* window);
  WindowState capture(GtkWindow* window) const;
  // Before the window is shown this places it without a visible jump; on a shown window it moves it.
  static void apply(GtkWindow* window, const WindowState& state);

 private:
  static gboolean on_configure(GtkWidget* widget, GdkEvent* event, gpointer self);
  void remember_normal(GtkWindow* window);

  WindowState normal_;
  bool have_normal_ = false;
};

// Whether the display server lets a program read and set window positions (X11: yes, Wayland: no).
bool positions_supported(GtkWindow* window);

}  // namespace ruvo::platform
