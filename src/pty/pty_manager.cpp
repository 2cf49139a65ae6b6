#include "pty/pty_manager.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "lib/system_error.h"
#include "pty/shell_integration_files.h"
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

// Every process of the session `leader` heads: its process group, and the jobs the shell put in
// groups of their own. The leader is not reaped yet, so its pid (and with it the session id) cannot
// have passed to anyone else.
void kill_session(pid_t leader) {
  ::kill(-leader, SIGKILL);
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    UniqueFd stat_fd(::openat(::dirfd(proc), (std::string(entry->d_name) + "/stat").c_str(), O_RDONLY | O_CLOEXEC));
    char buffer[512];
    const ssize_t n = stat_fd ? ::read(stat_fd.get(), buffer, sizeof buffer - 1) : -1;
    if (n <= 0) continue;
    buffer[n] = '\0';
    // "pid (comm) state ppid pgrp session ...": the name may hold anything, so parse from its end.
    const char* after_name = std::strrchr(buffer, ')');
    int ppid = 0, pgrp = 0, session = 0;
    char state = 0;
    if (after_name != nullptr && std::sscanf(after_name + 1, " %c %d %d %d", &state, &ppid, &pgrp, &session) == 4 &&
        session == leader)
      ::kill(static_cast<pid_t>(pid), SIGKILL);
  }
  ::closedir(proc);
}

struct ReaderJob {
  UniqueFd reader;
  std::shared_ptr<PtyInput> input;
  Channel channel;
  Child child;
  std::shared_ptr<PtyManager::Table> table;
  std::uint32_t id;
  std::shared_ptr<PtyFlow> flow;
};

void send_data(ReaderJob& job, std::string_view bytes) {
  (void)job.channel.send(Json{{"type", "data"}, {"data", text::decode_lossy(bytes)}});
  if (job.flow) job.flow->sent.fetch_add(1);
}

// With flow control: whether the page is too far behind for more output to be read now. Reading
// stops at the high-water mark and starts again at the low one.
bool flow_paused(const ReaderJob& job, bool paused) {
  if (!job.flow) return false;
  const std::uint64_t waiting = job.flow->sent.load() - std::min(job.flow->drawn.load(), job.flow->sent.load());
  return paused ? waiting > PtyManager::kFlowLowWater : waiting >= PtyManager::kFlowHighWater;
}

// Forwards output until every holder of the terminal has closed it, flushing queued input as the
// terminal takes it. Once the session is released it gives its processes a bounded time.
void forward_output(ReaderJob& job) {
  using Clock = std::chrono::steady_clock;
  // Allocated once and reused for every read.
  auto buffer = std::make_unique<char[]>(kReadBuffer);
  ShellIntegration integration;
  std::optional<Clock::time_point> kill_at;
  std::optional<Clock::time_point> give_up_at;
  bool paused = false;
  // With flow control, the first bytes of a character the last read cut short.
  std::string carry;
  std::string joined;
  std::string gathered;
  const auto end_of_output = [&] {
    if (!carry.empty()) send_data(job, carry);
  };
  while (true) {
    if (job.input->released() && !kill_at) kill_at = Clock::now() + PtyManager::kHangUpGrace;
    const auto now = Clock::now();
    if (kill_at && !give_up_at && now >= *kill_at) {
      kill_session(job.child.pid());
      give_up_at = now + PtyManager::kKillGrace;
    }
    // Something outside the session (a daemon that left it) still holds the terminal open.
    if (give_up_at && now >= *give_up_at) return end_of_output();

    int timeout = -1;
    if (const auto next = give_up_at ? give_up_at : kill_at)
      timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*next - now).count());
    paused = flow_paused(job, paused);
    const bool pending = job.input->has_pending();
    // While paused the terminal is only watched for queued input (an ack wakes the thread), so a
    // hang-up that cannot be read yet does not spin the loop.
    pollfd fds[2] = {{paused && !pending ? -1 : job.reader.get(),
                      static_cast<short>((paused ? 0 : POLLIN) | (pending ? POLLOUT : 0)), 0},
                     {job.input->wake_fd(), POLLIN, 0}};
    if (::poll(fds, 2, timeout) < 0) {
      if (errno == EINTR) continue;
      return end_of_output();
    }
    if (fds[1].revents != 0) job.input->drain_wake();
    if ((fds[0].revents & (POLLOUT | (paused ? POLLHUP | POLLERR : 0))) != 0) job.input->flush();
    if (paused || (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;

    const ssize_t n = ::read(job.reader.get(), buffer.get(), kReadBuffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // EIO once every slave descriptor has closed: the shell and whatever it left behind are gone.
    if (n <= 0) return end_of_output();
    std::string_view chunk(buffer.get(), static_cast<std::size_t>(n));
    if (job.flow) {
      // Whatever else the terminal holds right now joins this message (the descriptor does not
      // block); the end of output, if that is what comes, is seen by the next read.
      gathered.assign(chunk);
      while (gathered.size() + kReadBuffer <= PtyManager::kFlowChunk) {
        const ssize_t more = ::read(job.reader.get(), buffer.get(), kReadBuffer);
        if (more <= 0) break;
        gathered.append(buffer.get(), static_cast<std::size_t>(more));
      }
      chunk = gathered;
    }
    // Failed sends mean the page is gone; the session carries on regardless.
    for (const ShellEvent& event : integration.feed(chunk)) (void)job.channel.send(Json{{"type", "shell"}, {"event", event}});
    if (!job.flow) {
      send_data(job, chunk);
      continue;
    }
    joined.assign(carry).append(chunk);
    const std::size_t tail = incomplete_utf8_tail(joined);
    carry.assign(joined, joined.size() - tail, tail);
    if (joined.size() > tail) send_data(job, std::string_view(joined).substr(0, joined.size() - tail));
  }
}

void run_reader(ReaderJob job) {
  forward_output(job);
  const std::optional<std::uint32_t> code = job.child.wait();
  (void)job.channel.send(Json{{"type", "exit"}, {"code", code ? Json(*code) : Json(nullptr)}});

  std::lock_guard lock(job.table->mutex);
  job.table->sessions.erase(job.id);
}

}  // namespace

