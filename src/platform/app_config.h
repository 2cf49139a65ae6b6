#pragma once
// The build-time configuration (app.config.json beside src/, embedded when the executable is
// built): identity, the window table, where the UI comes from in development, the updater feed
// and the bundle icons. No GTK here: the updater reads its feed and key from this too.

#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace ruvo::platform {

struct WindowConfig {
  std::string label = "main";
  std::string title;
  int width = 800;
  int height = 600;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool focus = true;
  bool fullscreen = false;
  bool maximized = false;
  bool decorations = true;
  bool always_on_top = false;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;  // minisign public key file, Base64 of the whole text
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;  // reverse-domain id: settings folder, autostart entry, D-Bus name
  std::string dev_url;     // what development mode loads instead of the embedded UI
  std::vector<WindowConfig> windows;
  UpdaterConfig updater;
  std::vector<std::string> icons;

  const WindowConfig* window(std::string_view label) const;
};

// Parses the text of app.config.json; missing optional members keep the defaults above.
Result<AppConfig> parse_app_config(std::string_view json_text);

// The configuration and capability file embedded in this executable, as text.
std::string_view embedded_app_config();
std::string_view embedded_capabilities();

}  // namespace ruvo::platform
