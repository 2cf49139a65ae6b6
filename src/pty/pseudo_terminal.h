#pragma once
// A small layer over the POSIX pseudo-terminal interface: open a master/slave pair of a given size,
// start a program on the slave side as a new session leader with the slave as its controlling
// terminal, resize, signal and reap it. Every descriptor is opened close-on-exec, so a child never
// inherits anything of ours beyond its terminal.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"
#include "lib/unique_fd.h"

namespace ruvo {

struct TerminalSize {
  std::uint16_t rows = 1;
  std::uint16_t cols = 1;
};

struct PtyPair {
  UniqueFd master;
  UniqueFd slave;
};

// Errors carry the system's text only; callers add their own prefix.
Result<PtyPair> open_pty(TerminalSize size);
Result<void> resize_pty(int master, TerminalSize size);

// What to start on a terminal: `program` (searched on PATH when it holds no slash) with
// `arguments` after its name, the complete environment as "NAME=value" entries, and the working
// directories to try in order (the first one that can be entered wins; with none usable the child
// stays where we are).
struct SpawnRequest {
  std::string program;
  std::vector<std::string> environment;
  std::vector<std::string> working_dirs;
  std::vector<std::string> arguments = {};
};

// A started child. Owning one means owning the duty to reap it: wait() does, and a Child that was
// never waited for is killed and reaped when released, so no zombie is left behind.
class Child {
 public:
  Child() = default;
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  pid_t pid() const { return pid_; }

  // Blocks until the child ends. Its exit status when it exited, 1 when a signal ended it, nothing
  // when waiting failed.
  std::optional<std::uint32_t> wait();

  // A handle that can signal this very process and never a later one that reuses its pid.
  Result<UniqueFd> killer() const;

 private:
  pid_t pid_ = -1;
};

Result<Child> spawn_on_pty(const SpawnRequest& request, int slave);

// Sends `signal` through a killer handle from Child::killer().
Result<void> send_signal(int killer, int signal);

// Resolves a program name the way the shell would: a name with a slash is used as it is, any
// other is looked up in the directories of PATH. Nothing when it cannot be found.
std::optional<std::string> find_program(std::string_view program, std::string_view path_variable);

// The process environment with every entry named `name` replaced by `name=value`.
std::vector<std::string> environment_with(std::vector<std::string> environment, std::string_view name,
                                          std::string_view value);

std::vector<std::string> current_environment();


}  // namespace ruvo
