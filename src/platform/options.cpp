#include "platform/options.h"

#include <string_view>

namespace ruvo::platform {

Result<ShellOptions> parse_options(const std::vector<std::string>& args, const char* dev_env,
                                   const std::string& configured_dev_url) {
  ShellOptions options;
  bool only_paths = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (only_paths || !arg.starts_with("-") || arg == "-") {
      options.paths.push_back(arg);
    } else if (arg == "--") {
      only_paths = true;
    } else if (arg == "--automation") {
      options.automation = true;
    } else if (arg == "--screenshot") {
      if (i + 1 >= args.size()) return make_error("--screenshot needs a file name for the PNG");
      options.screenshot = args[++i];
    } else {
      return make_error("unknown option " + arg + " (usage: ruvo [--automation] [--screenshot FILE] [PATH...])");
    }
  }
  if (options.screenshot && options.paths.size() > 1)
    return make_error("--screenshot takes at most one PATH");
  if (dev_env && *dev_env) {
    const std::string_view value = dev_env;
    options.dev_url = value.find("://") != std::string_view::npos ? std::string(value) : configured_dev_url;
  }
  return options;
}

}  // namespace ruvo::platform
