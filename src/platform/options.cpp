/*
 * Reads the command line from left to right into ShellOptions, then settles what depends on the
 * whole line or on the environment. The first error ends the parse, and so does --help or
 * --version, which skips the later checks as well. The text functions only build strings; printing
 * is left to the caller.
 */
#include "platform/options.h"

#include <string_view>

namespace ruvo::platform {

Result<ShellOptions> parse_options(const std::vector<std::string>& args, const char* dev_env,
                                   const std::string& configured_dev_url) {
  ShellOptions options;
  bool only_paths = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as paths too. After "--" everything does, so "--
    // --help" opens a file named "--help".
    if (only_paths || !arg.starts_with("-") || arg == "-") {
      options.paths.push_back(arg);
    } else if (arg == "--") {
      only_paths = true;
    } else if (arg == "--help" || arg == "--version") {
      // Acted on where it stands, as GNU programs do: the rest of the line is not read.
      options.action = arg == "--help" ? ShellOptions::Action::help : ShellOptions::Action::version;
      return options;
    } else if (arg == "--automation") {
      options.automation = true;
    } else if (arg == "--screenshot") {
      if (i + 1 >= args.size()) return make_error("--screenshot needs a file name for the PNG");
      // Takes the next argument as the file name even if it starts with a dash, and steps over it
      // so that the loop does not read it again as a path.
      options.screenshot = args[++i];
    } else {
      return make_error("unknown option " + arg + " (try 'ruvo --help')");
    }
  }
  // Checked after the loop because paths may stand on either side of the option.
  if (options.screenshot && options.paths.size() > 1)
    return make_error("--screenshot takes at most one PATH");
  if (dev_env && *dev_env) {
    const std::string_view value = dev_env;
    options.dev_url = value.find("://") != std::string_view::npos ? std::string(value) : configured_dev_url;
  }
  return options;
}

std::string help_text() {
  return "Usage: ruvo [OPTION]... [PATH]...\n"
         "Edit Markdown, plain text, JSON, TOML and YAML; view images and PDF files.\n"
         "Each PATH (a file or a folder) opens in the running Ruvo if there is one.\n"
         "\n"
         "Options:\n"
         "      --screenshot FILE  start, wait until the window has drawn, write it to FILE as\n"
         "                         a PNG image and exit (at most one PATH)\n"
         "      --automation       let a WebDriver session (WebKitWebDriver) drive the window\n"
         "      --help             display this help and exit\n"
         "      --version          output version information and exit\n"
         "  --                     treat every later argument as a PATH\n"
         "\n"
         "Environment:\n"
         "  RUVO_DEV_URL           load the UI from a development server: a URL, or any other\n"
         "                         non-empty value for the configured one\n";
}

std::string version_text(const std::string& version) {
  return "ruvo " + version + "\n";
}

}  // namespace ruvo::platform
