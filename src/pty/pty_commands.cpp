#include "pty/pty_commands.h"

#include "pty/pty_manager.h"

namespace ruvo {

namespace {

// Runs `body` with the process's PtyManager; hosts register it at start-up.
template <class Body>
Answer with_manager(Host& host, Body body) {
  PtyManager* manager = host.state.find<PtyManager>();
  if (manager == nullptr) return Answer::error("terminal sessions are not available");
  return Answer::from(body(*manager));
}

}  // namespace

void register_pty_commands(Registry& registry) {
  (void)registry.add({"pty_create",
                      {{"cols", ArgType::U16},
                       {"rows", ArgType::U16},
                       {"cwd", ArgType::String, true},
                       {"shell", ArgType::String, true},
                       {"onEvent", ArgType::Channel}},
                      [](const Args& a, Host& host) {
                        return with_manager(host, [&](PtyManager& m) {
                          return m.create({a.u16("cols"), a.u16("rows"), a.opt_str("cwd"), a.opt_str("shell")},
                                          a.channel("onEvent"));
                        });
                      }});
  (void)registry.add({"pty_write", {{"id", ArgType::U32}, {"data", ArgType::String}}, [](const Args& a, Host& host) {
                        return with_manager(host, [&](PtyManager& m) { return m.write(a.u32("id"), a.str("data")); });
                      }});
  (void)registry.add({"pty_resize",
                      {{"id", ArgType::U32}, {"cols", ArgType::U16}, {"rows", ArgType::U16}},
                      [](const Args& a, Host& host) {
                        return with_manager(host, [&](PtyManager& m) {
                          return m.resize(a.u32("id"), a.u16("cols"), a.u16("rows"));
                        });
                      }});
  (void)registry.add({"pty_kill", {{"id", ArgType::U32}}, [](const Args& a, Host& host) {
                        return with_manager(host, [&](PtyManager& m) { return m.kill(a.u32("id")); });
                      }});
  (void)registry.add({"pty_list", {}, [](const Args&, Host& host) {
                        return with_manager(host, [](PtyManager& m) { return Result<std::vector<PtySessionInfo>>(m.list()); });
                      }});
}

}  // namespace ruvo
