#pragma once
// The shell's "app:<op>" rows: the application's identity from its configuration (app:version,
// app:name, app:identifier). The core's own app rows (greet, app_info, quit_app) live in
// lib/app_commands.h.

#include "lib/registry.h"
#include "platform/app_config.h"

namespace ruvo::platform {

// `config` must outlive the registry.
Result<void> register_app_identity_commands(Registry& registry, const AppConfig& config);

}  // namespace ruvo::platform
