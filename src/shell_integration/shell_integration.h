#pragma once
// Watches the raw output of one terminal session for the shell-integration sequences that shells
// write into it (OSC 7: working directory, OSC 133: semantic prompt marks) and turns each finished
// sequence into a ShellEvent. The parser only observes: the caller forwards the output unchanged.
//
// Sequences may be split across chunks at any byte. Between two calls the parser keeps at most one
// of: nothing, a lone ESC that ended the last chunk, or one unfinished sequence (introducer
// included) of at most 4096 bytes. Everything else is dropped as soon as it has been looked at, so
// output without an introducer costs one memchr pass and is never copied.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.h"

namespace ruvo {

struct ShellEvent {
  enum class Kind { PromptStart, CommandLineStart, CommandStart, CommandEnd, CurrentDir };

  Kind kind;
  std::optional<std::int32_t> exit_code;  // CommandEnd only; empty when the shell gave no valid status
  std::string path;                       // CurrentDir only

  bool operator==(const ShellEvent&) const = default;
};

// {"kind":"promptStart"}, {"kind":"commandEnd","exit_code":0}, {"kind":"currentDir","path":"/tmp"}.
void to_json(Json& out, const ShellEvent& event);

class ShellIntegration {
 public:
  // An unfinished sequence longer than this (introducer included) is abandoned.
  static constexpr std::size_t kMaxPending = 4096;

  ShellIntegration();

  // Consumes one chunk of output and returns the events whose sequences it completed, in the order
  // of their terminators. Never fails.
  std::vector<ShellEvent> feed(std::string_view chunk);

  // What is carried over to the next chunk; exposed so tests can check the retention rules.
  std::string_view pending() const { return pending_; }

 private:
  std::string pending_;
};

// The event a complete payload (the bytes between "ESC ]" and the terminator) stands for, if any.
std::optional<ShellEvent> interpret_payload(std::string_view payload);

}  // namespace ruvo
