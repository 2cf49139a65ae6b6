#pragma once
// The capability file: which "<service>:<op>" commands the UI of a window may call. Permissions
// are data: one file, checked on every such call, and nothing runs when it refuses.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace ruvo::platform {

class Capabilities {
 public:
  // The JSON text of capabilities/main.json: {"windows": [labels], "permissions": {service: [ops]}}.
  static Result<Capabilities> parse(std::string_view json_text);

  // Platform commands are the names with a ':'; other names are core commands, always allowed.
  static bool is_platform_command(std::string_view command) {
    return command.find(':') != std::string_view::npos;
  }
  bool allows(std::string_view window_label, std::string_view command) const;

 private:
  std::set<std::string, std::less<>> windows_;
  std::set<std::string, std::less<>> commands_;  // "<service>:<op>"
};

// The answer to a refused call.
std::string not_allowed(std::string_view command);

}  // namespace ruvo::platform
