#pragma once
// The workspace service's rows of the command table.

#include "lib/registry.h"

namespace ruvo {

void register_workspace_commands(Registry& registry);

}  // namespace ruvo
