#pragma once
// The full command table of the native core, shared by the desktop shell and the headless host.

#include "lib/registry.h"

namespace ruvo {

void register_all_commands(Registry& registry);

}  // namespace ruvo
