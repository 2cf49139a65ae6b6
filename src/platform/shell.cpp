#include "platform/shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "commands/core.h"
#include "lib/unique_fd.h"
#include "platform/app_identity_commands.h"
#include "platform/event_commands.h"
#include "platform/first_paint.h"
#include "platform/first_screen.h"
#include "platform/print_commands.h"
#include "platform/screenshot.h"
#include "platform/services/services.h"
#include "platform/services/xdg_dirs.h"
#include "platform/window_commands.h"
#include "pty/pty_manager.h"
#include "workspace/documents.h"
#include "workspace/versions.h"

namespace ruvo::platform {

namespace {

constexpr guint kScreenshotTimeoutS = 60;

// Web view settings chosen by measurement (bench/desktop/README.md): nothing the UI does not use
// is switched on, and the developer tools only exist in development.
GObjectPtr<WebKitSettings> make_settings(bool development) {
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), development);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
  webkit_settings_set_enable_webaudio(settings.get(), FALSE);
  webkit_settings_set_enable_webgl(settings.get(), FALSE);
  webkit_settings_set_enable_media(settings.get(), FALSE);
  webkit_settings_set_enable_page_cache(settings.get(), FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  return settings;
}

struct MemoryPressureSettingsFree {
  void operator()(WebKitMemoryPressureSettings* s) const { webkit_memory_pressure_settings_free(s); }
};
using MemoryPressureSettingsPtr = std::unique_ptr<WebKitMemoryPressureSettings, MemoryPressureSettingsFree>;

// WebKit only answers memory pressure near its limit (a third of the machine's memory), so a
// page that has loaded the code editor and the preview keeps every cache and every piece of
// start-up garbage for the whole session. Past the conservative threshold the web and network
// processes give back caches and collect garbage, polled every 30 s. Each
// poll reads the process's /proc/self/smaps on the page's thread, which costs with the number of
// mappings: 1,400 with the chapter, 29,000 after a 10 MiB paste, when a poll held the page for up
// to a second; at 2 s that froze typing in a long document every other second
// (bench/desktop/README.md, 2027-01-04b). The strict threshold stays
// out of reach of one document's session: its critical release also throws away all compiled
// JavaScript, which the page then runs interpreted and compiles again; with it at 96 MB a
// keystroke in a 30 KB document took 88 ms (median; p95 402 ms) against 59 ms (p95 93 ms), to
// save 9 MB (bench/desktop/README.md). Nothing is ever killed for its size (kill threshold 0).
constexpr guint kMemoryLimitMb = 2048;
constexpr double kConservativeMb = 64;
constexpr double kStrictMb = 1900;
constexpr double kPressurePollS = 30;

MemoryPressureSettingsPtr make_memory_pressure_settings() {
  MemoryPressureSettingsPtr settings(webkit_memory_pressure_settings_new());
  webkit_memory_pressure_settings_set_memory_limit(settings.get(), kMemoryLimitMb);
  webkit_memory_pressure_settings_set_conservative_threshold(settings.get(), kConservativeMb / kMemoryLimitMb);
  webkit_memory_pressure_settings_set_strict_threshold(settings.get(), kStrictMb / kMemoryLimitMb);
  webkit_memory_pressure_settings_set_kill_threshold(settings.get(), 0);
  webkit_memory_pressure_settings_set_poll_interval(settings.get(), kPressurePollS);
  return settings;
}

// The web-process extension (web_process/bytes_extension.cpp) lives in "web-extensions" beside
// the executable, in the build tree and in the installed folder alike. Without it the page takes
// big byte answers in pieces through the scheme, more slowly.
std::string web_extensions_dir() {
  GCharPtr self(g_file_read_link("/proc/self/exe", nullptr));
  if (!self) return {};
  GCharPtr folder(g_path_get_dirname(self.get()));
  GCharPtr dir(g_build_filename(folder.get(), "web-extensions", nullptr));
  return g_file_test(dir.get(), G_FILE_TEST_IS_DIR) ? std::string(dir.get()) : std::string();
}

// The web context of the one window. Memory-pressure settings are fixed when a context (web
// processes) or the first data manager (the network process) is made, so this runs first.
GObjectPtr<WebKitWebContext> make_web_context() {
  MemoryPressureSettingsPtr pressure = make_memory_pressure_settings();
  webkit_website_data_manager_set_memory_pressure_settings(pressure.get());
  GObjectPtr<WebKitWebContext> web(
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", pressure.get(), nullptr)));
  // One document, served from memory: nothing is worth caching.
  webkit_web_context_set_cache_model(web.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  if (const std::string extensions = web_extensions_dir(); !extensions.empty())
    webkit_web_context_set_web_extensions_directory(web.get(), extensions.c_str());
  return web;
}

// Up to `most` bytes from the start of the regular file at `path`; nothing when it is not one,
// cannot be read, or is larger than a document may be (the page's open then says why).
std::optional<std::string> read_head(const char* path, std::size_t most, std::uint64_t limit) {
  UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat info {};
  if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > limit)
    return std::nullopt;
  std::string head(std::min<std::size_t>(most, static_cast<std::size_t>(info.st_size)), '\0');
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::read(fd.get(), head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  head.resize(got);
  return head;
}

// The settings file's text: empty when there is none yet, nothing when it cannot be read whole.
std::optional<std::string> read_settings_file(const std::string& path) {
  constexpr std::size_t kMost = 4 * 1024 * 1024;
  if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) return std::string();
  return read_head(path.c_str(), kMost, kMost);
}

}  // namespace

Shell::Shell(AppConfig config, Capabilities capabilities, EmbeddedAssets assets, ShellOptions options,
             ExtraCommands extra)
    : config_(std::move(config)),
      capabilities_(std::move(capabilities)),
      assets_(std::move(assets)),
      options_(std::move(options)),
      origins_(PageOrigins::for_app(options_.dev_url)),
      extra_(std::move(extra)) {}

Shell::~Shell() {
  if (context_ && context_->window) gtk_widget_destroy(GTK_WIDGET(context_->window));
}

Result<void> Shell::run(const char* program) {
  GApplicationFlags flags = G_APPLICATION_HANDLES_OPEN;
  // A picture run must not hand its work to a running instance.
  if (options_.screenshot) flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
  app_.reset(gtk_application_new(config_.identifier.c_str(), flags));
  g_signal_connect(app_.get(), "startup", G_CALLBACK(&Shell::on_startup), this);
  g_signal_connect(app_.get(), "activate", G_CALLBACK(&Shell::on_activate), this);
  g_signal_connect(app_.get(), "open", G_CALLBACK(&Shell::on_open), this);

  // Paths become URIs here, resolved against this process's working directory, so a running
  // instance that receives them needs nothing of ours.
  std::vector<std::string> args{program};
  for (const auto& path : options_.paths) {
    GObjectPtr<GFile> file(g_file_new_for_commandline_arg(path.c_str()));
    GCharPtr uri(g_file_get_uri(file.get()));
    args.emplace_back(uri.get());
  }
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int status = g_application_run(G_APPLICATION(app_.get()), static_cast<int>(args.size()), argv.data());
  if (failure_) return *failure_;
  if (status != 0) return make_error("the application ended with status " + std::to_string(status));
  return {};
}

void Shell::fail(Error error) {
  if (!failure_) failure_ = std::move(error);
  g_application_quit(G_APPLICATION(app_.get()));
}

void Shell::on_startup(GApplication*, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  if (auto started = shell->start(); !started.ok()) shell->fail(std::move(started).take_error());
}

Result<void> Shell::start() {
  RUVO_TRY(install_core(registry_, state_));
  // The installed icon theme entry carries the application's identifier as its name.
  gtk_window_set_default_icon_name(config_.identifier.c_str());

  bridge_ = std::make_unique<Bridge>(registry_, state_, capabilities_, assets_, origins_, [this] {
    // quit_app: its answer is already on its way; end once this call has returned.
    g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer s) {
      static_cast<Shell*>(s)->quit();
      return G_SOURCE_REMOVE;
    }, this, nullptr);
  });
  context_ = std::make_unique<ShellContext>(config_, app_.get(), *bridge_);
  context_->quit = [this] { quit(); };
  context_->prepare_exit = [this] { run_shutdown_hooks(); };
  // A quit ends the terminal sessions too: no shell is left running behind a window that is gone.
  context_->shutdown.push_back([this](ShellContext&) {
    if (auto* terminals = state_.find<PtyManager>()) terminals->end_all(std::chrono::milliseconds(500));
  });
  // The versions the last saves replaced reach the disk while the page can still hear of a failure.
  context_->shutdown.push_back([this](ShellContext&) {
    if (auto* keeping = state_.find<workspace::VersionKeeping>()) keeping->keeper->finish();
  });

  if (auto services = register_platform_services(registry_, *context_); !services.ok())
    return make_error("failed to initialise the platform services: " + services.error());
  RUVO_TRY(register_window_commands(registry_, *context_));
  RUVO_TRY(register_print_commands(registry_, *context_, options_.automation));
  RUVO_TRY(register_app_identity_commands(registry_, config_));
  RUVO_TRY(register_event_commands(registry_, *bridge_));
  if (extra_) RUVO_TRY(extra_(registry_));

  web_ = make_web_context();
  WebKitWebContext* web = web_.get();
  // Text fields and text areas get WebKit's own spell checking, in the languages of the user's
  // locale (WebKit's default when none are set); the code editor turns it off for itself and
  // checks its prose through spell_check instead.
  webkit_web_context_set_spell_checking_enabled(web, TRUE);
  bridge_->attach(web);
  content_.reset(webkit_user_content_manager_new());
  Bridge::install_script(content_.get());
  settings_ = make_settings(!options_.dev_url.empty());

  if (options_.automation) {
    // WebKitWebDriver starts us with --automation; its session asks for the web view it drives,
    // and that view becomes the main window. Until then nothing may end the application.
    webkit_web_context_set_automation_allowed(web, TRUE);
    g_signal_connect(web, "automation-started", G_CALLBACK(&Shell::on_automation_started), this);
    g_application_hold(G_APPLICATION(app_.get()));
    holding_for_automation_ = true;
  }
  started_ = true;
  return {};
}

