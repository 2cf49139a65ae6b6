#pragma once
// The desktop application: one GtkApplication (single instance, handles open requests), the
// window "main" with its web view, and start-up in this order:
//
//   1. the native core (commands/core.h): PtyManager, WatchManager, RuvoState and the core rows
//   2. platform services, then the shell's own window, app and event rows and the program's extra
//      rows (the updater's in `ruvo`); any name registered twice stops start-up
//   3. the window "main", hidden, loading the UI; services restore its saved geometry
//   4. the setup step (launch-at-login registration); an error stops start-up
//   5. show and focus, then the event loop
//
// Open requests (files at launch, or sent by a second `ruvo FILE`) become paths queued in
// RuvoState, then the event "ruvo://open-request".

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "lib/managed_state.h"
#include "lib/registry.h"
#include "platform/app_config.h"
#include "platform/bridge.h"
#include "platform/capabilities.h"
#include "platform/embedded_assets.h"
#include "platform/gobject_ptr.h"
#include "platform/options.h"
#include "platform/page_origin.h"
#include "platform/shell_context.h"

namespace ruvo::platform {

// Rows a program adds to the command table besides the core's and the platform's.
using ExtraCommands = std::function<Result<void>(Registry&)>;

class Shell {
 public:
  Shell(AppConfig config, Capabilities capabilities, EmbeddedAssets assets, ShellOptions options,
        ExtraCommands extra = {});
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Runs until the last window is gone or quit is requested. `program` is argv[0].
  Result<void> run(const char* program);
  // True once this process started as the application's primary instance; false when its launch
  // went to the instance already running.
  bool served() const { return started_; }

 private:
  static void on_startup(GApplication* app, gpointer self);
  static void on_activate(GApplication* app, gpointer self);
  static void on_open(GApplication* app, GFile** files, gint count, gchar* hint, gpointer self);
  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_automation_view(WebKitAutomationSession* session, gpointer self);
  static gboolean on_delete(GtkWidget* window, GdkEvent* event, gpointer self);
  static void on_destroy(GtkWidget* window, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);

  Result<void> start();
  WebKitWebView* open_main_window(bool automation);
  void queue_open_request(GFile** files, gint count);
  // The first screen of the one document opened at launch, for the first page (first_screen.h).
  void prepare_first_screen(GFile* file);
  void fail(Error error);
  void run_shutdown_hooks();
  void quit();

  AppConfig config_;
  Capabilities capabilities_;
  EmbeddedAssets assets_;
  ShellOptions options_;
  PageOrigins origins_;
  ExtraCommands extra_;

  ManagedState state_;
  Registry registry_;
  GObjectPtr<GtkApplication> app_;
  std::unique_ptr<Bridge> bridge_;
  std::unique_ptr<ShellContext> context_;
  // Declared before the content manager and settings, so it is released after them.
  GObjectPtr<WebKitWebContext> web_;
  GObjectPtr<WebKitUserContentManager> content_;
  GObjectPtr<WebKitSettings> settings_;

  bool started_ = false;
  bool shut_down_ = false;
  bool holding_for_automation_ = false;
  std::optional<Error> failure_;
};

}  // namespace ruvo::platform
