/*
 * Reads a light or dark choice out of a D-Bus value and passes it to one listener. The first Read
 * answer and each later SettingChanged signal are both decoded by color_scheme_from_variant, but
 * they treat a missing value differently: the read still reports nullopt, while the signal is
 * dropped. Both callbacks hold a raw pointer to the watch, so destruction has to cut them off. The
 * two free predicates combine the portal's answer with GTK's preference.
 */
#include "platform/services/color_scheme.h"

#include <string_view>

namespace ruvo::platform {

namespace {

// A value boxed in itself over and over is no value: give up at a depth no portal uses.
constexpr int kMaxBoxes = 3;

// Opens one variant box per call. A uint32 in two boxes is reached at `boxes` 2 and accepted;
// three boxes still pass, while a fourth exceeds kMaxBoxes and gives nullopt.
std::optional<ColorScheme> unbox(GVariant* value, int boxes) {
  if (value == nullptr || boxes > kMaxBoxes) return std::nullopt;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    const std::optional<ColorScheme> scheme = unbox(inner, boxes + 1);
    // g_variant_get_variant returned a reference of ours; `scheme` is a plain value and does not
    // depend on it.
    g_variant_unref(inner);
    return scheme;
  }
  if (!g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) return std::nullopt;
  const guint32 number = g_variant_get_uint32(value);
  // Checked before the cast, so the result is one of the enum's named values.
  if (number > 2) return std::nullopt;
  return static_cast<ColorScheme>(number);
}

}  // namespace

std::optional<ColorScheme> color_scheme_from_variant(GVariant* value) { return unbox(value, 0); }

bool prefers_dark(std::optional<ColorScheme> portal, bool gtk_prefers_dark) {
  if (portal == ColorScheme::kDark) return true;
  if (portal == ColorScheme::kLight) return false;
  return gtk_prefers_dark;
}

bool gtk_theme_is_dark(bool prefer_dark_theme, const char* theme_name) {
  if (prefer_dark_theme) return true;
  constexpr std::string_view kSuffix = "-dark";
  const std::string_view name = theme_name ? theme_name : "";
  if (name.size() < kSuffix.size()) return false;
  // The size check above keeps this offset from going below zero. "Adwaita-dark" has 12
  // characters, so the comparison starts at 7.
  return g_ascii_strncasecmp(name.data() + name.size() - kSuffix.size(), kSuffix.data(), kSuffix.size()) == 0;
}

PortalColorScheme::PortalColorScheme(GDBusConnection* bus, Listener listener)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), cancel_(g_cancellable_new()), listener_(std::move(listener)) {
  // Subscribe before reading, so a change made between the two is never missed. The bus delivers
  // only signals whose sender owns the portal's name.
  subscription_ = g_dbus_connection_signal_subscribe(bus_, kBusName, kInterface, "SettingChanged", kObjectPath,
                                                     kNamespace, G_DBUS_SIGNAL_FLAGS_NONE, &on_setting_changed, this,
                                                     nullptr);
  // Read is the call every portal version answers (ReadOne came later).
  g_dbus_connection_call(bus_, kBusName, kObjectPath, kInterface, "Read",
                         g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
                         /*timeout_msec=*/5000, cancel_, &on_read, this);
}

PortalColorScheme::~PortalColorScheme() {
  // A cancelled call still completes later through on_read, which recognises the cancellation and
  // leaves the destroyed watch alone.
  g_cancellable_cancel(cancel_);
  g_dbus_connection_signal_unsubscribe(bus_, subscription_);
  g_object_unref(cancel_);
  g_object_unref(bus_);
}

void PortalColorScheme::on_read(GObject* source, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  const bool cancelled = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error) g_error_free(error);
  // Cancelled: the watch is gone, and `self` with it.
  if (cancelled) return;
  auto* watch = static_cast<PortalColorScheme*>(self);
  if (!reply) {
    watch->listener_(std::nullopt);
    return;
  }
  GVariant* value = g_variant_get_child_value(reply, 0);
  const std::optional<ColorScheme> scheme = color_scheme_from_variant(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  watch->listener_(scheme);
}

void PortalColorScheme::on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                                           GVariant* parameters, gpointer self) {
  // g_variant_get needs a value that matches its format string, so other shapes are turned away
  // first.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const char* ns = nullptr;
  const char* key = nullptr;
  GVariant* value = nullptr;
  // "&s" borrows the strings from `parameters`, while "v" hands over a new reference that must be
  // released.
  g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
  std::optional<ColorScheme> scheme;
  const bool ours = std::string_view(ns) == kNamespace && std::string_view(key) == kKey;
  if (ours) scheme = color_scheme_from_variant(value);
  g_variant_unref(value);
  // kNoPreference counts as a value here and is reported; only another key or an unusable value is
  // skipped.
  if (scheme) static_cast<PortalColorScheme*>(self)->listener_(scheme);
}

}  // namespace ruvo::platform
