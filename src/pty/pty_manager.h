#pragma once
// Terminal sessions: each is one shell on its own pseudo-terminal, streamed to the UI on the
// channel given at creation. A reader thread per session is the channel's only sender; it sends
// the shell-integration events of each chunk, then the chunk itself, and the exit message last.
// The same thread writes the input the terminal could not take at once.
//
// pty_kill hangs the shell up. Whatever of its session still holds the terminal after
// kHangUpGrace (a job that ignores the hang-up, a shell that survives it) is killed, and after
// kKillGrace more the reader stops waiting for the terminal to close: the shell is always reaped
// and the exit message always sent.
//
// One lock guards the session table, and nothing that can block runs under it. Ids start at 1,
// advance only when a creation succeeds and are never handed out twice in a run.
//
// A session created with flow control is for a page that draws the output: it acknowledges the
// data messages it has drawn (ack), and the reader stops reading while more than kFlowHighWater
// of them wait, until the page is down to kFlowLowWater. The shell then blocks on a full terminal
// instead of the output piling up in memory; nothing is dropped. Its data messages gather what the
// terminal has at hand (up to kFlowChunk) and end on whole characters: the bytes of a character
// cut by a read wait for the rest.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/channel.h"
#include "lib/result.h"
#include "pty/pseudo_terminal.h"

namespace ruvo {

// The shell's input, shared by the session (which writes to it) and its reader thread (which
// flushes it). A write never blocks: what the terminal does not take at once waits here, in order,
// and the reader thread writes it as the terminal becomes writable, so a program that stops reading
// holds up neither the command thread nor the session table.
class PtyInput {
 public:
  // Bytes that may wait at most; a write beyond answers ENOBUFS rather than growing without end.
  static constexpr std::size_t kMaxPending = 16 * 1024 * 1024;

  // Takes the terminal's master side (its open file is switched to non-blocking mode).
  static Result<std::shared_ptr<PtyInput>> create(UniqueFd master);

  // Writes what the terminal takes now and queues the rest behind anything already waiting.
  Result<void> write(std::string_view data);
  // Writes as much of the queue as the terminal takes now. A terminal that is gone drops it.
  void flush();
  bool has_pending() const;

  // The session has left the table: no command can reach it any more. Types a line feed and the
  // terminal's end-of-file character behind the queue, so a shell that survived its hang-up signal
  // still sees its input end, and tells the reader thread.
  void release();
  bool released() const { return released_.load(); }

  // Readable when the queue went from empty to not, or at release; drain() resets it.
  int wake_fd() const { return wake_.get(); }
  void drain_wake() const;
  // Makes the reader thread look again (the page drew some output, say).
  void wake_reader() const { wake(); }

 private:
  PtyInput(UniqueFd master, UniqueFd wake) : fd_(std::move(master)), wake_(std::move(wake)) {}
  // With mutex_ held: writes from the queue until it is empty or the terminal is full; the
  // errno of any other fault, else 0.
  int write_pending_locked();
  void wake() const;

  UniqueFd fd_;
  UniqueFd wake_;
  mutable std::mutex mutex_;
  std::string pending_;
  std::size_t pending_head_ = 0;  // bytes at the front of pending_ already written
  std::atomic<bool> released_{false};
};

// The session's handle on its input: releasing it releases the input (see PtyInput::release).
class PtyWriter {
 public:
  explicit PtyWriter(std::shared_ptr<PtyInput> input) : input_(std::move(input)) {}
  PtyWriter(PtyWriter&&) noexcept = default;
  PtyWriter& operator=(PtyWriter&&) noexcept = default;
  ~PtyWriter() {
    if (input_) input_->release();
  }

  const std::shared_ptr<PtyInput>& input() const { return input_; }

 private:
  std::shared_ptr<PtyInput> input_;
};

// The output a flow-controlled session has sent and the page has drawn, in data messages.
struct PtyFlow {
  std::atomic<std::uint64_t> sent{0};
  std::atomic<std::uint64_t> drawn{0};
};

struct PtySession {
  PtyWriter writer;
  UniqueFd master;
  UniqueFd killer;
  std::string shell;
  pid_t pid = -1;
  std::shared_ptr<PtyFlow> flow;  // null without flow control
};

struct PtySessionInfo {
  std::uint32_t id;
  std::string shell;
};

void to_json(Json& out, const PtySessionInfo& info);

struct PtyCreateOptions {
  std::uint16_t cols = 0;
  std::uint16_t rows = 0;
  std::optional<std::string> cwd;
  std::optional<std::string> shell;
  bool flow_control = false;
  // Start bash or zsh with Ruvo's shell-integration scripts (other shells start as they are).
  bool integration = false;
};

class PtyManager {
 public:
  static constexpr std::chrono::milliseconds kHangUpGrace{1000};
  static constexpr std::chrono::milliseconds kKillGrace{1000};
  // With flow control a data message gathers what the terminal has at hand, up to kFlowChunk, so a
  // flood costs the page a few large messages instead of many small ones; reading stops beyond
  // about 4 MiB the page has not drawn.
  static constexpr std::size_t kFlowChunk = 64 * 1024;
  static constexpr std::uint64_t kFlowHighWater = 64;
  static constexpr std::uint64_t kFlowLowWater = 16;

  PtyManager();

  Result<std::uint32_t> create(const PtyCreateOptions& options, Channel channel);
  Result<void> write(std::uint32_t id, std::string_view data);
  Result<void> resize(std::uint32_t id, std::uint16_t cols, std::uint16_t rows);
  Result<void> kill(std::uint32_t id);
  std::vector<PtySessionInfo> list() const;
  // The page has drawn `count` more data messages of a flow-controlled session.
  Result<void> ack(std::uint32_t id, std::uint32_t count);
  // Ends every session, for a quit: hangs each shell up, and kills whatever of its session is
  // still there after `grace`. Returns once every shell has ended or been killed.
  void end_all(std::chrono::milliseconds grace);

  // Shared with every reader thread, which removes its own entry when its shell has ended.
  struct Table {
    std::mutex mutex;
    std::map<std::uint32_t, PtySession> sessions;
  };

 private:
  std::shared_ptr<Table> table_;
  std::atomic<std::uint32_t> next_id_{1};
};

// How many bytes at the end of `bytes` begin a UTF-8 character that the next read completes (0 to
// 3); anything that can never become a character is not held back.
std::size_t incomplete_utf8_tail(std::string_view bytes);

// The program a session runs: the requested one, else $SHELL (when it is valid UTF-8, even empty),
// else /bin/zsh.
std::string choose_shell(const std::optional<std::string>& requested);

}  // namespace ruvo
