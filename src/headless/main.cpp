// ruvo-headless: the native core's command table without a window, speaking JSON Lines on
// standard input and output. Tests drive it from outside; anyone can script it.

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include <unistd.h>

#include "commands/core.h"
#include "headless/line_writer.h"
#include "headless/session.h"
#include "lib/managed_state.h"
#include "lib/registry.h"

int main() {
  // A reader that goes away must not kill the process: writes then fail and senders ignore that.
  std::signal(SIGPIPE, SIG_IGN);
  std::ios::sync_with_stdio(false);

  ruvo::ManagedState state;
  ruvo::Registry registry;
  if (auto installed = ruvo::install_core(registry, state); !installed.ok()) {
    std::fprintf(stderr, "ruvo-headless: failed to start: %s\n", installed.error().c_str());
    return 1;
  }

  auto writer = std::make_shared<ruvo::headless::LineWriter>(STDOUT_FILENO);
  ruvo::headless::Session session(registry, state, writer);
  std::string line;
  while (!session.quit_requested() && std::getline(std::cin, line)) session.handle_line(line);

  // Every answer is already written (lines go straight to the descriptor). Terminal readers and
  // watch threads may still be running and are not stopped at quit, so end the process here rather
  // than run destructors that would wait for them.
  std::_Exit(0);
}
