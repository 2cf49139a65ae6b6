#pragma once
// The host's own commands that need no workspace: greet and app_info.

#include <string>

#include "lib/registry.h"

namespace ruvo {

struct AppInfo {
  std::string name;
  std::string version;
  std::string os;
  std::string arch;
};

void to_json(Json& out, const AppInfo& info);

// Fixed when the executable is built.
AppInfo app_info();
std::string greet(std::string_view name);

void register_app_commands(Registry& registry);

}  // namespace ruvo
