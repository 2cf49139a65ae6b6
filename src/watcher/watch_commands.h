#pragma once
// watch_start and watch_stop, served by the managed WatchManager.

#include "lib/registry.h"

namespace ruvo {

void register_watch_commands(Registry& registry);

}  // namespace ruvo
