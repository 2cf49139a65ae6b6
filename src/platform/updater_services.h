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
// It also takes part in the first start of an installed update (updater/first_start.h). The
// launcher `bin/ruvo` counts the start before the program runs; the page confirms it with
// "updater:started" once it is on screen, which makes the update final, and the same row answers,
// once, the notice of a return to the previous version ({"failed", "restored"}, or null). An
// installation from before the launcher has the program count its own start here.
//
//   int main(int argc, char** argv) {
//     return app_main(argc, argv, register_updater_services, settle_unserved_start);
//   }

#include <optional>
#include <string>
#include <vector>

#include "lib/registry.h"

namespace ruvo::platform {

Result<void> register_updater_services(Registry& registry);

// Another feed than the configured one, with its own key and the certificates to trust for it:
// the update test program's loopback feed (tests/platform/update_feed_main.cpp).
struct FeedSource {
  std::vector<std::string> endpoints;
  std::string pubkey;   // Base64 of the minisign public key file
  std::string ca_file;  // PEM certificates the feed's server is checked against
};
Result<void> register_updater_services_from(Registry& registry, const std::optional<FeedSource>& feed);

// A run that ended well without serving a window (--version, or a launch handed to the running
// instance) gave an update no trial: the start the launcher counted for it is taken back.
void settle_unserved_start();

}  // namespace ruvo::platform