void Shell::on_activate(GApplication*, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  if (!shell->started_ || shell->failure_) return;
  if (shell->context_->window)
    gtk_window_present(shell->context_->window);
  else if (!shell->options_.automation)
    shell->open_main_window(false);
}

void Shell::on_open(GApplication*, GFile** files, gint count, gchar*, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  if (!shell->started_ || shell->failure_) return;
  // Opening at launch: the paths are queued before the UI listens, and its start drains them.
  if (!shell->context_->view && count == 1) shell->prepare_first_screen(files[0]);
  if (!shell->context_->window && !shell->options_.automation) shell->open_main_window(false);
  shell->queue_open_request(files, count);
}

void Shell::prepare_first_screen(GFile* file) {
  GCharPtr path(g_file_get_path(file));
  if (!path || !has_first_screen(path.get())) return;
  const auto settings = read_settings_file(join_path(join_path(xdg_data_home(), config_.identifier), "settings.json"));
  auto look = settings ? first_screen_look(*settings) : std::nullopt;
  if (!look) return;
  if (GdkDisplay* display = gdk_display_get_default()) {
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
      GdkRectangle area{};
      gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
      look->screen_height = std::max(look->screen_height, area.height);
    }
  }
  const auto head = read_head(path.get(), kFirstScreenBytes, workspace::kTextLimit);
  if (!head) return;
  GCharPtr name(g_path_get_basename(path.get()));
  bridge_->set_first_screen(first_screen_markup(name.get(), *head, *look));
}

