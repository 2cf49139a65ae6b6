// `bin/ruvo`: the entry point that updates never replace. It settles the first start of an
// installed update before the program runs (updater/first_start.h), so the way back does not
// depend on the new program getting as far as its own code: a new program that cannot be loaded,
// exits at once, crashes or hangs leaves its start unconfirmed, and the next start runs the
// previous tree again. Then it becomes the program (exec: same process, same arguments).

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "updater/first_start.h"

namespace {

namespace fs = std::filesystem;
using ruvo::updater::StartKind;

int fail(const std::string& why) {
  std::fprintf(stderr, "ruvo: failed to start: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int, char** argv) {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n < 0) return fail(std::string("cannot read /proc/self/exe: ") + std::strerror(errno));
  self[n] = '\0';
  const fs::path tree = (fs::path(self).parent_path() / RUVO_TREE_FROM_LAUNCHER).lexically_normal();
  const fs::path program = tree / RUVO_PROGRAM_NAME;
  const auto me = ruvo::updater::this_start();

  // The second round runs only when the counted start could not even be executed: that start is
  // over, so the previous tree comes back now instead of at the next start.
  int error = 0;
  for (int round = 0; round < 2; ++round) {
    const auto kind = ruvo::updater::begin_start(tree, me);
    if (!kind.ok()) {
      // The records could not be read or written: run what is installed, as it is.
      std::fprintf(stderr, "ruvo: %s\n", kind.error().c_str());
    } else if (kind.value() == StartKind::RolledBack) {
      std::fprintf(stderr, "ruvo: the updated version did not start; returning to the previous one\n");
    }
    ::execv(program.c_str(), argv);
    error = errno;
    if (!kind.ok() || kind.value() != StartKind::Trial) break;
  }
  return fail("cannot run " + program.string() + ": " + std::strerror(error));
}
