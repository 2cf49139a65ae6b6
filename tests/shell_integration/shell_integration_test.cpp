/*
 * Checks the recognition of OSC sequences in terminal output, one layer at a time.
 * interpret_payload maps the text between introducer and terminator to at most one event, the Json
 * conversion gives the event its wire form, and ShellIntegration::feed cuts payloads out of a
 * chunked stream. feed keeps unfinished text between calls, visible through pending(), so one
 * parser has to receive the chunks of one stream in order. The last two tests cut a stream in many
 * places and demand the same events.
 */
#include "shell_integration/shell_integration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ruvo {
namespace {

using Kind = ShellEvent::Kind;
using namespace std::string_literals;

const ShellEvent kPromptStart{Kind::PromptStart, std::nullopt, {}};
const ShellEvent kCommandLineStart{Kind::CommandLineStart, std::nullopt, {}};
const ShellEvent kCommandStart{Kind::CommandStart, std::nullopt, {}};
// The smallest code is passed as -2147483647 - 1, because 2147483648 by itself does not fit an
// int.
ShellEvent command_end(std::optional<std::int32_t> code) { return {Kind::CommandEnd, code, {}}; }
ShellEvent current_dir(std::string path) { return {Kind::CurrentDir, std::nullopt, std::move(path)}; }

// Ends with BEL; cases that need the other terminator, ESC and a backslash, write it out.
std::string osc(std::string_view payload) { return "\x1b]"s + std::string(payload) + "\x07"; }

struct PayloadCase {
  std::string payload;
  // nullopt means no event at all, which differs from a CommandEnd without a code.
  std::optional<ShellEvent> expected;
};

TEST(InterpretPayload, RecognisesWorkingDirectoryAndPromptMarks) {
  const std::vector<PayloadCase> cases = {
      {"133;A", kPromptStart},
      {"133;A;cl=m", kPromptStart},
      {"133;Axyz", kPromptStart},
      {"133;B", kCommandLineStart},
      {"133;C", kCommandStart},
      {"133;D;130", command_end(130)},
      {"133;D", command_end(std::nullopt)},
      {"133;D;", command_end(std::nullopt)},
      {"133;D;-1", command_end(-1)},
      {"133;D;+7", command_end(7)},
      {"133;D;007", command_end(7)},
      {"133;D;0;aid=5", command_end(0)},
      {"133;D;2147483647", command_end(2147483647)},
      {"133;D;-2147483648", command_end(-2147483647 - 1)},
      {"133;D;2147483648", command_end(std::nullopt)},
      {"133;D;-2147483649", command_end(std::nullopt)},
      {"133;D;99999999999999999999", command_end(std::nullopt)},
      {"133;D;-", command_end(std::nullopt)},
      {"133;D;1x", command_end(std::nullopt)},
      {"133;D; 1", command_end(std::nullopt)},
      {"133;Dx;4", command_end(4)},
      {"133;E", std::nullopt},
      {"133;a", std::nullopt},
      {"133;", std::nullopt},
      {"133", std::nullopt},
      {"7;file://host/Users/me", current_dir("/Users/me")},
      {"7;file:///tmp", current_dir("/tmp")},
      {"7;file://localhost/a%20b?q#f", current_dir("/a%20b?q#f")},
      {"7;file://host//x", current_dir("//x")},
      {"7;file://host", std::nullopt},
      {"7;/plain/path", current_dir("/plain/path")},
      {"7;relative;with;semicolons", current_dir("relative;with;semicolons")},
      {"7;FILE://h/x", current_dir("FILE://h/x")},
      {"7;file:/x", current_dir("file:/x")},
      {"7;/caf\xc3\xa9", current_dir("/caf\xc3\xa9")},
      {"7;", std::nullopt},
      {"7", std::nullopt},
      {"07;/x", std::nullopt},
      {" 7;/x", std::nullopt},
      {"0;window title", std::nullopt},
      {"2;title", std::nullopt},
      {"", std::nullopt},
      {"7;/\xff", std::nullopt},
      {"7;/\xc0\xaf", std::nullopt},          // overlong "/"
      {"7;/\xed\xa0\x80", std::nullopt},      // surrogate
      {"7;/\xf4\x90\x80\x80", std::nullopt},  // above U+10FFFF
      {"7;/\xe2\x82", std::nullopt},          // truncated
      {"133;A\xff", std::nullopt},
  };
  for (const auto& c : cases) {
    // PrintToString escapes control and invalid bytes, which keeps the trace readable.
    SCOPED_TRACE(testing::PrintToString(c.payload));
    EXPECT_EQ(interpret_payload(c.payload), c.expected);
  }
}

// The wire text itself, so that "kind" leading each message is checked too.
TEST(ShellEventJson, UsesTheWireNamesKindFirst) {
  // An unknown exit code is written as null, while events of other kinds have no exit_code member.
  const struct {
    ShellEvent event;
    const char* wire;
  } cases[] = {
      {kPromptStart, R"({"kind":"promptStart"})"},
      {kCommandLineStart, R"({"kind":"commandLineStart"})"},
      {kCommandStart, R"({"kind":"commandStart"})"},
      {command_end(0), R"({"kind":"commandEnd","exit_code":0})"},
      {command_end(std::nullopt), R"({"kind":"commandEnd","exit_code":null})"},
      {current_dir("/tmp"), R"({"kind":"currentDir","path":"/tmp"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(ruvo::Json(c.event).dump(), c.wire);
}

// Each step feeds one chunk and states the events it must yield and what must stay pending.
struct Step {
  std::string chunk;
  std::vector<ShellEvent> events;
  // The exact bytes carried over to the next chunk, introducer included.
  std::string pending;
};

struct StreamCase {
  std::string name;
  std::vector<Step> steps;
};

TEST(ShellIntegrationFeed, KeepsOnlyWhatCanStillBecomeASequence) {
  // With the two introducer bytes this makes 4096, the most that may stay pending.
  const std::string long_payload = "7;/" + std::string(4091, 'x');  // 4094 bytes
  // The limit counts unfinished text with its introducer: ESC ]7; is 4 bytes, and 4093 more make
  // 4097, one too many. In the growth case 5 + 3000 = 3005 bytes are kept, but 6005 are dropped.
  // Nothing remembers an abandoned sequence, so its late terminator is plain text. An ESC within a
  // payload ends it only if a backslash follows. The literal "\x1b" "b" is split because \x1bb
  // would be read as a single hex escape.
  const std::vector<StreamCase> cases = {
      {"plain output is dropped", {{"hello world\r\n", {}, ""}}},
      {"a CSI sequence is not an OSC", {{"\x1b[31mred\x1b[0m", {}, ""}}},
      {"BEL terminator", {{"a" + osc("133;A") + "b", {kPromptStart}, ""}}},
      {"ST terminator", {{"\x1b]133;A\x1b\\", {kPromptStart}, ""}}},
      {"two sequences in stream order",
       {{osc("133;D;0") + "$ " + "\x1b]7;file:///home\x1b\\", {command_end(0), current_dir("/home")}, ""}}},
      {"trailing ESC is kept, then completes an introducer",
       {{"output\x1b", {}, "\x1b"}, {"]133;A\x07", {kPromptStart}, ""}}},
      {"trailing ESC that starts a CSI is dropped next time", {{"x\x1b", {}, "\x1b"}, {"[0m", {}, ""}}},
      {"ESC ESC at the end keeps one ESC", {{"\x1b\x1b", {}, "\x1b"}}},
      {"lone introducer stays pending", {{"ab\x1b]", {}, "\x1b]"}, {"133;B\x07", {kCommandLineStart}, ""}}},
      {"ST split between chunks",
       {{"\x1b]133;C\x1b", {}, "\x1b]133;C\x1b"}, {"\\rest", {kCommandStart}, ""}}},
      {"BEL in a chunk without ESC completes the pending sequence",
       {{"\x1b]7;/a", {}, "\x1b]7;/a"}, {"bc\x07tail", {current_dir("/abc")}, ""}}},
      {"ESC not followed by backslash stays in the payload",
       {{"\x1b]7;/a\x1b" "b\x07", {current_dir("/a\x1b" "b")}, ""}}},
      {"ESC right before BEL belongs to the payload", {{"\x1b]7;/a\x1b\x07", {current_dir("/a\x1b")}, ""}}},
      {"invalid UTF-8 payload is consumed and parsing goes on",
       {{osc("7;/\xff") + osc("133;A"), {kPromptStart}, ""}}},
      {"empty payload yields nothing", {{"\x1b]\x07", {}, ""}}},
      {"ESC after a completed sequence is kept", {{osc("133;A") + "\x1b", {kPromptStart}, "\x1b"}}},
      {"text after a completed sequence is dropped", {{osc("133;A") + "x", {kPromptStart}, ""}}},
      {"text before an unfinished sequence is dropped", {{"abc\x1b]7;/x", {}, "\x1b]7;/x"}}},
      {"an introducer inside a payload is payload",
       {{"\x1b]7;/a\x1b]133;A\x07", {current_dir("/a\x1b]133;A")}, ""}}},
      {"4096 bytes in all stay pending",
       {{"\x1b]" + long_payload, {}, "\x1b]" + long_payload}, {"\x07", {current_dir(long_payload.substr(2))}, ""}}},
      {"4097 bytes are abandoned and the rest is ignored",
       {{"\x1b]7;" + std::string(4093, 'x'), {}, ""}, {"/tail\x07", {}, ""}}},
      {"5000 bytes without terminator are abandoned",
       {{"\x1b]7;/" + std::string(5000, 'y'), {}, ""}, {"\x07", {}, ""}}},
      {"growth past the limit over several chunks abandons the sequence",
       {{"\x1b]7;/", {}, "\x1b]7;/"}, {std::string(3000, 'z'), {}, "\x1b]7;/" + std::string(3000, 'z')},
        {std::string(3000, 'z'), {}, ""}, {"\x07" + osc("133;A"), {kPromptStart}, ""}}},
      {"an abandoned sequence keeps nothing, not even a trailing ESC",
       {{"\x1b]" + std::string(5000, 'q') + "\x1b", {}, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One parser serves all steps of a case, so what a step leaves pending takes part in the next.
    ShellIntegration parser;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      EXPECT_EQ(parser.feed(c.steps[i].chunk), c.steps[i].events);
      EXPECT_EQ(parser.pending(), c.steps[i].pending);
    }
  }
}

// A stream whose sequences all fit the limit yields the same events however it is cut.
TEST(ShellIntegrationFeed, EventsDoNotDependOnWhereTheStreamIsCut) {
  // Mixes CSI codes, both terminators, a stray ESC right before an introducer and a two-byte
  // character. Seven OSC sequences give six events, because the window title yields none.
  const std::string stream = "\x1b[1mbold\x1b[0m" + osc("133;A") + "$ \x1b]133;B\x1b\\ls\r\n" +
                             osc("133;C") + "a.txt\x1b\x1b]7;file://h/w\x1b\\" + osc("0;title") +
                             "\x1b]133;D;2\x1b\\" + osc("7;/caf\xc3\xa9");
  const std::vector<ShellEvent> expected = {kPromptStart,      kCommandLineStart, kCommandStart,
                                            current_dir("/w"), command_end(2),    current_dir("/caf\xc3\xa9")};
  // The uncut stream comes first, so that a failure in the loops below is down to the cutting.
  ShellIntegration whole;
  ASSERT_EQ(whole.feed(stream), expected);

  // With a <= b these loops give every split into three parts, empty ones included. Cuts fall
  // inside each introducer, each two-byte terminator and the é, so a payload can be judged as
  // UTF-8 only once it is complete.
  for (std::size_t a = 0; a <= stream.size(); ++a) {
    for (std::size_t b = a; b <= stream.size(); ++b) {
      ShellIntegration parser;
      std::vector<ShellEvent> got;
      for (auto part : {stream.substr(0, a), stream.substr(a, b - a), stream.substr(b)}) {
        auto events = parser.feed(part);
        got.insert(got.end(), events.begin(), events.end());
      }
      ASSERT_EQ(got, expected) << "cut at " << a << " and " << b;
      // The stream ends with a terminator, so anything still pending would be text that should
      // have been consumed.
      ASSERT_TRUE(parser.pending().empty());
    }
  }
}

TEST(ShellIntegrationFeed, ByteAtATimeMatchesWholeStream) {
  std::string stream;
  // Each exit code equals its line number, so a lost, doubled or swapped event shows in the final
  // comparison.
  for (int i = 0; i < 50; ++i) stream += "line " + std::to_string(i) + "\r\n" + osc("133;D;" + std::to_string(i));
  ShellIntegration parser;
  std::vector<ShellEvent> got;
  for (char c : stream) {
    // The view points at the loop variable and is valid only for this turn, so the parser has to
    // copy what it keeps.
    auto events = parser.feed(std::string_view(&c, 1));
    got.insert(got.end(), events.begin(), events.end());
  }
  // Fatal on a mismatch, since the loop below indexes got up to 49.
  ASSERT_EQ(got.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], command_end(i));
}

}  // namespace
}  // namespace ruvo
