// appearance:color_scheme, and the "ruvo://color-scheme" event whenever the desktop switches
// between light and dark. The page follows them while its theme setting is "system".
//
// The settings portal speaks first; GTK's own preference (its dark-variant setting and the theme's
// name) stands in while the portal is absent, has not answered, or has no preference.
#include <gtk/gtk.h>

#include <memory>
#include <optional>

#include "platform/gobject_ptr.h"
#include "platform/services/color_scheme.h"
#include "platform/services/service_rows.h"

namespace ruvo::platform {
namespace {

constexpr const char* kColorSchemeEvent = "ruvo://color-scheme";

class SystemAppearance {
 public:
  explicit SystemAppearance(ShellContext& shell) : shell_(shell) {}
  SystemAppearance(const SystemAppearance&) = delete;
  SystemAppearance& operator=(const SystemAppearance&) = delete;
  ~SystemAppearance() {
    if (gtk_settings_) g_signal_handlers_disconnect_by_data(gtk_settings_.get(), this);
  }

  // Starts following both sources. Without a display there is no GTK preference; without a session
  // bus there is no portal.
  void start() {
    if (GtkSettings* settings = gtk_settings_get_default()) {
      gtk_settings_ = ref_object(settings);
      gtk_dark_ = read_gtk();
      for (const char* signal : {"notify::gtk-application-prefer-dark-theme", "notify::gtk-theme-name"})
        g_signal_connect_swapped(settings, signal, G_CALLBACK(&SystemAppearance::on_gtk_changed), this);
    }
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(shell_.app))) {
      portal_watch_ = std::make_unique<PortalColorScheme>(
          bus, [this](std::optional<ColorScheme> scheme) { update([&] { portal_ = scheme; }); });
    }
  }

  const char* current() const { return prefers_dark(portal_, gtk_dark_) ? "dark" : "light"; }

 private:
  bool read_gtk() const {
    gboolean prefer_dark = FALSE;
    gchar* theme = nullptr;
    g_object_get(gtk_settings_.get(), "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme,
                 nullptr);
    GCharPtr owned(theme);
    return gtk_theme_is_dark(prefer_dark, theme);
  }

  static void on_gtk_changed(SystemAppearance* self) {
    self->update([self] { self->gtk_dark_ = self->read_gtk(); });
  }

  // Applies `change` and tells the page when the outcome differs.
  template <class Change>
  void update(Change change) {
    const std::string before = current();
    change();
    if (before != current()) (void)shell_.events.emit(kColorSchemeEvent, Json(current()));
  }

  ShellContext& shell_;
  GObjectPtr<GtkSettings> gtk_settings_;
  bool gtk_dark_ = false;
  std::optional<ColorScheme> portal_;
  std::unique_ptr<PortalColorScheme> portal_watch_;
};

}  // namespace

Result<void> register_appearance_service(Registry& registry, ShellContext& shell) {
  auto appearance = std::make_shared<SystemAppearance>(shell);
  appearance->start();
  return add_rows(registry, {
      {"appearance:color_scheme", {}, [appearance](const Args&, Host&) {
         return Answer::value(Json(appearance->current()));
       }},
  });
}

}  // namespace ruvo::platform
