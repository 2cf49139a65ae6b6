#pragma once
// Libraries outside the window shell that add "<service>:<op>" rows without GTK (the updater)
// plug in here. A library built as the CMake target `ruvo_updater_services` defines this function;
// the shell links it when the target exists and calls it after the platform services. Its rows
// pass the same capability check as every other "<service>:<op>" row.

#include "lib/registry.h"
#include "platform/app_config.h"

namespace ruvo::platform {

Result<void> register_updater_services(Registry& registry, const AppConfig& config);

}  // namespace ruvo::platform
