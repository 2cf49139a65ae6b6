#include "headless/session.h"

#include <vector>

#include "headless/base64.h"
#include "lib/open_request.h"
#include "text/json.h"
#include "text/utf8.h"
#include "workspace/ruvo_state.h"

namespace ruvo::headless {

using text::dump_json;

bool LineSinks::send(std::uint32_t channel, const Json& message) {
  return writer_->write_line(R"({"channel":)" + std::to_string(channel) + R"(,"message":)" +
                             dump_json(message) + "}");
}

bool LineSinks::emit(std::string_view name, const Json& payload) {
  return writer_->write_line(R"({"event":)" + dump_json(Json(name)) + R"(,"payload":)" +
                             dump_json(payload) + "}");
}

Session::Session(const Registry& registry, ManagedState& state, std::shared_ptr<LineWriter> writer)
    : registry_(registry),
      writer_(std::move(writer)),
      sinks_(std::make_shared<LineSinks>(writer_)),
      host_{state, sinks_, *sinks_, [this] { quit_ = true; }} {}

void Session::handle_line(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  auto parsed = text::parse_json(line);
  if (!parsed.ok()) return answer_error(nullptr, "invalid JSON: " + parsed.error());
  const Json& request = parsed.value();
  if (!request.is_object()) return answer_error(nullptr, "a request must be a JSON object");

  auto id_it = request.find("id");
  if (id_it == request.end() || id_it->is_null()) return answer_error(nullptr, "a request needs an id");
  const Json& id = *id_it;

  if (auto urls = request.find("openUrls"); urls != request.end()) return open_urls(id, *urls);
  auto cmd = request.find("cmd");
  if (cmd == request.end()) return answer_error(id, "a request needs a cmd or openUrls");
  if (!cmd->is_string()) return answer_error(id, "cmd must be a string");
  auto args = request.find("args");
  run_command(id, cmd->get_ref<const std::string&>(), args == request.end() ? Json(nullptr) : *args);
}

void Session::run_command(const Json& id, std::string_view name, const Json& args) {
  answer(id, registry_.dispatch(name, args, host_));
}

// Plays the operating system's request to open documents: each URL that converts to a local path
// is queued, then one event tells the page to drain the queue. A failed queue (poisoned lock) drops
// the paths silently, as the desktop shell does.
void Session::open_urls(const Json& id, const Json& urls) {
  if (!urls.is_array()) return answer_error(id, "openUrls must be an array of strings");
  for (const Json& url : urls)
    if (!url.is_string()) return answer_error(id, "openUrls must be an array of strings");

  std::vector<std::string> paths;
  for (const Json& url : urls) {
    if (auto path = file_url_to_path(url.get_ref<const std::string&>()))
      paths.push_back(text::decode_lossy(std::move(*path)));
  }
  auto* state = host_.state.find<workspace::RuvoState>();
  if (!paths.empty() && state && state->queue_open_paths(std::move(paths)).ok())
    (void)sinks_->emit("ruvo://open-request", nullptr);
  answer(id, Answer::null());
}

void Session::answer(const Json& id, const Answer& result) {
  if (result.is_error()) return answer_error(id, result.error_text());
  // Built in one buffer so that the id leads and a large result is not copied again.
  std::string line = R"({"id":)" + dump_json(id);
  if (result.is_bytes()) {
    line += R"(,"bytes":")";
    line += base64_encode(result.bytes_data());
    line += "\"}";
  } else if (result.is_json_text()) {
    line += R"(,"ok":)";
    line += result.json_text();
    line += '}';
  } else {
    line += R"(,"ok":)";
    text::append_json(line, result.json());
    line += '}';
  }
  (void)writer_->write_line(std::move(line));
}

void Session::answer_error(const Json& id, std::string_view text) {
  (void)writer_->write_line(R"({"id":)" + dump_json(id) + R"(,"error":)" + dump_json(Json(text)) + "}");
}

}  // namespace ruvo::headless
