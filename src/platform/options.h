#pragma once
// The command line of `ruvo`:
//
//   ruvo [PATH...]                   open the paths (sent to the running instance if there is one)
//   ruvo --automation [PATH...]      let a WebDriver session (WebKitWebDriver) drive the window
//   ruvo --screenshot FILE [PATH]    start, wait until the UI has drawn, write a PNG, exit 0
//   ruvo --help, ruvo --version      print the usage or the version on stdout, exit 0
//
// --help and --version follow the GNU conventions: the first one on the line is acted on and the
// rest is not read; they need no display and start nothing.
//
// RUVO_DEV_URL in the environment loads a development server instead of the embedded UI: a URL,
// or any other non-empty value for the configured one (http://localhost:4200/).

#include <optional>
#include <string>
#include <vector>

#include "lib/result.h"

namespace ruvo::platform {

struct ShellOptions {
  enum class Action { run, help, version };
  Action action = Action::run;
  bool automation = false;
  std::optional<std::string> screenshot;  // where the PNG goes
  std::string dev_url;                    // empty: the embedded UI
  std::vector<std::string> paths;         // files and folders to open
};

// `args` excludes the program name; `dev_env` is RUVO_DEV_URL (null when unset).
Result<ShellOptions> parse_options(const std::vector<std::string>& args, const char* dev_env,
                                   const std::string& configured_dev_url);

// What --help prints: usage, the options, the environment.
std::string help_text();

// What --version prints; its first line is "ruvo VERSION".
std::string version_text(const std::string& version);

}  // namespace ruvo::platform
