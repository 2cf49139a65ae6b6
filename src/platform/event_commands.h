#pragma once
// The shell's "event:<op>" rows: the page registers and drops listeners of named events (the close
// protocol relies on them: see window_commands.h) and emits events of its own.

#include "lib/registry.h"
#include "platform/bridge.h"

namespace ruvo::platform {

// `bridge` must outlive the registry.
Result<void> register_event_commands(Registry& registry, Bridge& bridge);

}  // namespace ruvo::platform
