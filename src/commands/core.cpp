/*
 * Assembles the core in one function: first the long-lived state objects go into the managed
 * state, then each command group adds its rows to the registry. Rows look their state up when they
 * run, as history:keep does with RuvoState, so the state has to be managed by the same host that
 * answers the rows.
 */
#include "commands/core.h"

#include <memory>

#include "browse/browse_commands.h"
#include "history/history_commands.h"
#include "history/local_history.h"
#include "lib/app_commands.h"
#include "pty/pty_commands.h"
#include "pty/pty_manager.h"
#include "search/folder_search.h"
#include "search/search_commands.h"
#include "spell/spell_commands.h"
#include "spell/spell_service.h"
#include "watcher/watch_commands.h"
#include "watcher/watch_manager.h"
#include "workspace/ruvo_state.h"
#include "workspace/workspace_commands.h"

namespace ruvo {

Result<void> install_core(Registry& registry, ManagedState& state) {
  RUVO_TRY(state.manage(std::make_unique<PtyManager>(), "PtyManager"));
  RUVO_TRY(state.manage(std::make_unique<WatchManager>(), "WatchManager"));
  RUVO_TRY(state.manage(std::make_unique<workspace::RuvoState>(), "RuvoState"));
  RUVO_TRY(state.manage(std::make_unique<spell::SpellService>(), "SpellService"));
  RUVO_TRY(state.manage(std::make_unique<search::SearchManager>(), "SearchManager"));
  // One LocalHistory with two holders: the managed VersionKeeping and the history rows registered
  // last. A second instance here would leave history:configure changing settings that the other
  // holder does not see.
  auto history = std::make_shared<history::LocalHistory>(history::default_history_dir());
  RUVO_TRY(state.manage(std::make_unique<workspace::VersionKeeping>(workspace::VersionKeeping{history}), "VersionKeeping"));

  RUVO_TRY(register_app_commands(registry));
  RUVO_TRY(register_workspace_commands(registry));
  RUVO_TRY(register_pty_commands(registry));
  RUVO_TRY(register_browse_commands(registry));
  RUVO_TRY(register_watch_commands(registry));
  RUVO_TRY(register_spell_commands(registry));
  RUVO_TRY(register_search_commands(registry));
  // The last use of this pointer, so it is moved; VersionKeeping holds its own reference.
  RUVO_TRY(history::register_history_commands(registry, std::move(history)));
  return {};
}

}  // namespace ruvo