Result<std::shared_ptr<PtyInput>> PtyInput::create(UniqueFd master) {
  // The flag belongs to the open file, which the reader's descriptor shares: it polls before reading.
  const int flags = ::fcntl(master.get(), F_GETFL);
  if (flags < 0 || ::fcntl(master.get(), F_SETFL, flags | O_NONBLOCK) != 0) return make_error(system_error_text(errno));
  UniqueFd wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!wake) return make_error(system_error_text(errno));
  return std::shared_ptr<PtyInput>(new PtyInput(std::move(master), std::move(wake)));
}

int PtyInput::write_pending_locked() {
  while (pending_head_ < pending_.size()) {
    const ssize_t n = ::write(fd_.get(), pending_.data() + pending_head_, pending_.size() - pending_head_);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) break;
      return errno;
    }
    pending_head_ += static_cast<std::size_t>(n);
  }
  if (pending_head_ == pending_.size()) {
    pending_.clear();
    pending_head_ = 0;
  } else if (pending_head_ > pending_.size() / 2) {
    // Written bytes are dropped in bulk, so a long queue costs linear time, not quadratic.
    pending_.erase(0, pending_head_);
    pending_head_ = 0;
  }
  return 0;
}

Result<void> PtyInput::write(std::string_view data) {
  std::lock_guard lock(mutex_);
  const bool was_empty = pending_head_ == pending_.size();
  if (pending_.size() - pending_head_ + data.size() > kMaxPending) return make_error(system_error_text(ENOBUFS));
  pending_.append(data);
  if (const int error = write_pending_locked(); error != 0) {
    pending_.clear();
    pending_head_ = 0;
    return make_error(system_error_text(error));
  }
  if (was_empty && pending_head_ < pending_.size()) wake();
  return {};
}

void PtyInput::flush() {
  std::lock_guard lock(mutex_);
  if (write_pending_locked() != 0) {
    pending_.clear();
    pending_head_ = 0;
  }
}

bool PtyInput::has_pending() const {
  std::lock_guard lock(mutex_);
  return pending_head_ < pending_.size();
}

void PtyInput::release() {
  {
    std::lock_guard lock(mutex_);
    std::string bytes = "\n";
    termios attributes{};
    if (::tcgetattr(fd_.get(), &attributes) == 0 && attributes.c_cc[VEOF] != _POSIX_VDISABLE)
      bytes.push_back(static_cast<char>(attributes.c_cc[VEOF]));
    pending_ += bytes;
    if (write_pending_locked() != 0) {
      pending_.clear();
      pending_head_ = 0;
    }
  }
  released_ = true;
  wake();
}

void PtyInput::wake() const {
  const std::uint64_t one = 1;
  (void)!::write(wake_.get(), &one, sizeof one);
}

