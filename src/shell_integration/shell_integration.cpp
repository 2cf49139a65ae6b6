#include "shell_integration/shell_integration.h"

#include <cstring>
#include <limits>

#include "text/utf8.h"

namespace ruvo {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';

// Position of the first "ESC ]" at or after `from`, or npos. Only ESC bytes are visited, found by
// memchr, so a run of ordinary output is one library scan.
std::size_t find_introducer(std::string_view buf, std::size_t from) {
  const char* const base = buf.data();
  const char* const last = base + buf.size() - 1;  // an introducer must start before this byte
  const char* p = base + from;
  while (p < last) {
    p = static_cast<const char*>(std::memchr(p, kEsc, static_cast<std::size_t>(last - p)));
    if (p == nullptr) return std::string_view::npos;
    if (p[1] == ']') return static_cast<std::size_t>(p - base);
    ++p;
  }
  return std::string_view::npos;
}

struct Terminator {
  std::size_t at;
  std::size_t length;
};

// The first BEL, or ESC followed by a backslash, at or after `from`. An ESC followed by anything
// else, or one that ends the buffer, belongs to the payload.
std::optional<Terminator> find_terminator(std::string_view buf, std::size_t from) {
  const char* const base = buf.data();
  const char* const end = base + buf.size();
  const char* const start = base + from;
  const auto* bel = static_cast<const char*>(std::memchr(start, kBel, static_cast<std::size_t>(end - start)));
  const char* const limit = bel != nullptr ? bel : end;
  for (const char* p = start; p < limit; ++p) {
    p = static_cast<const char*>(std::memchr(p, kEsc, static_cast<std::size_t>(limit - p)));
    if (p == nullptr) break;
    if (p + 1 < end && p[1] == '\\') return Terminator{static_cast<std::size_t>(p - base), 2};
  }
  if (bel != nullptr) return Terminator{static_cast<std::size_t>(bel - base), 1};
  return std::nullopt;
}

// An optional sign, at least one digit and nothing else, within the signed 32-bit range.
std::optional<std::int32_t> parse_i32(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                      : std::numeric_limits<std::int32_t>::max();
  std::int64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::optional<ShellEvent> working_directory(std::string_view rest) {
  constexpr std::string_view kFileScheme = "file://";
  if (rest.starts_with(kFileScheme)) {
    // The host part is dropped without being looked at; the path is not decoded or normalised.
    const std::size_t slash = rest.find('/', kFileScheme.size());
    if (slash == std::string_view::npos) return std::nullopt;
    return ShellEvent{ShellEvent::Kind::CurrentDir, std::nullopt, std::string(rest.substr(slash))};
  }
  if (rest.empty()) return std::nullopt;
  return ShellEvent{ShellEvent::Kind::CurrentDir, std::nullopt, std::string(rest)};
}

std::optional<ShellEvent> prompt_mark(std::string_view rest) {
  if (rest.empty()) return std::nullopt;
  switch (rest.front()) {
    case 'A': return ShellEvent{ShellEvent::Kind::PromptStart, std::nullopt, {}};
    case 'B': return ShellEvent{ShellEvent::Kind::CommandLineStart, std::nullopt, {}};
    case 'C': return ShellEvent{ShellEvent::Kind::CommandStart, std::nullopt, {}};
    case 'D': {
      // The status is the second ';'-separated field: "D;130", "D;0;aid=5".
      std::optional<std::int32_t> status;
      if (const std::size_t first = rest.find(';'); first != std::string_view::npos) {
        std::string_view field = rest.substr(first + 1);
        field = field.substr(0, field.find(';'));
        status = parse_i32(field);
      }
      return ShellEvent{ShellEvent::Kind::CommandEnd, status, {}};
    }
    default: return std::nullopt;
  }
}

}  // namespace

void to_json(Json& out, const ShellEvent& event) {
  switch (event.kind) {
    case ShellEvent::Kind::PromptStart: out = {{"kind", "promptStart"}}; return;
    case ShellEvent::Kind::CommandLineStart: out = {{"kind", "commandLineStart"}}; return;
    case ShellEvent::Kind::CommandStart: out = {{"kind", "commandStart"}}; return;
    case ShellEvent::Kind::CommandEnd:
      out = {{"kind", "commandEnd"}, {"exit_code", nullptr}};
      if (event.exit_code) out["exit_code"] = *event.exit_code;
      return;
    case ShellEvent::Kind::CurrentDir: out = {{"kind", "currentDir"}, {"path", event.path}}; return;
  }
}

std::optional<ShellEvent> interpret_payload(std::string_view payload) {
  if (!text::is_valid_utf8(payload)) return std::nullopt;
  const std::size_t semicolon = payload.find(';');
  const std::string_view code = payload.substr(0, semicolon);
  const std::string_view rest =
      semicolon == std::string_view::npos ? std::string_view{} : payload.substr(semicolon + 1);
  if (code == "7") return working_directory(rest);
  if (code == "133") return prompt_mark(rest);
  return std::nullopt;
}

ShellIntegration::ShellIntegration() { pending_.reserve(256); }

std::vector<ShellEvent> ShellIntegration::feed(std::string_view chunk) {
  std::vector<ShellEvent> events;

  // Scans `buf` (the carried-over bytes followed by the chunk) and returns the suffix of it that
  // must be carried over to the next call.
  auto scan = [&events](std::string_view buf) -> std::string_view {
    std::size_t pos = 0;
    while (buf.size() - pos >= 2) {
      const std::size_t start = find_introducer(buf, pos);
      if (start == std::string_view::npos) break;
      const auto terminator = find_terminator(buf, start + 2);
      if (!terminator) {
        const std::string_view unfinished = buf.substr(start);
        return unfinished.size() > kMaxPending ? std::string_view{} : unfinished;
      }
      if (auto event = interpret_payload(buf.substr(start + 2, terminator->at - start - 2)))
        events.push_back(std::move(*event));
      pos = terminator->at + terminator->length;
    }
    // A trailing ESC may be the first half of an introducer split across chunks.
    if (pos < buf.size() && buf.back() == kEsc) return buf.substr(buf.size() - 1);
    return {};
  };

  if (pending_.empty()) {
    // The common case: nothing carried over, so the chunk is scanned where it lies.
    const std::string_view keep = scan(chunk);
    pending_.assign(keep.data(), keep.size());
  } else {
    pending_.append(chunk);
    const std::string_view keep = scan(pending_);
    pending_.erase(0, pending_.size() - keep.size());
  }
  return events;
}

}  // namespace ruvo
