#pragma once
// The shell's "window:<op>" rows on the window "main": queries (sizes, position, state, title,
// scale, theme), close, destroy and maximize. After "main" is destroyed they answer
// "window not found: main".

#include <string_view>

#include "lib/registry.h"
#include "platform/shell_context.h"

namespace ruvo::platform {

Result<void> register_window_commands(Registry& registry, ShellContext& shell);

// The event the shell raises instead of closing when the page listens for it.
inline constexpr std::string_view kCloseRequestedEvent = "ruvo://close-requested";

}  // namespace ruvo::platform