void Shell::queue_open_request(GFile** files, gint count) {
  std::vector<std::string> urls;
  for (gint i = 0; i < count; ++i) {
    GCharPtr uri(g_file_get_uri(files[i]));
    urls.emplace_back(uri.get());
  }
  if (ruvo::queue_open_request(state_, *bridge_, urls) && context_->window) gtk_window_present(context_->window);
}

void Shell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  auto* shell = static_cast<Shell*>(self);
  webkit_application_info_set_name(info, shell->config_.product_name.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&Shell::on_automation_view), self);
}

WebKitWebView* Shell::on_automation_view(WebKitAutomationSession*, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  if (shell->context_->view) return shell->context_->view;
  WebKitWebView* view = shell->open_main_window(true);
  if (shell->holding_for_automation_) {
    shell->holding_for_automation_ = false;
    g_application_release(G_APPLICATION(shell->app_.get()));
  }
  return view;
}

WebKitWebView* Shell::open_main_window(bool automation) {
  const WindowConfig* config = config_.window("main");
  if (!config) return nullptr;

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_.get(),
                                            "user-content-manager", content_.get(), "settings", settings_.get(),
                                            "is-controlled-by-automation", automation, nullptr));
  GtkWidget* widget = gtk_application_window_new(app_.get());
  auto* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, config->title.c_str());
  gtk_window_set_default_size(window, config->width, config->height);
  gtk_window_set_resizable(window, config->resizable);
  gtk_window_set_deletable(window, config->closable);
  gtk_window_set_decorated(window, config->decorations);
  gtk_window_set_keep_above(window, config->always_on_top);
  if (config->maximized) gtk_window_maximize(window);
  if (config->fullscreen) gtk_window_fullscreen(window);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  g_signal_connect(view, "decide-policy", G_CALLBACK(&Shell::on_decide_policy), this);
  g_signal_connect(window, "delete-event", G_CALLBACK(&Shell::on_delete), this);
  g_signal_connect(window, "destroy", G_CALLBACK(&Shell::on_destroy), this);

  context_->window = window;
  context_->view = view;
  bridge_->set_main_view(view);
  if (options_.screenshot) {
    capture_when_drawn(view, *options_.screenshot, [this](Result<void> outcome) {
      if (!outcome.ok()) return fail(std::move(outcome).take_error());
      quit();
    });
    g_timeout_add_seconds(kScreenshotTimeoutS, [](gpointer s) {
      static_cast<Shell*>(s)->fail(make_error("timed out waiting for the UI to draw"));
      return G_SOURCE_REMOVE;
    }, this);
  }
  if (g_getenv("RUVO_REPORT_FIRST_PAINT")) report_first_paint(view);
  // Start loading while the window is still hidden: the first frame comes sooner.
  webkit_web_view_load_uri(view, options_.dev_url.empty() ? "ruvo://localhost/" : options_.dev_url.c_str());

  for (auto& hook : context_->window_created) hook(*context_);
  for (auto& hook : context_->setup) {
    if (auto outcome = hook(*context_); !outcome.ok()) {
      fail(make_error("error encountered during setup hook: " + outcome.error()));
      return view;
    }
  }
  // Created hidden; shown only now, in its restored geometry, so it never jumps.
  gtk_widget_show(widget);
  if (config->focus) gtk_window_present(window);
  return view;
}

