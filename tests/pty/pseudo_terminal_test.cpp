/*
 * Runs real programs on fresh pseudo terminals and checks what the child sees, how it ends and
 * which errors come back. The full path is open_pty, spawn_on_pty on the slave side, closing our
 * slave, typing a script into the master, drain, then wait. run_on_pty packs that path, while the
 * Child tests spell it out or leave steps out to look at status, cleanup and signals. The last two
 * tests check the program search and the environment list without starting anything.
 */
#include "pty/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/system_error.h"

namespace ruvo {
namespace {

namespace fs = std::filesystem;

// Everything the child wrote until its side of the terminal closed.
std::string drain(int master) {
  std::string out;
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Once the last slave descriptor is closed, Linux fails the read with EIO instead of returning
    // 0, so an error counts as the end too.
    if (n <= 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

// Runs `script` in /bin/sh on a fresh terminal and returns its output and exit status.
struct ShellRun {
  std::string output;
  std::optional<std::uint32_t> status;
};
ShellRun run_on_pty(const std::string& script, std::vector<std::string> dirs = {}) {
  auto pair = open_pty({24, 80});
  EXPECT_TRUE(pair.ok()) << pair.error();
  auto child = spawn_on_pty({"/bin/sh", current_environment(), std::move(dirs)}, pair->slave.get());
  EXPECT_TRUE(child.ok()) << child.error();
  // Our copy of the slave must go before drain: while it is open the terminal does not hang up,
  // and the read would block after the shell has exited.
  pair->slave.reset();
  const std::string input = script + "\nexit\n";
  EXPECT_EQ(::write(pair->master.get(), input.data(), input.size()), static_cast<ssize_t>(input.size()));
  // Output is read before the wait, since a shell blocked on a full terminal buffer would not
  // exit. The plain exit passes on the status of the script's last command.
  ShellRun run{drain(pair->master.get()), std::nullopt};
  run.status = child->wait();
  return run;
}

TEST(SpawnOnPty, ChildSeesOnlyItsTerminal) {
  // A descriptor of ours that is not close-on-exec would show up as a pipe, an anon inode or ptmx.
  int leaky[2];
  ASSERT_EQ(::pipe(leaky), 0);  // deliberately without O_CLOEXEC: the child must still not get it
  // ls runs as a child and lists the shell's own table; the shell holds no pipe meanwhile.
  const ShellRun run = run_on_pty("ls -l /proc/$$/fd/");
  ::close(leaky[0]);
  ::close(leaky[1]);
  int fds = 0;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t arrow = line.find(" -> ");
    // Skips the echoed command, prompts and the total line; ls prints an arrow only for links.
    if (arrow == std::string::npos) continue;
    ++fds;
    const std::string target = line.substr(arrow + 4);
    EXPECT_TRUE(target.starts_with("/dev/pts/") || target.starts_with("/dev/tty")) << line;
  }
  EXPECT_GE(fds, 3);
  EXPECT_EQ(run.status, 0u);
}

TEST(SpawnOnPty, TerminalIsTheControllingTerminalOfANewSession) {
  // Field 6 of /proc/<pid>/stat is the session id; /dev/tty opens only with a controlling terminal.
  const ShellRun run = run_on_pty(
      "set -- $(cat /proc/$$/stat); [ \"$6\" = \"$$\" ] && echo LEADER; : < /dev/tty && echo CTTY; stty size");
  // The terminal echoes the typed line, so the bare words would match that. There a semicolon
  // follows LEADER and CTTY; only real output has \r\n after them.
  EXPECT_NE(run.output.find("LEADER\r\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("CTTY\r\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("24 80\r\n"), std::string::npos) << run.output;
}

TEST(SpawnOnPty, WorkingDirectoryIsTheFirstThatCanBeEntered) {
  const fs::path dir = fs::temp_directory_path() / ("ruvo-pty-cwd-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const ShellRun run = run_on_pty("echo CWD=$(pwd)", {"/does/not/exist", dir.string()});
  // The echoed input shows $(pwd) unexpanded, so a match can only come from the shell's output.
  EXPECT_NE(run.output.find("CWD=" + dir.string()), std::string::npos) << run.output;
  fs::remove_all(dir);
}

TEST(SpawnOnPty, ReportsWhyTheProgramCouldNotStart) {
  const fs::path script = fs::temp_directory_path() / ("ruvo-not-executable-" + std::to_string(::getpid()));
  std::ofstream(script) << "#!/bin/sh\n";
  ::chmod(script.c_str(), 0644);
  struct Case {
    std::string program;
    int error;
  };
  // A missing path, an empty name, a bare name that the search does not find, a file without
  // execute bits and a directory. Each must come back as an error of spawn_on_pty, not as a child
  // that exits early.
  for (const Case& c : {Case{"/no/such/shell", ENOENT}, Case{"", ENOENT}, Case{"no-such-shell-anywhere", ENOENT},
                        Case{script.string(), EACCES}, Case{"/tmp", EACCES}}) {
    SCOPED_TRACE(c.program);
    auto pair = open_pty({24, 80});
    ASSERT_TRUE(pair.ok());
    auto child = spawn_on_pty({c.program, current_environment(), {}}, pair->slave.get());
    ASSERT_FALSE(child.ok());
    EXPECT_EQ(child.error(), system_error_text(c.error));
  }
  fs::remove(script);
  // Failed spawns are reaped before they return: no child of ours is left.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(Child, ExitStatusOrOneForASignal) {
  struct Case {
    std::string script;
    std::uint32_t status;
  };
  // Death by SIGKILL reports 1, not the 128 + 9 = 137 that a shell would show.
  for (const Case& c : {Case{"exit 0", 0}, Case{"exit 3", 3}, Case{"exit 255", 255}, Case{"kill -KILL $$", 1}}) {
    SCOPED_TRACE(c.script);
    auto pair = open_pty({24, 80});
    ASSERT_TRUE(pair.ok());
    auto child = spawn_on_pty({"/bin/sh", current_environment(), {}}, pair->slave.get());
    ASSERT_TRUE(child.ok());
    pair->slave.reset();
    const std::string input = c.script + "\n";
    ASSERT_GT(::write(pair->master.get(), input.data(), input.size()), 0);
    (void)drain(pair->master.get());
    EXPECT_EQ(child->wait(), c.status);
  }
}

TEST(Child, ReleasedWithoutWaitIsKilledAndReaped) {
  auto pair = open_pty({24, 80});
  ASSERT_TRUE(pair.ok());
  pid_t pid = 0;
  {
    // pair stays open, so the shell gets no hangup; it ends because child is destroyed at the
    // closing brace.
    auto child = spawn_on_pty({"/bin/sh", current_environment(), {}}, pair->slave.get());
    ASSERT_TRUE(child.ok());
    pid = child->pid();
  }
  // Signal 0 only probes. A killed but unreaped process would still be found, so ESRCH shows that
  // it was reaped as well.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(Child, KillerNeverReachesALaterProcess) {
  auto pair = open_pty({24, 80});
  ASSERT_TRUE(pair.ok());
  auto child = spawn_on_pty({"/bin/sh", current_environment(), {}}, pair->slave.get());
  ASSERT_TRUE(child.ok());
  auto killer = child->killer();
  ASSERT_TRUE(killer.ok()) << killer.error();
  ASSERT_TRUE(send_signal(killer->get(), SIGKILL).ok());
  EXPECT_EQ(child->wait(), 1u);
  // After wait the pid is free for reuse, so the handle has to report ESRCH rather than signal
  // whichever process got the number.
  auto late = send_signal(killer->get(), SIGHUP);
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error(), system_error_text(ESRCH));
}

TEST(FindProgram, SearchesPathOnlyForBareNames) {
  const fs::path dir = fs::temp_directory_path() / ("ruvo-path-" + std::to_string(::getpid()));
  fs::create_directories(dir / "sh");  // a folder named like the program is passed over
  // The search passes the folder named sh, a missing directory and an empty entry before it
  // reaches /bin. Names with a slash come back unchanged, whether they exist or not.
  const std::string path = dir.string() + ":/nonexistent::/bin";
  EXPECT_EQ(find_program("sh", path), "/bin/sh");
  EXPECT_EQ(find_program("./relative/prog", path), "./relative/prog");
  EXPECT_EQ(find_program("/abs/missing", path), "/abs/missing");  // exec reports it
  EXPECT_EQ(find_program("no-such-program-here", path), std::nullopt);
  EXPECT_EQ(find_program("", path), std::nullopt);
  fs::remove_all(dir);
}

TEST(EnvironmentWith, ReplacesEveryEntryOfThatNameOnly) {
  // TERMINFO begins with TERM but is another name, so it survives. Both TERM entries go, and one
  // new entry is added at the end.
  const std::vector<std::string> env = {"TERM=dumb", "TERMINFO=/x", "A=1", "TERM=vt100"};
  EXPECT_EQ(environment_with(env, "TERM", "xterm-256color"),
            (std::vector<std::string>{"TERMINFO=/x", "A=1", "TERM=xterm-256color"}));
}

}  // namespace
}  // namespace ruvo
