#pragma once
// The workspace service's rows of the command table.

#include "lib/registry.h"

namespace ruvo {

// Fails on the first name that is already registered; hosts stop start-up on it.
Result<void> register_workspace_commands(Registry& registry);

}  // namespace ruvo
