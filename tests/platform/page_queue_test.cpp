#include "platform/page_queue.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace ruvo::platform {
namespace {

struct QueueFixture : ::testing::Test {
  std::atomic<int> wakes{0};
  std::shared_ptr<PageQueue> queue = std::make_shared<PageQueue>([this] { ++wakes; });
};

TEST_F(QueueFixture, TwoSenderThreadsKeepPerChannelOrder) {
  queue->set_page(1);
  PageChannelSink sink(queue, 1);
  constexpr int kCount = 10000;
  auto sender = [&](std::uint32_t channel) {
    for (int i = 0; i < kCount; ++i) ASSERT_TRUE(sink.send(channel, Json{{"i", i}}));
  };
  std::thread a(sender, 1), b(sender, 2);
  a.join();
  b.join();
  std::vector<std::string> calls;
  for (;;) {
    auto batch = queue->drain(64 * 1024);
    calls.insert(calls.end(), batch.calls.begin(), batch.calls.end());
    if (!batch.more) break;
  }
  ASSERT_EQ(calls.size(), 2u * kCount);
  int next[3] = {0, 0, 0};
  for (const auto& call : calls) {
    const int channel = call.starts_with("r.__channel(1,") ? 1 : 2;
    EXPECT_EQ(call, channel_call(static_cast<std::uint32_t>(channel), Json{{"i", next[channel]}}));
    ++next[channel];
  }
  EXPECT_EQ(next[1], kCount);
  EXPECT_EQ(next[2], kCount);
}

TEST_F(QueueFixture, WakesOncePerDrain) {
  queue->set_page(1);
  EXPECT_TRUE(queue->push(1, "a"));
  EXPECT_TRUE(queue->push(1, "b"));
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(queue->drain(1 << 20).calls, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(queue->push(1, "c"));
  EXPECT_EQ(wakes, 2);
}

TEST_F(QueueFixture, BatchesStopAtTheSizeLimitWithoutLosingOrder) {
  queue->set_page(1);
  for (const char* call : {"aaaa", "bbbb", "cccc"}) queue->push(1, call);
  auto first = queue->drain(6);
  EXPECT_EQ(first.calls, std::vector<std::string>{"aaaa"});
  EXPECT_TRUE(first.more);
  auto second = queue->drain(8);
  EXPECT_EQ(second.calls, (std::vector<std::string>{"bbbb", "cccc"}));
  EXPECT_FALSE(second.more);
  // One call larger than the limit still goes out, alone.
  queue->push(1, std::string(100, 'x'));
  EXPECT_EQ(queue->drain(6).calls.size(), 1u);
}

// A reload starts a new page: senders of the old one learn it is gone, and what they queued
// before the reload never reaches a channel of the new page that reuses the same number.
TEST_F(QueueFixture, CountsTheScriptStillQueued) {
  queue->set_page(1);
  const std::string a(100, 'a'), b(200, 'b'), c(300, 'c');
  ASSERT_TRUE(queue->push(1, a));
  ASSERT_TRUE(queue->push(1, b));
  ASSERT_TRUE(queue->push(1, c));
  EXPECT_EQ(queue->queued_bytes(), 600u);
  EXPECT_EQ(queue->drain(300).calls.size(), 2u);
  EXPECT_EQ(queue->queued_bytes(), 300u);
  // Entries of a page no longer shown leave the count as they are dropped.
  ASSERT_TRUE(queue->push(1, a));
  queue->set_page(2);
  ASSERT_TRUE(queue->push(2, b));
  EXPECT_EQ(queue->drain(1 << 20).calls, std::vector<std::string>{b});
  EXPECT_EQ(queue->queued_bytes(), 0u);
}

TEST_F(QueueFixture, ReloadDropsTheOldPage) {
  queue->set_page(1);
  PageChannelSink old_page(queue, 1);
  EXPECT_TRUE(old_page.send(1, "before"));
  queue->set_page(2);
  EXPECT_FALSE(old_page.send(1, "after"));
  PageChannelSink new_page(queue, 2);
  EXPECT_TRUE(new_page.send(1, "fresh"));
  EXPECT_EQ(queue->drain(1 << 20).calls, std::vector<std::string>{channel_call(1, "fresh")});
  queue->set_page(0);  // window closed
  EXPECT_FALSE(new_page.send(1, "late"));
  EXPECT_FALSE(queue->push(0, "x"));
}

TEST(PageCalls, ScriptsAreValidForAnyText) {
  EXPECT_EQ(event_call("ruvo://open-request", nullptr), R"(r.__event("ruvo://open-request",null))");
  EXPECT_EQ(channel_call(7, Json{{"data", "</script>\u2028"}}), "r.__channel(7,{\"data\":\"</script>\u2028\"})");
  // Bad UTF-8 from a terminal or a file name must not throw on the sender's thread.
  EXPECT_EQ(channel_call(1, Json(std::string("a\xff" "b"))), "r.__channel(1,\"a\xEF\xBF\xBD" "b\")");
  EXPECT_EQ(batch_script({"r.x()", "r.y()"}), "(r=>{if(!r)return;\nr.x();\nr.y();\n})(window.__RUVO__)");
}

}  // namespace
}  // namespace ruvo::platform
