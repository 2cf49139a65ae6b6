#pragma once
// One registration function per platform service; services.cpp calls them in start-up order.

#include "lib/registry.h"
#include "platform/shell_context.h"

namespace ruvo::platform {

Result<void> register_clipboard_service(Registry& registry, ShellContext& shell);
Result<void> register_dialog_service(Registry& registry, ShellContext& shell);
Result<void> register_store_service(Registry& registry, ShellContext& shell);
Result<void> register_process_service(Registry& registry, ShellContext& shell);
Result<void> register_window_state_service(Registry& registry, ShellContext& shell);
Result<void> register_menu_service(Registry& registry, ShellContext& shell);
Result<void> register_autostart_service(Registry& registry, ShellContext& shell);
Result<void> register_drafts_service(Registry& registry, ShellContext& shell);
Result<void> register_appearance_service(Registry& registry, ShellContext& shell);
Result<void> register_opener_service(Registry& registry, ShellContext& shell);

// Adds every row, stopping at the first refused one.
Result<void> add_rows(Registry& registry, std::vector<Command> rows);

}  // namespace ruvo::platform
