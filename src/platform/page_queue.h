#pragma once
// Messages for the page (channel messages and named events), delivered on the main loop in the
// order senders produced them. Senders run on any thread and never block on the page; each entry
// is stamped with the page load it was meant for, so a message sent before a reload is dropped
// rather than handed to a channel of the new page that happens to reuse its number.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lib/channel.h"

namespace ruvo::platform {

// The calls a batch evaluates: `__channel(n, message)` and `__event(name, payload)` of the bridge
// script. Invalid UTF-8 in strings becomes U+FFFD instead of failing.
std::string channel_call(std::uint32_t channel, const Json& message);
std::string event_call(std::string_view name, const Json& payload);
// One script running `calls` in order; the bridge functions catch a failing handler, so one bad
// handler does not drop the rest of the batch.
std::string batch_script(const std::vector<std::string>& calls);

class PageQueue {
 public:
  // `wake` asks the main loop to call drain() soon; it is called from any thread, at most once
  // until the next drain.
  explicit PageQueue(std::function<void()> wake) : wake_(std::move(wake)) {}

  // The page load now shown; entries for earlier loads are dropped. 0 means no page (closed).
  void set_page(std::uint64_t page) { page_.store(page); }
  std::uint64_t page() const { return page_.load(); }

  // Thread-safe. False (and nothing queued) when `page` is no longer the page shown.
  bool push(std::uint64_t page, std::string call);

  struct Batch {
    std::vector<std::string> calls;
    bool more = false;  // the size limit stopped the batch: drain again
  };
  // Main loop: the oldest entries for the current page, up to about `max_bytes` of script.
  Batch drain(std::size_t max_bytes);
  // How much script is queued, entries of pages no longer shown included (senders may be adding more).
  std::size_t queued_bytes();

 private:
  struct Entry {
    std::uint64_t page;
    std::string call;
  };
  std::function<void()> wake_;
  std::atomic<std::uint64_t> page_{0};
  std::mutex mutex_;
  std::deque<Entry> entries_;
  std::size_t bytes_ = 0;
  bool wake_pending_ = false;
};

// Channel sink of one page load: channels decoded while that page was shown send through it.
class PageChannelSink : public ChannelSink {
 public:
  PageChannelSink(std::shared_ptr<PageQueue> queue, std::uint64_t page)
      : queue_(std::move(queue)), page_(page) {}
  bool send(std::uint32_t channel, const Json& message) override {
    return queue_->push(page_, channel_call(channel, message));
  }

 private:
  std::shared_ptr<PageQueue> queue_;
  std::uint64_t page_;
};

}  // namespace ruvo::platform
