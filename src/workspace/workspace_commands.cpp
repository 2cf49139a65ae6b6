#include "workspace/workspace_commands.h"

#include "workspace/ruvo_state.h"

namespace ruvo {
namespace {

using workspace::RuvoState;

// Runs `fn(state, args)` with the managed RuvoState and turns its Result into the answer.
template <class F>
Handler with_state(F fn) {
  return [fn](const Args& args, Host& host) -> Answer {
    auto* state = host.state.find<RuvoState>();
    if (!state) return Answer::error("RuvoState is not managed");
    return Answer::from(fn(*state, args));
  };
}

void add(Registry& registry, Command command) {
  auto added = registry.add(std::move(command));
  (void)added;  // a duplicate name is a programming error caught by the registry's own tests
}

}  // namespace

void register_workspace_commands(Registry& registry) {
  add(registry, {"take_pending_open_paths", {}, with_state([](RuvoState& s, const Args&) {
                   return s.take_pending_open_paths();
                 })});
  add(registry, {"quit_app", {}, [](const Args&, Host& host) {
                   host.request_quit();
                   return Answer::null();
                 }});
}

}  // namespace ruvo
