#include "platform/app_main.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace ruvo::platform {

namespace {

// Answers whether this process served the application (false for --help, --version and a launch
// handed to the running instance).
Result<bool> run(int argc, char** argv, ExtraCommands extra) {
  RUVO_ASSIGN_OR_RETURN(AppConfig config, parse_app_config(embedded_app_config()));
  RUVO_ASSIGN_OR_RETURN(Capabilities capabilities, Capabilities::parse(embedded_capabilities()));
  RUVO_ASSIGN_OR_RETURN(EmbeddedAssets assets, EmbeddedAssets::open());
  RUVO_ASSIGN_OR_RETURN(ShellOptions options, parse_options(std::vector<std::string>(argv + 1, argv + argc),
                                                            std::getenv("RUVO_DEV_URL"), config.dev_url));
  if (options.action == ShellOptions::Action::help) {
    std::fputs(help_text().c_str(), stdout);
    return false;
  }
  if (options.action == ShellOptions::Action::version) {
    std::fputs(version_text(config.version).c_str(), stdout);
    return false;
  }

  Shell shell(std::move(config), std::move(capabilities), std::move(assets), std::move(options), std::move(extra));
  RUVO_TRY(shell.run(argv[0]));
  return shell.served();
}

}  // namespace

int app_main(int argc, char** argv, ExtraCommands extra, UnservedRun unserved) {
  // Measured on software-rendered X11 and Xvfb: the DMA-BUF renderer costs about a second to the
  // first frame and 75 MB of memory (bench/desktop/README.md). The environment's own setting wins.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", /*overwrite=*/0);

  auto outcome = run(argc, argv, std::move(extra));
  if (!outcome.ok()) {
    std::fprintf(stderr, "ruvo: failed to start: %s\n", outcome.error().c_str());
    return 1;
  }
  if (!outcome.value() && unserved) unserved();
  // Terminal readers and watch threads are not stopped at quit; end here rather than run
  // destructors that would wait for them.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace ruvo::platform
