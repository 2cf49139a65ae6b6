#pragma once
// The host's own commands that need no workspace: greet, app_info and quit_app.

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

// Fails on the first name that is already registered; hosts stop start-up on it.
Result<void> register_app_commands(Registry& registry);

}  // namespace ruvo
