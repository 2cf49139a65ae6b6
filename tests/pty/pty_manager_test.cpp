/*
 * Drives PtyManager with real /bin/sh sessions and judges it by the messages it sends. create ties
 * a session to a Channel on the shared RecordingSink, write feeds the shell, and a reader sends
 * data, shell and exit messages while the test thread goes on. until_exit blocks until an exit
 * message is last, so that tests look at a finished sequence. Channel numbers are chosen by the
 * test and are independent of session ids. choose_shell is tested apart, through the SHELL
 * variable.
 */
#include "pty/pty_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace ruvo {
namespace {

using namespace std::chrono_literals;

// Collects the messages of every channel, in the order sent.
class RecordingSink final : public ChannelSink {
 public:
  bool send(std::uint32_t channel, const Json& message) override {
    std::lock_guard lock(mutex_);
    messages_[channel].push_back(message);
    changed_.notify_all();
    // The message is recorded even when the answer is false, so a test can see what is still sent
    // to a channel that is gone.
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

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::uint32_t, std::vector<Json>> messages_;
  std::atomic<bool> accepting_ = true;
};

std::string all_data(const std::vector<Json>& messages) {
  std::string out;
  for (const Json& m : messages)
    if (m["type"] == "data") out += m["data"].get<std::string>();
  return out;
}

class PtyManagerTest : public testing::Test {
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
