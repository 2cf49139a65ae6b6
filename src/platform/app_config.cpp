/*
 * Turns the configuration text into an AppConfig. Values are laid over the structs' defaults by
 * one helper, read, whose type errors surface as exceptions and are turned into an error Result by
 * parse_app_config.
 */
#include "platform/app_config.h"

#include "lib/channel.h"

namespace ruvo::platform {

namespace {

// An absent or null member leaves `out` as it was, which is how defaults survive. A member of the
// wrong type throws from get.
template <class T>
void read(const Json& object, const char* key, T& out) {
  auto it = object.find(key);
  if (it != object.end() && !it->is_null()) out = it->get<T>();
}

WindowConfig parse_window(const Json& w) {
  WindowConfig out;
  read(w, "label", out.label);
  read(w, "title", out.title);
  read(w, "width", out.width);
  read(w, "height", out.height);
  read(w, "resizable", out.resizable);
  read(w, "maximizable", out.maximizable);
  read(w, "minimizable", out.minimizable);
  read(w, "closable", out.closable);
  read(w, "visible", out.visible);
  read(w, "focus", out.focus);
  read(w, "fullscreen", out.fullscreen);
  read(w, "maximized", out.maximized);
  read(w, "decorations", out.decorations);
  read(w, "alwaysOnTop", out.always_on_top);
  return out;
}

}  // namespace

const WindowConfig* AppConfig::window(std::string_view label) const {
  for (const auto& w : windows)
    if (w.label == label) return &w;
  return nullptr;
}

Result<AppConfig> parse_app_config(std::string_view json_text) {
  // Without exceptions, malformed text yields a discarded value, which is not an object, so the
  // next line covers bad syntax too.
  Json root = Json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (!root.is_object()) return make_error("app.config.json is not a JSON object");
  AppConfig config;
  try {
    read(root, "productName", config.product_name);
    read(root, "version", config.version);
    read(root, "identifier", config.identifier);
    // If "build" is not an object, find inside read matches nothing and the default stays.
    if (auto build = root.find("build"); build != root.end()) read(*build, "devUrl", config.dev_url);
    if (auto app = root.find("app"); app != root.end())
      if (auto windows = app->find("windows"); windows != app->end())
        for (const auto& w : *windows) config.windows.push_back(parse_window(w));
    if (auto bundle = root.find("bundle"); bundle != root.end()) read(*bundle, "icon", config.icons);
    if (auto updater = root.find("updater"); updater != root.end()) {
      read(*updater, "endpoints", config.updater.endpoints);
      read(*updater, "pubkey", config.updater.pubkey);
    }
  } catch (const Json::exception& e) {
    return make_error(std::string("app.config.json: ") + e.what());
  }
  // The default is empty, so an absent, null or empty identifier all end here.
  if (config.identifier.empty()) return make_error("app.config.json: identifier is missing");
  return config;
}

}  // namespace ruvo::platform
