#pragma once
// The desktop's light or dark preference as the freedesktop settings portal publishes it: the key
// "color-scheme" of the namespace "org.freedesktop.appearance" on org.freedesktop.portal.Settings.
//
// GNOME, KDE and most other desktops run the portal, and their own settings write to it, so this is
// where a switch made in the desktop's settings shows up first. Where no portal answers, the window
// shell falls back to GTK's own preference (see prefers_dark).

#include <functional>
#include <optional>

#include <gio/gio.h>

namespace ruvo::platform {

// The portal's three values.
enum class ColorScheme { kNoPreference = 0, kDark = 1, kLight = 2 };

// A uint32 of 0-2, unboxed from any number of variants (the portal's Read boxes it twice, its
// SettingChanged once). Any other type or number is no value.
std::optional<ColorScheme> color_scheme_from_variant(GVariant* value);

// Dark or light for the page: the portal's choice when it made one, else GTK's preference (a
// portal that is absent, has not answered yet, or has no preference).
bool prefers_dark(std::optional<ColorScheme> portal, bool gtk_prefers_dark);

// GTK's preference: the application asks for the dark variant, or the theme's name ends in "-dark"
// ("Adwaita-dark"), whatever its case.
bool gtk_theme_is_dark(bool prefer_dark_theme, const char* theme_name);

// Reads the portal's color-scheme once and follows its SettingChanged signal on one D-Bus
// connection. The listener runs on the main context that was the thread's default when the watch
// was made: first with the read's answer (nullopt when no portal answered, or it does not know the
// key), then with every change the portal itself announces. Signals from any other sender, and
// changes of other keys, are ignored.
class PortalColorScheme {
 public:
  using Listener = std::function<void(std::optional<ColorScheme>)>;

  PortalColorScheme(GDBusConnection* bus, Listener listener);
  PortalColorScheme(const PortalColorScheme&) = delete;
  PortalColorScheme& operator=(const PortalColorScheme&) = delete;
  // Cancels a read still on its way and unsubscribes: the listener is never called afterwards.
  ~PortalColorScheme();

  static constexpr const char* kBusName = "org.freedesktop.portal.Desktop";
  static constexpr const char* kObjectPath = "/org/freedesktop/portal/desktop";
  static constexpr const char* kInterface = "org.freedesktop.portal.Settings";
  static constexpr const char* kNamespace = "org.freedesktop.appearance";
  static constexpr const char* kKey = "color-scheme";

 private:
  static void on_read(GObject* source, GAsyncResult* result, gpointer self);
  static void on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                                 GVariant* parameters, gpointer self);

  GDBusConnection* bus_;  // a reference of our own
  GCancellable* cancel_;
  Listener listener_;
  guint subscription_ = 0;
};

}  // namespace ruvo::platform
