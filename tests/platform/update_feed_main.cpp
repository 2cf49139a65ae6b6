// `ruvo` for the update end-to-end test: the real program, its updater reading a feed that the
// test serves on 127.0.0.1 over HTTPS, signed with a key the test made:
//   RUVO_TEST_FEED_URL  the feed's address
//   RUVO_TEST_FEED_KEY  Base64 of the minisign public key file
//   RUVO_TEST_FEED_CA   the PEM certificate the server presents
// Without all three it refuses to start, so it can never check a real feed with a test key.

#include <cstdio>
#include <cstdlib>

#include "platform/app_main.h"
#include "platform/updater_services.h"

int main(int argc, char** argv) {
  const char* url = std::getenv("RUVO_TEST_FEED_URL");
  const char* key = std::getenv("RUVO_TEST_FEED_KEY");
  const char* ca = std::getenv("RUVO_TEST_FEED_CA");
  if (!url || !key || !ca) {
    std::fputs("ruvo-update-feed: set RUVO_TEST_FEED_URL, RUVO_TEST_FEED_KEY and RUVO_TEST_FEED_CA\n", stderr);
    return 1;
  }
  const ruvo::platform::FeedSource feed{{url}, key, ca};
  return ruvo::platform::app_main(
      argc, argv, [feed](ruvo::Registry& registry) { return ruvo::platform::register_updater_services_from(registry, feed); },
      ruvo::platform::settle_unserved_start);
}
