#pragma once
// Per-call channels: a command receives a Channel for its "onEvent" argument and may send any
// number of JSON messages through it later, from any thread. The host behind the sink decides how
// messages reach the page (the headless host writes lines, the window shell queues them to the main
// loop); it keeps each channel's messages in the order sent. A send to a page that is gone fails,
// and senders ignore that: it never blocks.

#include <cstdint>
#include <memory>
#include <string_view>

#include "lib/json.h"

namespace ruvo {

class ChannelSink {
 public:
  virtual ~ChannelSink() = default;
  // Thread-safe. Returns false when the receiving side is gone.
  virtual bool send(std::uint32_t channel, const Json& message) = 0;
};

class Channel {
 public:
  Channel() = default;
  Channel(std::shared_ptr<ChannelSink> sink, std::uint32_t id) : sink_(std::move(sink)), id_(id) {}

  bool send(const Json& message) const { return sink_ && sink_->send(id_, message); }
  std::uint32_t id() const { return id_; }

 private:
  std::shared_ptr<ChannelSink> sink_;
  std::uint32_t id_ = 0;
};

// The prefix of a channel reference in an argument object: "__RUVO_CHANNEL__:<n>".
inline constexpr std::string_view kChannelPrefix = "__RUVO_CHANNEL__:";

// Named events to every listener of the page ("ruvo://open-request", menu activations, ...).
class EventSink {
 public:
  virtual ~EventSink() = default;
  // Thread-safe. Returns false when the event could not be delivered.
  virtual bool emit(std::string_view name, const Json& payload) = 0;
};

}  // namespace ruvo
