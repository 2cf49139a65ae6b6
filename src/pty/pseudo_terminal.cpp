#include "pty/pseudo_terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "lib/system_error.h"

extern char** environ;

namespace ruvo {

namespace {

Error errno_error() { return make_error(system_error_text(errno)); }

}  // namespace

Result<PtyPair> open_pty(TerminalSize size) {
  // posix_openpt rather than openpty: it takes O_CLOEXEC, so no fork on another thread can catch
  // the descriptor before the flag is set.
  UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master) return errno_error();
  if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) return errno_error();
  char name[PATH_MAX];
  if (const int error = ::ptsname_r(master.get(), name, sizeof name); error != 0)
    return make_error(system_error_text(error));
  UniqueFd slave(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave) return errno_error();
  RUVO_TRY(resize_pty(master.get(), size));
  return PtyPair{std::move(master), std::move(slave)};
}

Result<void> resize_pty(int master, TerminalSize size) {
  winsize ws{};
  ws.ws_row = size.rows;
  ws.ws_col = size.cols;
  if (::ioctl(master, TIOCSWINSZ, &ws) != 0) return errno_error();
  return {};
}

Child::Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    Child dropped(std::exchange(pid_, std::exchange(other.pid_, -1)));
  }
  return *this;
}

Child::~Child() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

std::optional<std::uint32_t> Child::wait() {
  int status = 0;
  pid_t result;
  while ((result = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  pid_ = -1;  // reaped, or beyond our reach: either way nothing is left to clean up
  if (result < 0) return std::nullopt;
  if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
  return 1;
}

Result<UniqueFd> Child::killer() const {
  // A process descriptor stays bound to this process even after it has been reaped and its pid
  // handed to another one, so a late pty_kill can never hit a stranger. It is close-on-exec.
  UniqueFd fd(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
  if (!fd) return errno_error();
  return fd;
}

Result<void> send_signal(int killer, int signal) {
  if (::syscall(SYS_pidfd_send_signal, killer, signal, nullptr, 0) != 0) return errno_error();
  return {};
}

std::optional<std::string> find_program(std::string_view program, std::string_view path_variable) {
  if (program.find('/') != std::string_view::npos) return std::string(program);
  if (program.empty()) return std::nullopt;
  while (true) {
    const std::size_t colon = path_variable.find(':');
    std::string dir(path_variable.substr(0, colon));
    if (dir.empty()) dir = ".";  // an empty PATH entry means the working directory
    std::string candidate = dir + "/" + std::string(program);
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    path_variable.remove_prefix(colon + 1);
  }
}

std::vector<std::string> environment_with(std::vector<std::string> environment, std::string_view name,
                                          std::string_view value) {
  std::erase_if(environment, [&](const std::string& entry) {
    return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
  });
  environment.push_back(std::string(name) + "=" + std::string(value));
  return environment;
}

std::vector<std::string> current_environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

namespace {

std::vector<char*> c_strings(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Runs in the forked child of a possibly multi-threaded process: only async-signal-safe calls from
// here to execve. Reports why it could not start the program through `report` and exits.
[[noreturn]] void exec_child(const char* path, char* const argv[], char* const envp[],
                             const std::vector<const char*>& dirs, int slave, int report) {
  // The forking thread's mask and ignored signals would otherwise survive exec into the shell.
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &default_action, nullptr);

  int error = 0;
  if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) error = errno;
  for (int fd = 0; error == 0 && fd < 3; ++fd)
    if (::dup2(slave, fd) < 0) error = errno;
  if (error == 0) {
    if (slave > 2) ::close(slave);
    // Descriptors of other subsystems that were opened without close-on-exec go too; the report
    // pipe stays open until exec succeeds.
    ::syscall(SYS_close_range, 3U, ~0U, 1U << 2 /* CLOSE_RANGE_CLOEXEC */);
    for (const char* dir : dirs)
      if (::chdir(dir) == 0) break;
    ::execve(path, argv, envp);
    error = errno;
  }
  while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

}  // namespace

Result<Child> spawn_on_pty(const SpawnRequest& request, int slave) {
  // A name with a NUL byte would reach exec cut short, naming some other program.
  if (request.program.find('\0') != std::string::npos) return make_error(system_error_text(EINVAL));
  // Everything the child needs is prepared here: after fork it may not allocate.
  std::vector<std::string> envp_strings = request.environment;
  const char* path_variable = ::getenv("PATH");
  const auto path = find_program(request.program, path_variable != nullptr ? path_variable : "/usr/bin:/bin");
  if (!path) return make_error(system_error_text(ENOENT));
  std::vector<std::string> argv_strings{request.program};
  for (const std::string& argument : request.arguments) {
    if (argument.find('\0') != std::string::npos) return make_error(system_error_text(EINVAL));
    argv_strings.push_back(argument);
  }
  const std::vector<char*> argv = c_strings(argv_strings);
  const std::vector<char*> envp = c_strings(envp_strings);
  std::vector<const char*> dirs;
  for (const std::string& dir : request.working_dirs) dirs.push_back(dir.c_str());

  int report_fds[2];
  if (::pipe2(report_fds, O_CLOEXEC) != 0) return errno_error();
  UniqueFd report_read(report_fds[0]);
  UniqueFd report_write(report_fds[1]);

  const pid_t pid = ::fork();
  if (pid < 0) return errno_error();
  if (pid == 0) exec_child(path->c_str(), argv.data(), envp.data(), dirs, slave, report_write.get());

  Child child(pid);
  report_write.reset();
  // The pipe closes at a successful exec (close-on-exec), so end of file means the program runs.
  int child_error = 0;
  ssize_t n;
  while ((n = ::read(report_read.get(), &child_error, sizeof child_error)) < 0 && errno == EINTR) {
  }
  if (n > 0) {
    (void)child.wait();
    return make_error(system_error_text(child_error));
  }
  return child;
}

}  // namespace ruvo
