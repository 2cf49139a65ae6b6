#pragma once
// The platform services of the window shell: clipboard, dialogs, settings store, menus, window
// state, launch at login, process restart, drafts of unsaved edits and the desktop's colour scheme.
//
// Each service adds its "<service>:<op>" commands as ordinary rows of the command registry (free
// JSON values use ArgType::Any). The bridge applies the capability check to every name that
// contains ':' before dispatch, so a row needs no permission logic of its own.

#include "lib/registry.h"
#include "platform/shell_context.h"

namespace ruvo::platform {

// Called once at start-up, after the managed state is registered and before "main" exists.
// Rows go into `registry`; start-up and shutdown hooks into `shell`. An error stops start-up
// (the entry point prints it and exits 1).
Result<void> register_platform_services(Registry& registry, ShellContext& shell);

}  // namespace ruvo::platform
