// process:restart: the same program with the same arguments, after the shell has let every service
// release what it holds (settings flushed, window state saved). Exiting is not offered to the page:
// quitting goes through quit_app.
#include <gio/gio.h>

#include "platform/services/process_restart.h"
#include "platform/services/service_rows.h"

namespace ruvo::platform {
namespace {

// The new image must become the primary instance, not hand its arguments to this dying one: give
// up the application's bus name before exec (the bus would drop it only after noticing the exit).
void release_bus_name(ShellContext& shell) {
  GApplication* app = G_APPLICATION(shell.app);
  GDBusConnection* bus = app != nullptr ? g_application_get_dbus_connection(app) : nullptr;
  if (bus == nullptr || g_application_get_application_id(app) == nullptr) return;
  GVariant* result = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
      g_variant_new("(s)", g_application_get_application_id(app)), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
      nullptr);
  if (result != nullptr) g_variant_unref(result);
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

}  // namespace

Result<void> register_process_service(Registry& registry, ShellContext& shell) {
  // Read now: an update may replace the installed file before the restart.
  RUVO_ASSIGN_OR_RETURN(ProgramImage image, current_program_image());
  ShellContext* ctx = &shell;
  return add_rows(registry, {{"process:restart", {}, [ctx, image = std::move(image)](const Args&, Host&) {
    if (ctx->prepare_exit) ctx->prepare_exit();
    release_bus_name(*ctx);
    return Answer::from(exec_program_image(image));
  }}});
}

}  // namespace ruvo::platform
