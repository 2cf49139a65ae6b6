#include "pty/pty_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <signal.h>
#include <thread>
#include <unistd.h>

#include "support/temp_dir.h"

namespace ruvo {
namespace {

using namespace std::chrono_literals;

// Collects the messages of every channel, in the order sent.
class RecordingSink final : public ChannelSink {
 public:
  bool send(std::uint32_t channel, const Json& message) override {
    std::lock_guard lock(mutex_);
    messages_[channel].push_back(message);
    if (on_data_ && message["type"] == "data") on_data_(++data_seen_);
    changed_.notify_all();
    return accepting_;
  }

  // The messages of `channel` once the last one is an exit message.
  std::vector<Json> until_exit(std::uint32_t channel) {
    std::unique_lock lock(mutex_);
    // The predicate is checked before sleeping, so an exit message that came earlier is not
    // missed. The 10 seconds turn a lost exit into a failed check instead of a hang.
    const bool done = changed_.wait_for(lock, 10s, [&] {
      auto& list = messages_[channel];
      return !list.empty() && list.back()["type"] == "exit";
    });
    EXPECT_TRUE(done) << "no exit message on channel " << channel;
    return messages_[channel];
  }

  void refuse() { accepting_ = false; }

  // Calls `on_data` (under the sink's lock) with the count of data messages so far, on each one.
  void watch_data(std::function<void(std::uint64_t)> on_data) {
    std::lock_guard lock(mutex_);
    on_data_ = std::move(on_data);
  }
  std::uint64_t data_count(std::uint32_t channel) {
    std::lock_guard lock(mutex_);
    std::uint64_t n = 0;
    for (const Json& m : messages_[channel]) n += m["type"] == "data";
    return n;
  }
  // Waits (bounded) until `done` holds for the messages of `channel`.
  bool wait_until(std::uint32_t channel, const std::function<bool(const std::vector<Json>&)>& done,
                  std::chrono::seconds timeout = 20s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return done(messages_[channel]); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::uint32_t, std::vector<Json>> messages_;
  std::atomic<bool> accepting_ = true;
  std::function<void(std::uint64_t)> on_data_;
  std::uint64_t data_seen_ = 0;
};

std::string all_data(const std::vector<Json>& messages) {
  std::string out;
  for (const Json& m : messages)
    if (m["type"] == "data") out += m["data"].get<std::string>();
  return out;
}

class PtyManagerTest : public ::testing::Test {
 protected:
  Channel channel(std::uint32_t n) { return Channel(sink_, n); }
  std::uint32_t create_sh(std::uint32_t channel_id) {
    auto id = manager_.create({80, 24, std::nullopt, "/bin/sh"}, channel(channel_id));
    EXPECT_TRUE(id.ok()) << id.error();
    // Session ids start at 1, so 0 can stand for a failed creation.
    return id.ok() ? *id : 0;
  }