void PtyInput::drain_wake() const {
  std::uint64_t count = 0;
  (void)!::read(wake_.get(), &count, sizeof count);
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
  if (options.integration) {
    // Without its scripts the shell still starts, only without marks.
    if (const auto dir = integration_dir()) {
      if (auto launch = prepare_integration(shell, *dir); launch.ok() && launch.value()) {
        request.arguments = std::move((*launch)->arguments);
        for (const auto& [name, value] : (*launch)->environment)
          request.environment = environment_with(std::move(request.environment), name, value);
      }
    }
  }
  auto child = spawn_on_pty(request, pair->slave.get());
  if (!child.ok()) return make_error("spawn failed: " + child.error());
  auto killer = child->killer();
  if (!killer.ok()) return make_error("spawn failed: " + killer.error());
  pair->slave.reset();

  auto reader = duplicate(pair->master.get());
  if (!reader.ok()) return make_error("clone_reader failed: " + reader.error());
  auto writer = duplicate(pair->master.get());
  if (!writer.ok()) return make_error("take_writer failed: " + writer.error());
  auto input = PtyInput::create(std::move(writer).value());
  if (!input.ok()) return make_error("take_writer failed: " + input.error());
  // From here on nothing can fail before the session is live, except starting its thread.

  const std::uint32_t id = next_id_.fetch_add(1);
  auto flow = options.flow_control ? std::make_shared<PtyFlow>() : nullptr;
  {
    std::lock_guard lock(table_->mutex);
    table_->sessions.insert_or_assign(id, PtySession{PtyWriter(*input), std::move(pair->master), std::move(killer).value(),
                                                     shell, child->pid(), flow});
  }
  ReaderJob job{std::move(reader).value(), std::move(input).value(), std::move(channel), std::move(child).value(), table_, id,
                std::move(flow)};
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
  std::shared_ptr<PtyInput> input;
  {
    std::lock_guard lock(table_->mutex);
    auto it = table_->sessions.find(id);
    if (it == table_->sessions.end()) return make_error("session not found");
    input = it->second.writer.input();
  }
  // Outside the lock: the write does not block, but it need not hold up the table either.
  auto written = input->write(data);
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

Result<void> PtyManager::ack(std::uint32_t id, std::uint32_t count) {
  std::lock_guard lock(table_->mutex);
  auto it = table_->sessions.find(id);
  if (it == table_->sessions.end()) return make_error("session not found");
  if (it->second.flow) {
    it->second.flow->drawn.fetch_add(count);
    it->second.writer.input()->wake_reader();
  }
  return {};
}

void PtyManager::end_all(std::chrono::milliseconds grace) {
  struct Ending {
    pid_t pid;
    UniqueFd killer;
  };
  std::vector<Ending> ending;
  {
    std::lock_guard lock(table_->mutex);
    for (auto& [id, session] : table_->sessions) ending.push_back({session.pid, std::move(session.killer)});
    // Releasing the sessions types the end of input to every shell.
    table_->sessions.clear();
  }
  for (const Ending& shell : ending) (void)send_signal(shell.killer.get(), SIGHUP);
  // A killer handle becomes readable when its process has ended.
  const auto deadline = std::chrono::steady_clock::now() + grace;
  std::vector<bool> ended(ending.size(), false);
  while (true) {
    std::vector<pollfd> fds;
    std::vector<std::size_t> index;
    for (std::size_t i = 0; i < ending.size(); ++i) {
      if (ended[i]) continue;
      fds.push_back({ending[i].killer.get(), POLLIN, 0});
      index.push_back(i);
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (fds.empty() || left <= 0) break;
    if (::poll(fds.data(), fds.size(), static_cast<int>(left)) < 0 && errno != EINTR) break;
    for (std::size_t k = 0; k < fds.size(); ++k)
      if (fds[k].revents != 0) ended[index[k]] = true;
  }
  // Still running, so its pid is still its own.
  for (std::size_t i = 0; i < ending.size(); ++i)
    if (!ended[i] && ending[i].pid > 0) kill_session(ending[i].pid);
}

std::size_t incomplete_utf8_tail(std::string_view bytes) {
  const std::size_t look = std::min<std::size_t>(bytes.size(), 3);
  for (std::size_t back = 1; back <= look; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back for its lead
    std::size_t length = 0;
    if (byte >= 0xC2 && byte <= 0xDF) length = 2;
    else if ((byte & 0xF0) == 0xE0) length = 3;
    else if (byte >= 0xF0 && byte <= 0xF4) length = 4;
    return length > back ? back : 0;
  }
  return 0;
}

std::vector<PtySessionInfo> PtyManager::list() const {
  std::lock_guard lock(table_->mutex);
  std::vector<PtySessionInfo> infos;
  infos.reserve(table_->sessions.size());
  for (const auto& [id, session] : table_->sessions) infos.push_back({id, session.shell});
  return infos;
}

}  // namespace ruvo
