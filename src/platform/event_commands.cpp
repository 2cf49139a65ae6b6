/*
 * Connects three page-callable commands to the bridge: two adjust its listener bookkeeping and one
 * sends an event back through it. The handlers hold the bridge by reference and answer null.
 */
#include "platform/event_commands.h"

namespace ruvo::platform {

Result<void> register_event_commands(Registry& registry, Bridge& bridge) {
  RUVO_TRY(registry.add({"event:listen", {{"event", ArgType::String}}, [&bridge](const Args& a, Host&) {
                           // Registrations are counted per name, so listening twice to one event
                           // counts 2.
                           bridge.add_listener(a.str("event"));
                           return Answer::null();
                         }}));
  RUVO_TRY(registry.add({"event:unlisten", {{"event", ArgType::String}}, [&bridge](const Args& a, Host&) {
                           bridge.remove_listener(a.str("event"));
                           return Answer::null();
                         }}));
  // The page's own emits reach its own listeners, like the shell's.
  RUVO_TRY(registry.add({"event:emit", {{"event", ArgType::String}, {"payload", ArgType::Any, true}},
                         [&bridge](const Args& a, Host&) {
                           // The payload is optional: when the page leaves it out, listeners
                           // receive JSON null.
                           const Json* payload = a.opt_json("payload");
                           bridge.emit(a.str("event"), payload ? *payload : Json(nullptr));
                           return Answer::null();
                         }}));
  return {};
}

}  // namespace ruvo::platform
