#include "pty/pty_manager.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "lib/system_error.h"
#include "shell_integration/shell_integration.h"
#include "text/utf8.h"

namespace ruvo {

namespace {

constexpr std::size_t kReadBuffer = 8192;

Result<UniqueFd> duplicate(int fd) {
  UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!copy) return make_error(system_error_text(errno));
  return copy;
}

bool is_directory(const std::string& path) {
  if (path.find('\0') != std::string::npos) return false;  // the kernel would see a shorter path
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The requested folder when it exists, otherwise $HOME.
std::vector<std::string> working_dirs(const std::optional<std::string>& cwd) {
  std::vector<std::string> dirs;
  if (cwd && !cwd->empty() && is_directory(*cwd)) dirs.push_back(*cwd);
  if (const char* home = std::getenv("HOME"); home != nullptr) dirs.emplace_back(home);
  return dirs;
}

TerminalSize clamp_size(std::uint16_t cols, std::uint16_t rows) {
  return TerminalSize{std::max<std::uint16_t>(rows, 1), std::max<std::uint16_t>(cols, 1)};
}

struct ReaderJob {
  UniqueFd reader;
  Channel channel;
  Child child;
  std::shared_ptr<PtyManager::Table> table;
  std::uint32_t id;
};

void run_reader(ReaderJob job) {
  // Allocated once and reused for every read.
  auto buffer = std::make_unique<char[]>(kReadBuffer);
  ShellIntegration integration;
  while (true) {
    const ssize_t n = ::read(job.reader.get(), buffer.get(), kReadBuffer);
    if (n < 0 && errno == EINTR) continue;
    // EIO once every slave descriptor has closed: the shell and whatever it left behind are gone.
    if (n <= 0) break;
    const std::string_view chunk(buffer.get(), static_cast<std::size_t>(n));
    // Failed sends mean the page is gone; the session carries on regardless.
    for (const ShellEvent& event : integration.feed(chunk)) (void)job.channel.send(Json{{"type", "shell"}, {"event", event}});
    (void)job.channel.send(Json{{"type", "data"}, {"data", text::decode_lossy(chunk)}});
  }
  const std::optional<std::uint32_t> code = job.child.wait();
  (void)job.channel.send(Json{{"type", "exit"}, {"code", code ? Json(*code) : Json(nullptr)}});

  std::lock_guard lock(job.table->mutex);
  job.table->sessions.erase(job.id);
}

}  // namespace

PtyWriter::~PtyWriter() {
  if (!fd_) return;
  // Best effort and never blocking: a shell that stopped reading must not hold up the release.
  std::string bytes = "\n";
  termios attributes{};
  if (::tcgetattr(fd_.get(), &attributes) == 0 && attributes.c_cc[VEOF] != _POSIX_VDISABLE)
    bytes.push_back(static_cast<char>(attributes.c_cc[VEOF]));
  pollfd ready{fd_.get(), POLLOUT, 0};
  if (::poll(&ready, 1, 0) == 1 && (ready.revents & POLLOUT) != 0)
    (void)!::write(fd_.get(), bytes.data(), bytes.size());
}

Result<void> PtyWriter::write(std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd_.get(), data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_error(system_error_text(errno));
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

void to_json(Json& out, const PtySessionInfo& info) { out = Json{{"id", info.id}, {"shell", info.shell}}; }

std::string choose_shell(const std::optional<std::string>& requested) {
  if (requested && !requested->empty()) return *requested;
  if (const char* shell = std::getenv("SHELL"); shell != nullptr && text::is_valid_utf8(shell)) return shell;
  return "/bin/zsh";
}

PtyManager::PtyManager() : table_(std::make_shared<Table>()) {}

Result<std::uint32_t> PtyManager::create(const PtyCreateOptions& options, Channel channel) {
  const std::string shell = choose_shell(options.shell);

  auto pair = open_pty(clamp_size(options.cols, options.rows));
  if (!pair.ok()) return make_error("openpty failed: " + pair.error());

  SpawnRequest request{shell,
                       environment_with(environment_with(current_environment(), "TERM", "xterm-256color"),
                                        "COLORTERM", "truecolor"),
                       working_dirs(options.cwd)};
  auto child = spawn_on_pty(request, pair->slave.get());
  if (!child.ok()) return make_error("spawn failed: " + child.error());
  auto killer = child->killer();
  if (!killer.ok()) return make_error("spawn failed: " + killer.error());
  pair->slave.reset();

  auto reader = duplicate(pair->master.get());
  if (!reader.ok()) return make_error("clone_reader failed: " + reader.error());
  auto writer = duplicate(pair->master.get());
  if (!writer.ok()) return make_error("take_writer failed: " + writer.error());
  // From here on nothing can fail before the session is live, except starting its thread.

  const std::uint32_t id = next_id_.fetch_add(1);
  {
    std::lock_guard lock(table_->mutex);
    table_->sessions.insert_or_assign(
        id, PtySession{PtyWriter(std::move(writer).value()), std::move(pair->master), std::move(killer).value(), shell});
  }
  ReaderJob job{std::move(reader).value(), std::move(channel), std::move(child).value(), table_, id};
  try {
    std::thread(run_reader, std::move(job)).detach();
  } catch (const std::system_error& error) {
    // The job, and with it the child, died with the failed thread: the child is killed and reaped.
    std::lock_guard lock(table_->mutex);
    table_->sessions.erase(id);
    return make_error(std::string("reader thread failed: ") + error.what());
  }
  return id;
}

Result<void> PtyManager::write(std::uint32_t id, std::string_view data) {
  std::lock_guard lock(table_->mutex);
  auto it = table_->sessions.find(id);
  if (it == table_->sessions.end()) return make_error("session not found");
  auto written = it->second.writer.write(data);
  if (!written.ok()) return make_error("write failed: " + written.error());
  return {};
}

Result<void> PtyManager::resize(std::uint32_t id, std::uint16_t cols, std::uint16_t rows) {
  std::lock_guard lock(table_->mutex);
  auto it = table_->sessions.find(id);
  if (it == table_->sessions.end()) return make_error("session not found");
  auto resized = resize_pty(it->second.master.get(), clamp_size(cols, rows));
  if (!resized.ok()) return make_error("resize failed: " + resized.error());
  return {};
}

Result<void> PtyManager::kill(std::uint32_t id) {
  std::lock_guard lock(table_->mutex);
  auto node = table_->sessions.extract(id);
  if (node.empty()) return make_error("session not found");
  // The session is released at the end of this scope whether or not the signal went out.
  auto sent = send_signal(node.mapped().killer.get(), SIGHUP);
  if (!sent.ok()) return make_error("kill failed: " + sent.error());
  return {};
}

std::vector<PtySessionInfo> PtyManager::list() const {
  std::lock_guard lock(table_->mutex);
  std::vector<PtySessionInfo> infos;
  infos.reserve(table_->sessions.size());
  for (const auto& [id, session] : table_->sessions) infos.push_back({id, session.shell});
  return infos;
}

}  // namespace ruvo
