/*
 * Registers three commands whose handlers ignore their arguments and host and read one field of
 * the captured configuration at each call, so nothing is copied out of it at registration.
 */
#include "platform/app_identity_commands.h"

namespace ruvo::platform {

Result<void> register_app_identity_commands(Registry& registry, const AppConfig& config) {
  RUVO_TRY(registry.add({"app:version", {}, [&config](const Args&, Host&) { return Answer::value(config.version); }}));
  RUVO_TRY(registry.add({"app:name", {}, [&config](const Args&, Host&) { return Answer::value(config.product_name); }}));
  RUVO_TRY(registry.add({"app:identifier", {}, [&config](const Args&, Host&) {
                           return Answer::value(config.identifier);
                         }}));
  return {};
}

}  // namespace ruvo::platform
