#pragma once
// The shell's own "<service>:<op>" rows: window (queries, close, destroy, maximize), app
// (identity) and event (the page's listener registrations that the close protocol relies on).

#include "lib/registry.h"
#include "platform/bridge.h"
#include "platform/shell_context.h"

namespace ruvo::platform {

Result<void> register_window_commands(Registry& registry, ShellContext& shell, Bridge& bridge);

// The event the shell raises instead of closing when the page listens for it.
inline constexpr std::string_view kCloseRequestedEvent = "ruvo://close-requested";

}  // namespace ruvo::platform
