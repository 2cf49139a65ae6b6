#pragma once
// What a platform service gets from the window shell, and the hooks through which it takes part
// in start-up and shutdown.
//
// A service registers its "<service>:<op>" rows in the command registry handed to
// register_platform_services (see services/services.h). The bridge runs every row on the GTK main
// thread, one call at a time, after the capability check. A handler may run a nested
// main loop (a modal dialog): calls that arrive meanwhile wait until it returns.
//
// Lifetime: the ShellContext outlives every window and every hook call. `window` and `view` are
// null while services register; the shell sets them when "main" is created (before the
// window_created hooks run) and clears them when the window is destroyed, so a handler must
// check them.

#include <functional>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "lib/channel.h"
#include "lib/result.h"
#include "platform/app_config.h"

namespace ruvo::platform {

struct ShellContext {
  ShellContext(const AppConfig& app_config, GtkApplication* application, EventSink& event_sink)
      : config(app_config), app(application), events(event_sink) {}

  const AppConfig& config;
  GtkApplication* app = nullptr;
  GtkWindow* window = nullptr;   // the window labelled "main"
  WebKitWebView* view = nullptr;  // its web view
  EventSink& events;             // named events to the page, from any thread

  // "main" exists, hidden, with its configured size: restore saved geometry here, so the window
  // is shown in place and never jumps.
  std::vector<std::function<void(ShellContext&)>> window_created;
  // The setup step, in registration order, before the window is shown (launch-at-login
  // registration). An error stops start-up with "error encountered during setup hook: <text>".
  std::vector<std::function<Result<void>(ShellContext&)>> setup;
  // Run once, while the window still exists, before the process ends for any reason (window
  // closed, quit_app, process:restart): flush pending settings, save the window state.
  std::vector<std::function<void(ShellContext&)>> shutdown;

  // Runs the shutdown hooks (once) and ends the event loop. Set by the shell.
  std::function<void()> quit;
  // Runs the shutdown hooks (once); for process:restart before it replaces the process.
  std::function<void()> prepare_exit;
};

}  // namespace ruvo::platform
