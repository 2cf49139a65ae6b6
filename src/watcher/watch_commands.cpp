#include "watcher/watch_commands.h"

#include "watcher/watch_manager.h"

namespace ruvo {

void register_watch_commands(Registry& registry) {
  (void)registry.add({"watch_start",
                      {{"path", ArgType::String}, {"recursive", ArgType::Bool, true}, {"onEvent", ArgType::Channel}},
                      [](const Args& a, Host& host) {
                        WatchManager* manager = host.state.find<WatchManager>();
                        if (manager == nullptr) return Answer::error("folder watches are not available");
                        return Answer::from(
                            manager->start(a.str("path"), a.opt_bool("recursive").value_or(true), a.channel("onEvent")));
                      }});
  (void)registry.add({"watch_stop", {{"id", ArgType::U32}}, [](const Args& a, Host& host) {
                        WatchManager* manager = host.state.find<WatchManager>();
                        if (manager == nullptr) return Answer::error("folder watches are not available");
                        return Answer::from(manager->stop(a.u32("id")));
                      }});
}

}  // namespace ruvo
