/*
 * Flattens the capability file into two sets, window labels and "service:op" names, which allows()
 * then looks up for each call. The sets are independent, so every listed window may call every
 * listed command. The first malformed entry ends parsing with an error, and no partial permissions
 * are returned.
 */
#include "platform/capabilities.h"

#include "lib/channel.h"

namespace ruvo::platform {

Result<Capabilities> Capabilities::parse(std::string_view json_text) {
  // With exceptions off, a syntax error gives a discarded value, which is not an object, so the
  // next check reports it.
  Json root = Json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (!root.is_object()) return make_error("capability file is not a JSON object");
  auto windows = root.find("windows");
  auto permissions = root.find("permissions");
  if (windows == root.end() || !windows->is_array() || permissions == root.end() ||
      !permissions->is_object())
    return make_error("capability file needs \"windows\" (array) and \"permissions\" (object)");
  Capabilities out;
  for (const auto& label : *windows) {
    if (!label.is_string()) return make_error("capability file: window labels must be strings");
    out.windows_.insert(label.get<std::string>());
  }
  for (const auto& [service, ops] : permissions->items()) {
    if (!ops.is_array()) return make_error("capability file: operations of " + service + " must be an array");
    for (const auto& op : ops) {
      if (!op.is_string()) return make_error("capability file: operations of " + service + " must be strings");
      // {"a": ["x", "y"]} becomes "a:x" and "a:y"; duplicates collapse in the set.
      out.commands_.insert(service + ":" + op.get<std::string>());
    }
  }
  return out;
}

bool Capabilities::allows(std::string_view window_label, std::string_view command) const {
  if (!is_platform_command(command)) return true;
  return windows_.contains(window_label) && commands_.contains(command);
}

std::string not_allowed(std::string_view command) { return std::string(command) + " not allowed"; }

}  // namespace ruvo::platform
