#pragma once
// The native core as both hosts (the desktop shell and ruvo-headless) assemble it, so the two can
// never differ in what they manage, which rows they answer, or how they take an open request.
//
//   ManagedState state;
//   Registry registry;
//   RUVO_TRY(install_core(registry, state));      // then the host's own rows, if any
//   ...
//   queue_open_request(state, events, urls);       // the system asked to open documents

#include <span>
#include <string>
#include <string_view>

#include "lib/channel.h"
#include "lib/managed_state.h"
#include "lib/registry.h"

namespace ruvo {

// Manages PtyManager, WatchManager, RuvoState, SpellService, SearchManager and the local history
// (VersionKeeping), in that order, then adds every core row: app, workspace, terminal, browsing,
// watch, spelling, search and history commands. A state managed twice or a name registered
// twice is a host assembled wrong: the error names it and the host stops start-up.
Result<void> install_core(Registry& registry, ManagedState& state);

// The event that tells the page to drain the queue of paths to open.
inline constexpr std::string_view kOpenRequestEvent = "ruvo://open-request";

// The system's request to open `urls`: the paths that convert (open_request_paths) are queued in
// RuvoState first, so a page that is not listening yet finds them when it drains the queue at its
// start, and then kOpenRequestEvent goes out with a null payload. Nothing converts, or the queue
// is poisoned: nothing is queued or emitted and false is returned; a failed emit is ignored.
bool queue_open_request(ManagedState& state, EventSink& events, std::span<const std::string> urls);

}  // namespace ruvo
