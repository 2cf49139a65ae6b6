/*
 * Registers two command rows that hand their arguments to the managed WatchManager: one starts a
 * watch and answers with its id, the other ends the watch that id names.
 */
#include "watcher/watch_commands.h"

#include "watcher/watch_manager.h"

namespace ruvo {

Result<void> register_watch_commands(Registry& registry) {
  RUVO_TRY(registry.add({"watch_start",
                         {{"path", ArgType::String}, {"recursive", ArgType::Bool, true}, {"onEvent", ArgType::Channel}},
                         with_state<WatchManager>([](WatchManager& m, const Args& a) {
                           // An omitted recursive flag counts as true.
                           return m.start(a.str("path"), a.opt_bool("recursive").value_or(true), a.channel("onEvent"));
                         }),
                         // A recursive start walks the whole folder outside the manager's lock.
                         Affinity::AnyThread}));
  // Reached only once watch_start is in; a failure here does not take that row back.
  RUVO_TRY(registry.add({"watch_stop", {{"id", ArgType::U32}}, with_state<WatchManager>([](WatchManager& m, const Args& a) {
                           return m.stop(a.u32("id"));
                         })}));
  return {};
}

}  // namespace ruvo
