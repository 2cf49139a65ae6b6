#pragma once
// The command registry: one table of named commands, each with its argument keys in decoding order.
// Dispatch looks a name up by exact text, decodes the arguments (stopping at the first failure),
// runs the command to completion on the calling thread and yields one answer.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "lib/channel.h"
#include "lib/managed_state.h"
#include "lib/result.h"

namespace ruvo {

// Raw bytes answered as they are (only read_file_binary answers this way).
struct RawBytes {
  std::string data;
};

// A JSON value already serialised to compact text, which hosts send as it is. Commands whose
// answers run to megabytes (the folder tree) write their text directly instead of building a
// document of a hundred thousand nodes only to serialise it once.
struct JsonText {
  std::string text;
};

// One answer: a JSON value (as a document or as text), raw bytes, or an error text.
class Answer {
 public:
  static Answer value(Json v) { return Answer(std::move(v)); }
  static Answer raw_json(std::string text) { return Answer(JsonText{std::move(text)}); }
  static Answer bytes(std::string data) { return Answer(RawBytes{std::move(data)}); }
  static Answer error(std::string text) { return Answer(Error{std::move(text)}); }
  static Answer null() { return Answer(Json(nullptr)); }

  template <class T>
  static Answer from(Result<T> result) {
    if (!result.ok()) return Answer(std::move(result).take_error());
    if constexpr (std::is_same_v<T, RawBytes>)
      return Answer(std::move(result).value());
    else
      return Answer(Json(std::move(result).value()));
  }
  static Answer from(Result<void> result) {
    return result.ok() ? null() : Answer(std::move(result).take_error());
  }

  bool is_value() const { return kind_.index() == 0; }
  bool is_bytes() const { return kind_.index() == 1; }
  bool is_error() const { return kind_.index() == 2; }
  bool is_json_text() const { return kind_.index() == 3; }
  const Json& json() const { return std::get<0>(kind_); }
  const std::string& bytes_data() const { return std::get<1>(kind_).data; }
  const std::string& error_text() const { return std::get<2>(kind_).text; }
  const std::string& json_text() const { return std::get<3>(kind_).text; }

 private:
  explicit Answer(Json v) : kind_(std::in_place_index<0>, std::move(v)) {}
  explicit Answer(RawBytes b) : kind_(std::in_place_index<1>, std::move(b)) {}
  explicit Answer(Error e) : kind_(std::in_place_index<2>, std::move(e)) {}
  explicit Answer(JsonText t) : kind_(std::in_place_index<3>, std::move(t)) {}
  std::variant<Json, RawBytes, Error, JsonText> kind_;
};

// Any passes the JSON value through undecoded (store values, menu descriptions, dialog filters); a
// present null is a value for it, not an absent key.
enum class ArgType { String, Bool, U16, U32, Channel, Any };

struct ArgSpec {
  std::string key;
  ArgType type;
  bool optional = false;
};

// Arguments after decoding. Accessors assume the key was declared with that type; optional keys
// that were absent or null read as std::nullopt.
class Args {
 public:
  using Value = std::variant<std::string, bool, std::uint32_t, Channel, Json>;

  const std::string& str(std::string_view key) const { return std::get<std::string>(at(key)); }
  bool boolean(std::string_view key) const { return std::get<bool>(at(key)); }
  std::uint32_t u32(std::string_view key) const { return std::get<std::uint32_t>(at(key)); }
  std::uint16_t u16(std::string_view key) const { return static_cast<std::uint16_t>(u32(key)); }
  const Channel& channel(std::string_view key) const { return std::get<Channel>(at(key)); }
  const Json& json(std::string_view key) const { return std::get<Json>(at(key)); }

  std::optional<std::string> opt_str(std::string_view key) const;
  std::optional<bool> opt_bool(std::string_view key) const;
  std::optional<std::uint32_t> opt_u32(std::string_view key) const;
  // Null when the key was absent.
  const Json* opt_json(std::string_view key) const;
  bool has(std::string_view key) const { return values_.find(key) != values_.end(); }

  void set(std::string key, Value value) { values_.insert_or_assign(std::move(key), std::move(value)); }

 private:
  const Value& at(std::string_view key) const;
  std::map<std::string, Value, std::less<>> values_;
};

// What a command may reach besides its arguments.
struct Host {
  ManagedState& state;
  std::shared_ptr<ChannelSink> channels;  // turns channel references into Channels
  EventSink& events;
  std::function<void()> request_quit;     // ends the process once the current answer is out
};

using Handler = std::function<Answer(const Args&, Host&)>;

// Where a host may run a command. MainThread rows touch the toolkit, or depend on arriving in the
// order the page sent them (terminal input, saves, scope changes); the window shell runs them on its
// main thread one at a time. AnyThread rows only read through locked state and the file system, so
// the shell runs them on worker threads beside everything else: a long one (a 50 MiB read, a tree
// walk, an update check) delays no other command.
enum class Affinity { MainThread, AnyThread };

struct Command {
  std::string name;
  std::vector<ArgSpec> args;
  Handler handler;
  Affinity affinity = Affinity::MainThread;
};

// Wraps `fn(state, args)` as a handler that runs with the managed state object T; a Result answer
// becomes the command's answer through Answer::from. Hosts manage every state before the first
// command, so a missing state is a host that was assembled wrong and answers an error, not a crash.
//
//   registry.add({"pty_kill", {{"id", ArgType::U32}},
//                 with_state<PtyManager>([](PtyManager& m, const Args& a) { return m.kill(a.u32("id")); })});
template <class T, class F>
Handler with_state(F fn) {
  return [fn = std::move(fn)](const Args& args, Host& host) -> Answer {
    T* state = host.state.find<T>();
    if (state == nullptr) return Answer::error("the host manages no state for this command");
    if constexpr (std::is_same_v<decltype(fn(*state, args)), Answer>)
      return fn(*state, args);
    else
      return Answer::from(fn(*state, args));
  };
}

class Registry {
 public:
  // Adding a name twice is a programming error; the later row is refused.
  Result<void> add(Command command);
  // Never throws: an exception escaping a handler (a bug, or memory running out) is answered as an
  // error text, so it cannot unwind into the host's event loop.
  Answer dispatch(std::string_view name, const Json& arguments, Host& host) const;
  bool contains(std::string_view name) const { return commands_.find(name) != commands_.end(); }
  // MainThread for a name that is not registered (its answer is an error, given where any is).
  Affinity affinity(std::string_view name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? Affinity::MainThread : it->second.affinity;
  }

 private:
  std::map<std::string, Command, std::less<>> commands_;
};

// Decodes `arguments` by `specs`; exposed for tests and for hosts that check before running.
Result<Args> decode_args(std::string_view command, const std::vector<ArgSpec>& specs,
                         const Json& arguments, const std::shared_ptr<ChannelSink>& channels);

// The shell's own error texts.
std::string command_not_found(std::string_view name);
std::string missing_key(std::string_view command, std::string_view key);
std::string invalid_args(std::string_view command, std::string_view key, std::string_view why);

}  // namespace ruvo
