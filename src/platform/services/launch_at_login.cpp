/*
 * Writes, removes and inspects one desktop entry through GLib's key file API. The file itself is
 * the only record of the setting: enable builds it anew, disable deletes it, and is_enabled reads
 * it each time, so changes made by the desktop are seen.
 */
#include "platform/services/launch_at_login.h"

#include <glib.h>

#include <memory>

#include "platform/services/atomic_file.h"

namespace ruvo::platform {
namespace {

struct KeyFileFree {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
struct GFree {
  void operator()(void* p) const { g_free(p); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileFree>;

constexpr const char* kGroup = G_KEY_FILE_DESKTOP_GROUP;

// True only when the key is present and reads as the boolean `value`.
bool flag_is(GKeyFile* file, const char* key, bool value) {
  // A missing or malformed key also reads as FALSE, and only the error tells it apart. Without
  // this check, an entry lacking GNOME's key would count as switched off.
  GError* error = nullptr;
  gboolean read = g_key_file_get_boolean(file, kGroup, key, &error);
  if (error != nullptr) {
    g_error_free(error);
    return false;
  }
  return static_cast<bool>(read) == value;
}

}  // namespace

std::string quote_exec_argument(std::string_view argument) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string escaped;
  for (char c : argument) {
    if (c == '%') {
      escaped += "%%";
      continue;
    }
    if (c == '"' || c == '`' || c == '$' || c == '\\') escaped += '\\';
    escaped += c;
  }
  // The test looks at the raw argument. "100%" has no reserved character and becomes 100%% without
  // quotes, while "/opt/my app" is quoted for its space. An empty argument becomes "" so that it
  // still counts as an argument.
  if (argument.find_first_of(kReserved) == std::string_view::npos && !argument.empty()) return escaped;
  return "\"" + escaped + "\"";
}

Result<void> LaunchAtLogin::enable() const {
  KeyFile file(g_key_file_new());
  g_key_file_set_string(file.get(), kGroup, "Type", "Application");
  g_key_file_set_string(file.get(), kGroup, "Version", "1.0");
  g_key_file_set_string(file.get(), kGroup, "Name", name_.c_str());
  // The key file escapes backslashes once more, so the \$ made by quoting is stored as \\$.
  g_key_file_set_string(file.get(), kGroup, "Exec", quote_exec_argument(executable_).c_str());
  g_key_file_set_boolean(file.get(), kGroup, "Terminal", FALSE);
  g_key_file_set_boolean(file.get(), kGroup, "X-GNOME-Autostart-enabled", TRUE);
  gsize length = 0;
  std::unique_ptr<char, GFree> text(g_key_file_to_data(file.get(), &length, nullptr));
  return write_file_atomically(entry_path_, std::string_view(text.get(), length));
}

Result<void> LaunchAtLogin::disable() const { return remove_file_if_exists(entry_path_); }

bool LaunchAtLogin::is_enabled() const {
  KeyFile file(g_key_file_new());
  if (!g_key_file_load_from_file(file.get(), entry_path_.c_str(), G_KEY_FILE_NONE, nullptr)) return false;
  if (!g_key_file_has_key(file.get(), kGroup, "Exec", nullptr)) return false;
  // Both flags are optional, and an entry with neither counts as on.
  return !flag_is(file.get(), "Hidden", true) && !flag_is(file.get(), "X-GNOME-Autostart-enabled", false);
}

}  // namespace ruvo::platform
