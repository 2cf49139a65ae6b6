/*
 * Exposes terminal sessions to the page as registry rows that unpack named arguments and pass them
 * to the managed PtyManager. The id answered by pty_create is what the write, resize, ack and kill
 * rows take, until the session ends or is killed.
 */
#include "pty/pty_commands.h"

#include "pty/pty_manager.h"

namespace ruvo {

Result<void> register_pty_commands(Registry& registry) {
  RUVO_TRY(registry.add({"pty_create",
                         {{"cols", ArgType::U16},
                          {"rows", ArgType::U16},
                          {"cwd", ArgType::String, true},
                          {"shell", ArgType::String, true},
                          {"flowControl", ArgType::Bool, true},
                          {"integration", ArgType::Bool, true},
                          {"onEvent", ArgType::Channel}},
                         with_state<PtyManager>([](PtyManager& m, const Args& a) {
                           // The options are filled by position, so this order must match the
                           // struct's fields. Leaving out either flag means false.
                           return m.create({a.u16("cols"), a.u16("rows"), a.opt_str("cwd"), a.opt_str("shell"),
                                            a.opt_bool("flowControl").value_or(false),
                                            a.opt_bool("integration").value_or(false)},
                                           a.channel("onEvent"));
                         })}));
  RUVO_TRY(registry.add({"pty_ack", {{"id", ArgType::U32}, {"count", ArgType::U32}},
                         with_state<PtyManager>([](PtyManager& m, const Args& a) {
                           // The count is in data messages, not bytes: the reader adds one per
                           // message sent, and this adds to the drawn total and wakes it. Without
                           // flow control it does nothing.
                           return m.ack(a.u32("id"), a.u32("count"));
                         })}));
  RUVO_TRY(registry.add({"pty_write", {{"id", ArgType::U32}, {"data", ArgType::String}},
                         with_state<PtyManager>([](PtyManager& m, const Args& a) {
                           // Success means the bytes were written or queued, not that the shell
                           // has read them.
                           return m.write(a.u32("id"), a.str("data"));
                         })}));
  RUVO_TRY(registry.add({"pty_resize", {{"id", ArgType::U32}, {"cols", ArgType::U16}, {"rows", ArgType::U16}},
                         with_state<PtyManager>([](PtyManager& m, const Args& a) {
                           // A zero size is raised to 1.
                           return m.resize(a.u32("id"), a.u16("cols"), a.u16("rows"));
                         })}));
  RUVO_TRY(registry.add({"pty_kill", {{"id", ArgType::U32}}, with_state<PtyManager>([](PtyManager& m, const Args& a) {
                           // The session leaves the table even if the hang-up signal fails, so a
                           // repeated kill answers "session not found".
                           return m.kill(a.u32("id"));
                         })}));
  RUVO_TRY(registry.add({"pty_list", {}, with_state<PtyManager>([](PtyManager& m, const Args&) {
                           return Answer::value(m.list());
                         })}));
  return {};
}

}  // namespace ruvo
