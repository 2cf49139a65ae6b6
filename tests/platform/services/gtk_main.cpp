// Entry point of the GTK tests: they need an X display. Without one, a private Xvfb is started
// (it picks a free display number itself, so parallel test runs never collide) and stopped after.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// GTK and fontconfig keep caches for the life of the process that a leak checker reports at exit;
// the services' own ownership is checked by the GLib-only tests.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

pid_t start_xvfb() {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x900x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  // The number arrives in pieces; the server dies if the pipe closes before its newline is written.
  std::string number;
  char c = 0;
  while (pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) return -1;
  const std::string display = ":" + number;
  ::setenv("DISPLAY", display.c_str(), 1);
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  pid_t xvfb = 0;
  const bool listing = ::testing::GTEST_FLAG(list_tests);
  if (!listing && std::getenv("DISPLAY") == nullptr) {
    xvfb = start_xvfb();
    if (xvfb < 0) {
      std::fprintf(stderr, "cannot start Xvfb for the GTK tests\n");
      return 1;
    }
  }
  ::unsetenv("WAYLAND_DISPLAY");
  if (!listing && !gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  const int status = RUN_ALL_TESTS();
  if (xvfb > 0) {
    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);
  }
  return status;
}
