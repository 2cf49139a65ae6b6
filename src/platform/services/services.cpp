/*
 * Registers the platform's services one after another and hands the first error back to the
 * caller, skipping the rest.
 */
#include "platform/services/services.h"

#include "platform/services/service_rows.h"

namespace ruvo::platform {

Result<void> add_rows(Registry& registry, std::vector<Command> rows) {
  // Rows added before a refused one are not taken out again here.
  for (Command& row : rows) RUVO_TRY(registry.add(std::move(row)));
  return {};
}

// Call order is also hook order: the menu service, for one, appends to shell.window_created.
Result<void> register_platform_services(Registry& registry, ShellContext& shell) {
  RUVO_TRY(register_clipboard_service(registry, shell));
  RUVO_TRY(register_dialog_service(registry, shell));
  RUVO_TRY(register_store_service(registry, shell));
  RUVO_TRY(register_process_service(registry, shell));
  RUVO_TRY(register_window_state_service(registry, shell));
  RUVO_TRY(register_menu_service(registry, shell));
  RUVO_TRY(register_autostart_service(registry, shell));
  RUVO_TRY(register_drafts_service(registry, shell));
  RUVO_TRY(register_appearance_service(registry, shell));
  RUVO_TRY(register_opener_service(registry, shell));
  return {};
}

}  // namespace ruvo::platform
