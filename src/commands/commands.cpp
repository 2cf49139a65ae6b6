/*
 * Fills a registry with the app, workspace, terminal, browsing and watch rows; unlike install_core
 * it manages no state and adds no spelling rows.
 */
#include "commands/commands.h"

#include "browse/browse_commands.h"
#include "lib/app_commands.h"
#include "pty/pty_commands.h"
#include "watcher/watch_commands.h"
#include "workspace/workspace_commands.h"

namespace ruvo {

void register_all_commands(Registry& registry) {
  register_app_commands(registry);
  register_workspace_commands(registry);
  register_pty_commands(registry);
  register_browse_commands(registry);
  register_watch_commands(registry);
}

}  // namespace ruvo
