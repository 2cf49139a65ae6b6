#pragma once
// pty_create, pty_write, pty_resize, pty_kill and pty_list, served by the managed PtyManager.

#include "lib/registry.h"

namespace ruvo {

// Fails on the first name that is already registered; hosts stop start-up on it.
Result<void> register_pty_commands(Registry& registry);

}  // namespace ruvo
