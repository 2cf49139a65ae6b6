#pragma once
// The updater in the desktop application: its "updater:*" rows, plugged into the shell through
// ExtraCommands by `ruvo` (test programs leave it out). Its rows pass the same capability check as
// every other "<service>:<op>" row.
//
// The feed and key come from the embedded configuration; the installed tree is the folder of the
// running executable, which the updater replaces only when it owns it (updater/installation.h).
// Long requests run on a worker thread while the GLib main loop keeps turning, so download
// progress reaches the page as it happens.
//
// It also settles the first start of an installed update (updater/first_start.h): a start that
// follows one which never got going returns to the previous installation and runs that instead.
// "Started once" means start-up finished and the main loop turned: the command table is complete,
// the window exists and its page is loading. The first turn of the loop makes the update final.
//
//   int main(int argc, char** argv) { return app_main(argc, argv, register_updater_services); }

#include "lib/registry.h"

namespace ruvo::platform {

Result<void> register_updater_services(Registry& registry);

}  // namespace ruvo::platform
