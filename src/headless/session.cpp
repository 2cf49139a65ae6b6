/*
 * Turns each request line into a command dispatch or an open request, and writes the answer
 * through the same LineWriter that carries channel messages and events. handle_line checks the
 * request's shape first, so a malformed one gets an error answer instead of an exception from the
 * JSON accessors. Commands reach the sinks and the quit flag through host_, and their answer is
 * written only after dispatch returns.
 */
#include "headless/session.h"

#include <string>
#include <vector>

#include "commands/core.h"
#include "headless/base64.h"
#include "text/json.h"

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

// host_ refers to the object sinks_ owns, so sinks_ must stay declared before it. The quit
// callback captures this, which ties it to the session's address.
Session::Session(const Registry& registry, ManagedState& state, std::shared_ptr<LineWriter> writer)
    : registry_(registry),
      writer_(std::move(writer)),
      sinks_(std::make_shared<LineSinks>(writer_)),
      host_{state, sinks_, *sinks_, [this] { quit_ = true; }} {}

void Session::handle_line(std::string_view line) {
  // Accepts input with CRLF line ends, since the reader splits at the line feed alone.
  if (line.ends_with('\r')) line.remove_suffix(1);
  auto parsed = text::parse_json(line);
  if (!parsed.ok()) return answer_error(nullptr, "invalid JSON: " + parsed.error());
  const Json& request = parsed.value();
  if (!request.is_object()) return answer_error(nullptr, "a request must be a JSON object");

  auto id_it = request.find("id");
  // Without a usable id the error goes out with a null one; id 0 or an empty string is accepted.
  if (id_it == request.end() || id_it->is_null()) return answer_error(nullptr, "a request needs an id");
  const Json& id = *id_it;

  // openUrls wins when a request also carries a cmd, which is then ignored.
  if (auto urls = request.find("openUrls"); urls != request.end()) return open_urls(id, *urls);
  auto cmd = request.find("cmd");
  if (cmd == request.end()) return answer_error(id, "a request needs a cmd or openUrls");
  if (!cmd->is_string()) return answer_error(id, "cmd must be a string");
  auto args = request.find("args");
  // Missing args are passed on as null, leaving dispatch to judge whether the command needs any.
  run_command(id, cmd->get_ref<const std::string&>(), args == request.end() ? Json(nullptr) : *args);
}

void Session::run_command(const Json& id, std::string_view name, const Json& args) {
  answer(id, registry_.dispatch(name, args, host_));
}

// Plays the operating system's request to open documents, through the same path as the desktop
// shell: the paths are queued, then one event tells the page to drain the queue.
void Session::open_urls(const Json& id, const Json& urls) {
  if (!urls.is_array()) return answer_error(id, "openUrls must be an array of strings");
  // Every element is checked before anything is queued, because the conversion below throws on a
  // non-string.
  for (const Json& url : urls)
    if (!url.is_string()) return answer_error(id, "openUrls must be an array of strings");

  (void)queue_open_request(host_.state, *sinks_, urls.get<std::vector<std::string>>());
  // The answer is null even if no URL could be queued; it follows the event when there is one.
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
    // The text is spliced in unparsed, so it must already be valid JSON without a raw line feed,
    // or the one-line framing breaks.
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

// The text is dumped as a JSON string, so quotes and line feeds in a message are escaped and
// cannot split the line.
void Session::answer_error(const Json& id, std::string_view text) {
  (void)writer_->write_line(R"({"id":)" + dump_json(id) + R"(,"error":)" + dump_json(Json(text)) + "}");
}

}  // namespace ruvo::headless
