/*
 * Works out the per-user data and configuration folders from the environment and joins paths for
 * the other services.
 */
#include "platform/services/xdg_dirs.h"

#include <cstdlib>

namespace ruvo::platform {
namespace {

std::string home() {
  const char* value = std::getenv("HOME");
  // An unset or empty HOME gives the root folder, so the configuration folder becomes "/.config".
  return value != nullptr && *value != '\0' ? value : "/";
}

std::string base_dir(const char* variable, std::string_view fallback_under_home) {
  const char* value = std::getenv(variable);
  // Only an absolute value counts: XDG_DATA_HOME set to "data" is passed over for the folder under
  // home.
  if (value != nullptr && value[0] == '/') return value;
  return join_path(home(), fallback_under_home);
}

}  // namespace

std::string join_path(std::string_view base, std::string_view name) {
  std::string out(base);
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string xdg_data_home() { return base_dir("XDG_DATA_HOME", ".local/share"); }
std::string xdg_config_home() { return base_dir("XDG_CONFIG_HOME", ".config"); }

}  // namespace ruvo::platform
