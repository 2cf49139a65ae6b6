#include <cstdio>

#include "platform/app_config.h"

int main() {
  auto config = ruvo::platform::parse_app_config(ruvo::platform::embedded_app_config());
  if (!config.ok()) {
    std::fprintf(stderr, "ruvo: failed to start: %s\n", config.error().c_str());
    return 1;
  }
  return 0;
}
