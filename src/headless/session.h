#pragma once
// One headless session: JSON Lines requests in, one answer line per request out.
//
//   {"id": 1, "cmd": "open_file", "args": {...}}   -> {"id":1,"ok":...} | {"id":1,"bytes":"<b64>"}
//                                                     | {"id":1,"error":"..."}
//   {"id": 2, "openUrls": ["file:///..."]}         -> the open-request event, then {"id":2,"ok":null}
//
// Channel messages ({"channel":n,"message":...}) and events ({"event":"...","payload":...}) are
// written by the same writer, whole lines only, from whatever thread sends them.

#include <memory>
#include <string_view>

#include "headless/line_writer.h"
#include "lib/channel.h"
#include "lib/managed_state.h"
#include "lib/registry.h"

namespace ruvo::headless {

// Channel messages and named events as lines.
class LineSinks final : public ChannelSink, public EventSink {
 public:
  explicit LineSinks(std::shared_ptr<LineWriter> writer) : writer_(std::move(writer)) {}
  bool send(std::uint32_t channel, const Json& message) override;
  bool emit(std::string_view name, const Json& payload) override;

 private:
  std::shared_ptr<LineWriter> writer_;
};

class Session {
 public:
  Session(const Registry& registry, ManagedState& state, std::shared_ptr<LineWriter> writer);

  // Handles one request line and writes its answer. Any line is survivable.
  void handle_line(std::string_view line);
  // True once quit_app has been answered: the caller stops reading and ends the process.
  bool quit_requested() const { return quit_; }

 private:
  void run_command(const Json& id, std::string_view name, const Json& args);
  void open_urls(const Json& id, const Json& urls);
  void answer(const Json& id, const Answer& result);
  void answer_error(const Json& id, std::string_view text);

  const Registry& registry_;
  std::shared_ptr<LineWriter> writer_;
  std::shared_ptr<LineSinks> sinks_;
  Host host_;
  bool quit_ = false;
};

}  // namespace ruvo::headless
