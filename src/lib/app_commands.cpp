/*
 * Builds the answers for the commands that need no workspace and adds their rows to the registry.
 * Arguments arrive already decoded, and a refused name ends registration at once, leaving the rows
 * added before it in place.
 */
#include "lib/app_commands.h"

namespace ruvo {

void to_json(Json& out, const AppInfo& info) {
  out = Json{{"name", info.name}, {"version", info.version}, {"os", info.os}, {"arch", info.arch}};
}

AppInfo app_info() {
  return AppInfo{RUVO_PACKAGE_NAME, RUVO_VERSION, RUVO_TARGET_OS, RUVO_TARGET_ARCH};
}

std::string greet(std::string_view name) {
  return "Hello, " + std::string(name) + "! Ruvo's native core is listening.";
}

Result<void> register_app_commands(Registry& registry) {
  RUVO_TRY(registry.add({"greet", {{"name", ArgType::String}},
                         [](const Args& a, Host&) { return Answer::value(greet(a.str("name"))); }}));
  // Answer::value takes a Json, so the AppInfo is converted on the way in by to_json above.
  RUVO_TRY(registry.add({"app_info", {}, [](const Args&, Host&) { return Answer::value(app_info()); }}));
  // The host ends the process once this answer is out.
  RUVO_TRY(registry.add({"quit_app", {}, [](const Args&, Host& host) {
                           host.request_quit();
                           return Answer::null();
                         }}));
  return {};
}

}  // namespace ruvo
