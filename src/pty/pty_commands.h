#pragma once
// pty_create, pty_write, pty_resize, pty_kill and pty_list, served by the managed PtyManager.

#include "lib/registry.h"

namespace ruvo {

void register_pty_commands(Registry& registry);

}  // namespace ruvo
