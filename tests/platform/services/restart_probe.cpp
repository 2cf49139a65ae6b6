// Test helper: prints its arguments and pid, then restarts itself through the restart path with
// a descriptor left open; the second image reports whether that descriptor survived.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/services/process_restart.h"

int main(int argc, char** argv) {
  const char* leaked = std::getenv("RUVO_PROBE_FD");
  if (leaked == nullptr) {
    auto image = ruvo::platform::current_program_image();  // read first, as the service does
    if (!image.ok()) return 3;
    int fd = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
    ::setenv("RUVO_PROBE_FD", std::to_string(fd).c_str(), 1);
    std::printf("first pid=%d\n", static_cast<int>(::getpid()));
    std::fflush(stdout);
    auto failed = ruvo::platform::exec_program_image(*image);
    std::printf("exec failed: %s\n", failed.error().c_str());
    return 2;
  }
  std::printf("second pid=%d\n", static_cast<int>(::getpid()));
  std::printf("fd open=%d\n", ::fcntl(std::atoi(leaked), F_GETFD) != -1 ? 1 : 0);
  for (int i = 0; i < argc; ++i) std::printf("arg[%s]\n", argv[i]);
  return 0;
}
