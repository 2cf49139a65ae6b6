/*
 * Formats messages as JavaScript calls and queues them for the main loop. Senders append under the
 * mutex; drain() takes the oldest first and discards entries stamped for another page load. A
 * batch cut short by the limit leaves the wake pending, so the caller must drain again.
 */
#include "platform/page_queue.h"

namespace ruvo::platform {

namespace {

std::string to_script_json(const Json& value) {
  // JSON is a JavaScript expression; replacing bad UTF-8 keeps a lossy path from throwing.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string channel_call(std::uint32_t channel, const Json& message) {
  return "r.__channel(" + std::to_string(channel) + "," + to_script_json(message) + ")";
}

std::string event_call(std::string_view name, const Json& payload) {
  return "r.__event(" + to_script_json(Json(std::string(name))) + "," + to_script_json(payload) + ")";
}

std::string batch_script(const std::vector<std::string>& calls) {
  // Without a bridge object r is undefined, and the script returns before any call.
  std::string script = "(r=>{if(!r)return;\n";
  for (const auto& call : calls) {
    script += call;
    script += ";\n";
  }
  script += "})(window.__RUVO__)";
  return script;
}

bool PageQueue::push(std::uint64_t page, std::string call) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (page == 0 || page != page_.load()) return false;
    bytes_ += call.size();
    entries_.push_back({page, std::move(call)});
    wake = !wake_pending_;
    wake_pending_ = true;
  }
  // Runs after the lock is released, so a wake that re-enters the queue cannot deadlock.
  if (wake) wake_();
  return true;
}

PageQueue::Batch PageQueue::drain(std::size_t max_bytes) {
  Batch batch;
  std::size_t bytes = 0;
  const std::uint64_t current = page_.load();
  std::lock_guard lock(mutex_);
  while (!entries_.empty()) {
    Entry& entry = entries_.front();
    if (entry.page == current) {
      // The first call is taken whatever its size, or an oversized one would never leave. With
      // max_bytes 100, calls of 60 and 50 make 110, so the second waits.
      if (!batch.calls.empty() && bytes + entry.call.size() > max_bytes) {
        batch.more = true;
        return batch;
      }
      bytes += entry.call.size();
    }
    // Must precede the move, which leaves the string's size unspecified.
    bytes_ -= entry.call.size();
    if (entry.page == current) batch.calls.push_back(std::move(entry.call));
    entries_.pop_front();
  }
  wake_pending_ = false;
  return batch;
}

std::size_t PageQueue::queued_bytes() {
  std::lock_guard lock(mutex_);
  return bytes_;
}

}  // namespace ruvo::platform