gboolean Shell::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* shell = static_cast<Shell*>(self);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view target = uri ? uri : "";
  // The application never opens a second window; its own pages load in place.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && shell->origins_.is_own(target)) return FALSE;
  const ForeignNavigation foreign = classify_foreign(target);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && foreign == ForeignNavigation::Allow) return FALSE;
  if (foreign == ForeignNavigation::OpenInBrowser && webkit_navigation_action_is_user_gesture(action)) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    gtk_show_uri_on_window(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr, uri, GDK_CURRENT_TIME, nullptr);
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean Shell::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  // With a close listener the page decides: it answers with window:destroy, or keeps the window.
  if (shell->bridge_->listener_count(kCloseRequestedEvent) > 0) {
    shell->bridge_->emit(kCloseRequestedEvent, nullptr);
    return TRUE;
  }
  shell->run_shutdown_hooks();
  return FALSE;
}

void Shell::on_destroy(GtkWidget*, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  shell->context_->window = nullptr;
  shell->context_->view = nullptr;
  shell->bridge_->set_main_view(nullptr);
}

void Shell::run_shutdown_hooks() {
  if (shut_down_ || !context_) return;
  shut_down_ = true;
  for (auto& hook : context_->shutdown) hook(*context_);
}

void Shell::quit() {
  run_shutdown_hooks();
  g_application_quit(G_APPLICATION(app_.get()));
}

}  // namespace ruvo::platform
