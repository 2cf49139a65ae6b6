#pragma once
// Terminal sessions: each is one shell on its own pseudo-terminal, streamed to the UI on the
// channel given at creation. A reader thread per session is the channel's only sender; it sends
// the shell-integration events of each chunk, then the chunk itself, and the exit message last.
//
// One lock guards the session table. Ids start at 1, advance only when a creation succeeds and are
// never handed out twice in a run.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/channel.h"
#include "lib/result.h"
#include "pty/pseudo_terminal.h"

namespace ruvo {

// The shell's input. Releasing it types a line feed and the terminal's end-of-file character, so a
// shell that survived its hang-up signal still sees its input end.
class PtyWriter {
 public:
  explicit PtyWriter(UniqueFd fd) : fd_(std::move(fd)) {}
  PtyWriter(PtyWriter&&) noexcept = default;
  PtyWriter& operator=(PtyWriter&&) noexcept = default;
  ~PtyWriter();

  Result<void> write(std::string_view data);

 private:
  UniqueFd fd_;
};

struct PtySession {
  PtyWriter writer;
  UniqueFd master;
  UniqueFd killer;
  std::string shell;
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
};

class PtyManager {
 public:
  PtyManager();

  Result<std::uint32_t> create(const PtyCreateOptions& options, Channel channel);
  Result<void> write(std::uint32_t id, std::string_view data);
  Result<void> resize(std::uint32_t id, std::uint16_t cols, std::uint16_t rows);
  Result<void> kill(std::uint32_t id);
  std::vector<PtySessionInfo> list() const;

  // Shared with every reader thread, which removes its own entry when its shell has ended.
  struct Table {
    std::mutex mutex;
    std::map<std::uint32_t, PtySession> sessions;
  };

 private:
  std::shared_ptr<Table> table_;
  std::atomic<std::uint32_t> next_id_{1};
};

// The program a session runs: the requested one, else $SHELL (when it is valid UTF-8, even empty),
// else /bin/zsh.
std::string choose_shell(const std::optional<std::string>& requested);

}  // namespace ruvo