  // Declared before manager_, so the manager is destroyed first, while the fixture still holds the
  // sink.
  std::shared_ptr<RecordingSink> sink_ = std::make_shared<RecordingSink>();
  PtyManager manager_;
};

TEST_F(PtyManagerTest, ShellEventsOfAChunkPrecedeItsDataAndExitComesLast) {
  const std::uint32_t id = create_sh(1);
  // printf turns the octal escapes into ESC and BEL only when it runs. The terminal's echo of this
  // line shows backslashes and digits, so the search below cannot mistake it for the sequences.
  ASSERT_TRUE(manager_.write(id, "printf '\\033]133;D;7\\007\\033]7;file://h/srv\\033\\\\'; exit 4\n").ok());
  const auto messages = sink_->until_exit(1);
  EXPECT_EQ(messages.back(), Json::parse(R"({"type":"exit","code":4})"));

  // Find the data message that carries the sequences; the two events come right before it.
  std::size_t carrier = 0;
  for (std::size_t i = 0; i < messages.size(); ++i)
    if (messages[i]["type"] == "data" && messages[i]["data"].get<std::string>().find("\x1b]7;file://h/srv") != std::string::npos &&
        messages[i]["data"].get<std::string>().find("\x1b]133;D;7\x07") != std::string::npos)
      carrier = i;
  // carrier is 0 when nothing was found, and the checks below need indices carrier - 2 and carrier
  // - 1, hence at least 2.
  ASSERT_GE(carrier, 2u) << all_data(messages);
  EXPECT_EQ(messages[carrier - 2], Json::parse(R"({"type":"shell","event":{"kind":"commandEnd","exit_code":7}})"));
  EXPECT_EQ(messages[carrier - 1], Json::parse(R"({"type":"shell","event":{"kind":"currentDir","path":"/srv"}})"));
  // The reader removes the session right after sending the exit message.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!manager_.list().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(manager_.list().empty());
  EXPECT_EQ(manager_.write(id, "x").error(), "session not found");
}

TEST_F(PtyManagerTest, EnvironmentNamesTheTerminal) {
  ::setenv("TERM", "dumb", 1);
  ::unsetenv("COLORTERM");
  const std::uint32_t id = create_sh(1);
  // The echoed line keeps $TERM and $COLORTERM unexpanded, so a match shows the values the shell
  // itself received.
  ASSERT_TRUE(manager_.write(id, "echo \"T=$TERM C=$COLORTERM\"; exit\n").ok());
  EXPECT_NE(all_data(sink_->until_exit(1)).find("T=xterm-256color C=truecolor"), std::string::npos);
}

TEST_F(PtyManagerTest, FailedCreationConsumesNoIdAndLeavesNoSession) {
  EXPECT_EQ(create_sh(1), 1u);
  auto failed = manager_.create({80, 24, std::nullopt, "/no/such/shell"}, channel(2));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "spawn failed: No such file or directory (os error 2)");
  // The id is 2 and not 3, because the failed attempt used none.
  EXPECT_EQ(create_sh(3), 2u);
  EXPECT_EQ(manager_.list().size(), 2u);
  for (std::uint32_t id : {1u, 2u}) ASSERT_TRUE(manager_.kill(id).ok());
  sink_->until_exit(1);
  sink_->until_exit(3);
}

TEST_F(PtyManagerTest, KillRemovesAtOnceAndTheReaderStillReportsTheExit) {
  const std::uint32_t id = create_sh(1);
  ASSERT_TRUE(manager_.kill(id).ok());
  EXPECT_EQ(manager_.kill(id).error(), "session not found");
  EXPECT_EQ(manager_.resize(id, 10, 10).error(), "session not found");
  // No polling here, unlike after a natural exit: kill drops the session before it returns. The
  // exit message may come later, with code 1 for death by a signal.
  EXPECT_TRUE(manager_.list().empty());
  EXPECT_EQ(sink_->until_exit(1).back(), Json::parse(R"({"type":"exit","code":1})"));
}

TEST_F(PtyManagerTest, AGoneChannelDoesNotStopTheSession) {
  sink_->refuse();
  const std::uint32_t id = create_sh(1);
  ASSERT_TRUE(manager_.write(id, "echo one; exit 5\n").ok());
  // The exit arrives after the shell's output, so it shows that the reader went on although send
  // kept answering false.
  EXPECT_EQ(sink_->until_exit(1).back(), Json::parse(R"({"type":"exit","code":5})"));
}

// A page that draws slowly: it acknowledges what it has drawn a little at a time, and the reader
// never runs further ahead of it than the high-water mark, yet every byte arrives.
TEST_F(PtyManagerTest, FlowControlHoldsTheShellBackWithoutDroppingOutput) {
  std::atomic<std::uint64_t> most_waiting{0};
  std::atomic<std::uint64_t> drawn{0};
  sink_->watch_data([&](std::uint64_t received) {
    const std::uint64_t waiting = received - drawn.load();
    if (waiting > most_waiting.load()) most_waiting = waiting;
  });
  auto id = manager_.create({80, 24, std::nullopt, "/bin/sh", true}, channel(1));
  ASSERT_TRUE(id.ok()) << id.error();
  constexpr std::size_t kBytes = 12 * 1024 * 1024;
  // The output starts after "---", which the echoed command line does not hold.
  ASSERT_TRUE(manager_.write(*id, "printf '\\055-\\055\\n'; head -c " + std::to_string(kBytes) + " /dev/zero | tr '\\0' x; exit 0\n").ok());

  // Nothing is drawn until the reader has stopped at the mark; then drawing resumes at its pace.
  ASSERT_TRUE(sink_->wait_until(1, [](const std::vector<Json>& m) {
    return std::count_if(m.begin(), m.end(), [](const Json& j) { return j["type"] == "data"; }) >=
           static_cast<long>(PtyManager::kFlowHighWater);
  }));
  std::atomic<bool> stop{false};
  std::thread drawer([&] {
    while (!stop) {
      const std::uint64_t received = sink_->data_count(1);
      if (const std::uint64_t fresh = received - drawn.load(); fresh > 0) {
        const auto step = static_cast<std::uint32_t>(std::min<std::uint64_t>(fresh, 64));
        drawn += step;
        (void)manager_.ack(*id, step);
      }
      std::this_thread::sleep_for(1ms);  // the page's pace, not a wait for a condition
    }
  });
  const auto messages = sink_->until_exit(1);
  stop = true;
  drawer.join();
  const std::string all = all_data(messages);
  const std::string out = all.substr(all.find("---"));
  EXPECT_EQ(std::count(out.begin(), out.end(), 'x'), static_cast<long>(kBytes));
  EXPECT_LE(most_waiting.load(), PtyManager::kFlowHighWater);
  EXPECT_EQ(messages.back(), Json::parse(R"({"type":"exit","code":0})"));
}

TEST_F(PtyManagerTest, FlowControlledDataEndsOnWholeCharacters) {
  sink_->watch_data([&](std::uint64_t) {});
  auto id = manager_.create({80, 24, std::nullopt, "/bin/sh", true}, channel(1));
  ASSERT_TRUE(id.ok()) << id.error();
  // 22-byte lines of three-byte characters, so reads of 8 KiB cut characters.
  ASSERT_TRUE(manager_.write(*id, "printf '\\055-\\055\\n'; yes '\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac' | head -n 20000; exit 0\n").ok());
  std::thread drawer([&] {
    for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;) {
      if (manager_.ack(*id, 16).ok()) std::this_thread::sleep_for(1ms);
      else break;  // the session has ended
    }
  });
  const auto messages = sink_->until_exit(1);
  drawer.join();
  const std::string all = all_data(messages);
  const std::string out = all.substr(all.find("---"));
  EXPECT_EQ(out.find("\xef\xbf\xbd"), std::string::npos) << "a character was cut";
  std::size_t euros = 0;
  for (std::size_t at = out.find("\xe2\x82\xac"); at != std::string::npos; at = out.find("\xe2\x82\xac", at + 3)) ++euros;
  EXPECT_EQ(euros, 7u * 20000u);
}

// The marks of a session, one short name each: the first three letters of the kind, "D<code>"
// for an end of command, "7<path>" for a working directory.
std::vector<std::string> marks_of(const std::vector<Json>& messages) {
  std::vector<std::string> marks;
  for (const Json& m : messages) {
    if (m["type"] != "shell") continue;
    const Json& event = m["event"];
    if (event["kind"] == "commandEnd") marks.push_back("D" + (event["exit_code"].is_null() ? "?" : event["exit_code"].dump()));
    else if (event["kind"] == "currentDir") marks.push_back("7" + event["path"].get<std::string>());
    else marks.push_back(event["kind"].get<std::string>().substr(0, 3));
  }
  return marks;
}

// bash and zsh, each with the user's own start-up file beside Ruvo's marks.
TEST_F(PtyManagerTest, IntegrationMarksPromptsAndKeepsTheUsersStartUp) {
  const struct {
    const char* shell;
    const char* rc;
  } shells[] = {{"/bin/bash", ".bashrc"}, {"/bin/zsh", ".zshrc"}};
  std::uint32_t channel_id = 0;
  for (const auto& c : shells) {
    if (::access(c.shell, X_OK) != 0) continue;
    SCOPED_TRACE(c.shell);
    testing::TempDir home;
    { std::ofstream(home.path() + "/" + c.rc) << "export RUVO_TEST_RC=read\n"; }
    testing::TempDir runtime;
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    auto id = manager_.create({80, 24, std::nullopt, c.shell, false, true}, channel(++channel_id));
    ASSERT_TRUE(id.ok()) << id.error();
    ASSERT_TRUE(manager_.write(*id, "echo rc=$RUVO_TEST_RC\r").ok());
    ASSERT_TRUE(manager_.write(*id, "false\r").ok());
    ASSERT_TRUE(manager_.write(*id, "exit 0\r").ok());
    const auto messages = sink_->until_exit(channel_id);
    const std::string cwd = "7" + home.path();
    const std::vector<std::string> expected{"pro", cwd, "com", "com", "D0", "pro", cwd, "com", "com", "D1", "pro", cwd, "com", "com"};
    // promptStart, currentDir, commandLineStart, then commandStart and commandEnd for each command.
    ASSERT_EQ(marks_of(messages), expected) << all_data(messages);
    EXPECT_NE(all_data(messages).find("rc=read"), std::string::npos);
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

// The folder's URL: what it cannot carry as it is is percent-encoded, byte by byte (bash encodes
// every byte outside ASCII, zsh only "%" and the space), so the page decodes it back to the name;
// a backslash in the name is a backslash, not the start of an escape.
TEST_F(PtyManagerTest, IntegrationReportsAFolderNamedOutsideAsciiByItsBytes) {
  const struct {
    const char* shell;
    const char* encoded;
  } shells[] = {{"/bin/bash", "/notes%20100%25%20%C3%A9%E6%97%A5%5Ct"}, {"/bin/zsh", "/notes%20100%25%20\xc3\xa9\xe6\x97\xa5\\t"}};
  std::uint32_t channel_id = 0;
  for (const auto& c : shells) {
    if (::access(c.shell, X_OK) != 0) continue;
    SCOPED_TRACE(c.shell);
    testing::TempDir home;
    const std::string folder = home.path() + "/notes 100% \xc3\xa9\xe6\x97\xa5\\t";
    std::filesystem::create_directory(folder);
    { std::ofstream(home.path() + "/.zshrc") << ""; }
    testing::TempDir runtime;
    const char* user_home = std::getenv("HOME");
    const std::string saved_home = user_home != nullptr ? user_home : "";
    ::setenv("HOME", home.path().c_str(), 1);  // no start-up files of the user's
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    auto id = manager_.create({80, 24, folder, c.shell, false, true}, channel(++channel_id));
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("HOME", saved_home.c_str(), 1);
    ASSERT_TRUE(id.ok()) << id.error();
    // The prompt after this line is in a UTF-8 locale, where a character of the name is not one byte.
    ASSERT_TRUE(manager_.write(*id, "export LC_ALL=C.UTF-8\r").ok());
    ASSERT_TRUE(manager_.write(*id, "exit 0\r").ok());
    std::vector<std::string> dirs;
    for (const Json& m : sink_->until_exit(channel_id))
      if (m["type"] == "shell" && m["event"]["kind"] == "currentDir") dirs.push_back(m["event"]["path"]);
    ASSERT_GE(dirs.size(), 2u);
    EXPECT_EQ(dirs.back(), home.path() + c.encoded);
  }
}

TEST_F(PtyManagerTest, EndAllLeavesNoShellEvenOneThatIgnoresTheHangUp) {
  std::vector<pid_t> shells;
  for (std::uint32_t channel_id : {1u, 2u}) {
    const std::uint32_t id = create_sh(channel_id);
    const std::string ignore = channel_id == 2 ? "trap '' HUP; " : "";
    ASSERT_TRUE(manager_.write(id, ignore + "echo pid=$$\n").ok());
    // The echoed line says "pid=$$"; the answer has digits.
    const std::regex answer("pid=([0-9]+)\\r?\\n");
    std::smatch found;
    std::string out;
    ASSERT_TRUE(sink_->wait_until(channel_id, [&](const std::vector<Json>& m) {
      out = all_data(m);
      return std::regex_search(out, found, answer);
    }));
    shells.push_back(static_cast<pid_t>(std::stol(found[1].str())));
  }
  manager_.end_all(200ms);
  EXPECT_TRUE(manager_.list().empty());
  for (std::uint32_t channel_id : {1u, 2u}) sink_->until_exit(channel_id);
  for (pid_t pid : shells) EXPECT_NE(::kill(pid, 0), 0) << "shell " << pid << " still runs";
}

TEST(IncompleteUtf8Tail, HoldsBackOnlyTheStartOfACharacter) {
  const struct {
    std::string_view bytes;
    std::size_t tail;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"a\xc3", 1},
      {"a\xc3\xa9", 0},
      {"\xe2\x82", 2},
      {"\xe2", 1},
      {"\xe2\x82\xac", 0},
      {"\xf0\x9f\x98", 3},
      {"\xf0\x9f\x98\x80", 0},
      {"\x80\x80\x80", 0},  // continuation bytes with no lead: never a character
      {"a\xff", 0},
      {"a\xc0", 0},  // an overlong lead can never start a character
  };
  for (const auto& c : cases) EXPECT_EQ(incomplete_utf8_tail(c.bytes), c.tail) << ::testing::PrintToString(std::string(c.bytes));
}

TEST(ChooseShell, RequestedThenShellVariableThenZsh) {
  ::setenv("SHELL", "/bin/bash", 1);
  EXPECT_EQ(choose_shell("/bin/sh"), "/bin/sh");
  EXPECT_EQ(choose_shell(""), "/bin/bash");
  EXPECT_EQ(choose_shell(std::nullopt), "/bin/bash");
  ::setenv("SHELL", "", 1);
  // An empty request falls through to SHELL, but an empty SHELL is returned as it is.
  EXPECT_EQ(choose_shell(std::nullopt), "");
  ::setenv("SHELL", "/bin/\xff", 1);
  // \xff is not valid UTF-8; such a value is treated like an unset variable.
  EXPECT_EQ(choose_shell(std::nullopt), "/bin/zsh");
  ::unsetenv("SHELL");
  EXPECT_EQ(choose_shell(std::nullopt), "/bin/zsh");
}

}  // namespace
}  // namespace ruvo
