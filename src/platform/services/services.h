#pragma once
// The platform services of the window shell: clipboard, dialogs, settings store, menus, window
// state, launch at login and process restart, as "<service>:<op>" rows.

#include "platform/service_table.h"
#include "platform/shell_context.h"

namespace ruvo::platform {

// Called once at start-up, after the managed state is registered and before "main" exists.
// Rows go into `table`; start-up hooks into `shell`. An error stops start-up (the entry point
// prints it and exits 1).
Result<void> register_platform_services(ServiceTable& table, ShellContext& shell);

}  // namespace ruvo::platform
