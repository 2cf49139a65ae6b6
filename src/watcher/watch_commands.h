#pragma once
// watch_start and watch_stop, served by the managed WatchManager.

#include "lib/registry.h"

namespace ruvo {

// Fails on the first name that is already registered; hosts stop start-up on it.
Result<void> register_watch_commands(Registry& registry);

}  // namespace ruvo
