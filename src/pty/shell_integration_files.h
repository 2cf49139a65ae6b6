#pragma once
// The shell-integration scripts Ruvo's terminal starts bash and zsh with, and where they are put.
// They mark each prompt, command and exit status (OSC 133) and the working directory (OSC 7), and
// read the user's own start-up files first, so the user's set-up keeps working.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace ruvo {

extern const std::string_view kIntegration_bash;
extern const std::string_view kIntegration_zshenv;
extern const std::string_view kIntegration_zshrc;

// How to start a shell with its integration: the arguments after the program's name and the
// variables to set in its environment.
struct IntegrationLaunch {
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;
};

// The folder the scripts are written to: $XDG_RUNTIME_DIR/dev.ruvo.Ruvo/shell-integration, or
// the user's cache folder when there is no runtime folder. Both belong to the user alone.
std::optional<std::string> integration_dir();

// Writes the scripts under `dir` (made private to the user; a file is replaced atomically, and
// only when its text differs) and answers how to start `shell` with them. Nothing for a shell that
// has no integration (anything but bash and zsh): it starts as it is.
Result<std::optional<IntegrationLaunch>> prepare_integration(std::string_view shell, const std::string& dir);

}  // namespace ruvo
