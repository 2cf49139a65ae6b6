/*
 * Holds the command table and carries a call from its name to its answer. dispatch finds the row,
 * decode_args checks the JSON arguments against the row's specs and fills an Args, and the handler
 * reads that Args through its typed accessors. Failures on the way become error answers built from
 * the shared text helpers. Rows are added through add, and dispatch leaves the table unchanged.
 */
#include "lib/registry.h"

#include <charconv>
#include <exception>
#include <limits>

namespace ruvo {

std::string command_not_found(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

std::string missing_key(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string invalid_args(std::string_view command, std::string_view key, std::string_view why) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " +
         std::string(why);
}

namespace {

// The decoder's description of what it found, in the wording of serde-style decoders.
std::string describe(const Json& v) {
  // Arrays and objects are named without their contents, while other kinds carry their value. With
  // type_fault, 1.5 given for a u16 reads "invalid type: floating point `1.5`, expected u16".
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case Json::value_t::string: return "string " + v.dump();
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

std::string expected_name(ArgType type) {
  switch (type) {
    case ArgType::String: return "a string";
    case ArgType::Bool: return "a boolean";
    case ArgType::U16: return "u16";
    case ArgType::U32: return "u32";
    case ArgType::Channel: return "a channel reference \"__RUVO_CHANNEL__:<id>\"";
    case ArgType::Any: return "any JSON value";
  }
  return "a value";
}

std::string type_fault(const Json& v, ArgType type) {
  return "invalid type: " + describe(v) + ", expected " + expected_name(type);
}

Result<Args::Value> decode_one(const Json& v, ArgType type,
                               const std::shared_ptr<ChannelSink>& channels) {
  switch (type) {
    case ArgType::String:
      if (!v.is_string()) return make_error(type_fault(v, type));
      return Args::Value(v.get<std::string>());
    case ArgType::Bool:
      if (!v.is_boolean()) return make_error(type_fault(v, type));
      return Args::Value(v.get<bool>());
    case ArgType::U16:
    case ArgType::U32: {
      // True for signed and unsigned integers alike, but not for floats, so 1.0 is refused as a
      // wrong type.
      if (!v.is_number_integer()) return make_error(type_fault(v, type));
      const std::uint64_t max = type == ArgType::U16 ? std::numeric_limits<std::uint16_t>::max()
                                                     : std::numeric_limits<std::uint32_t>::max();
      // The parser stores non-negative integers as unsigned, but a Json built from a C++ int is
      // signed, so both forms are handled. The sign is tested before the cast, which would turn -1
      // into a huge number. For a u16, 65535 passes and 70000 is an invalid value.
      if (v.is_number_unsigned() ? v.get<std::uint64_t>() > max : v.get<std::int64_t>() < 0 ||
                                                                       static_cast<std::uint64_t>(v.get<std::int64_t>()) > max)
        return make_error("invalid value: integer `" + v.dump() + "`, expected " + expected_name(type));
      // Both widths are stored as 32 bits, since Args::Value has no 16-bit alternative. Args::u16
      // narrows again, which loses nothing after the range check above.
      return Args::Value(static_cast<std::uint32_t>(v.get<std::uint64_t>()));
    }
    case ArgType::Channel: {
      if (!v.is_string()) return make_error(type_fault(v, type));
      const auto& text = v.get_ref<const std::string&>();
      std::uint32_t id = 0;
      const char* first = text.data() + kChannelPrefix.size();
      const char* last = text.data() + text.size();
      // The order of the tests matters: `*first` is read once the prefix is known to match and at
      // least one character follows it.
      if (!text.starts_with(kChannelPrefix) || first == last || *first == '+' || *first == '-')
        return make_error("invalid value: " + describe(v) + ", expected " + expected_name(type));
      // An id past u32 is refused, not wrapped or zeroed: from_chars leaves `id` untouched and
      // reports the overflow only in `ec`.
      const auto [end, ec] = std::from_chars(first, last, id);
      // Parsing must use up the whole text: after the prefix, "7" gives channel 7, while "7x"
      // stops at the "x" and is refused.
      if (ec != std::errc{} || end != last)
        return make_error("invalid value: " + describe(v) + ", expected " + expected_name(type));
      return Args::Value(Channel(channels, id));
    }
    case ArgType::Any:
      // Names the Json alternative outright, so the choice does not rest on Json's own
      // conversions. The value is copied, so it does not depend on the caller's arguments staying
      // alive.
      return Args::Value(std::in_place_type<Json>, v);
  }
  return make_error("unsupported argument type");
}

}  // namespace

Result<Args> decode_args(std::string_view command, const std::vector<ArgSpec>& specs,
                         const Json& arguments, const std::shared_ptr<ChannelSink>& channels) {
  static const Json kEmpty = Json::object();
  // Null arguments count as an empty object, so a command without required keys can be called with
  // none.
  const Json& object = arguments.is_null() ? kEmpty : arguments;
  if (!object.is_object()) {
    // A command that declares no keys accepts any JSON here. Otherwise the error is pinned on the
    // first declared key, even if that key is optional.
    if (specs.empty()) return Args{};
    return make_error(invalid_args(command, specs.front().key,
                                   "invalid type: " + describe(object) + ", expected a map of arguments"));
  }
  Args args;
  // Specs are walked in declared order, which decides which of several faults is reported. Keys in
  // the object that no spec names are ignored.
  for (const ArgSpec& spec : specs) {
    auto it = object.find(spec.key);
    // Null counts as absent for an optional key, but a required key tells the two apart: absent
    // gives the missing-key text, null gives "invalid type: null". For Any, a present null goes on
    // to be decoded.
    if (it == object.end() || (it->is_null() && spec.type != ArgType::Any)) {
      if (spec.optional) continue;
      if (it == object.end()) return make_error(missing_key(command, spec.key));
      return make_error(invalid_args(command, spec.key, type_fault(*it, spec.type)));
    }
    auto decoded = decode_one(*it, spec.type, channels);
    // An optional key that is present with a wrong type still fails the call.
    if (!decoded.ok()) return make_error(invalid_args(command, spec.key, decoded.error()));
    args.set(spec.key, std::move(decoded).value());
  }
  return args;
}

// There is no check for a missing key: it must have been set. A key that may be absent is read
// through has() or the opt_ accessors.
const Args::Value& Args::at(std::string_view key) const { return values_.find(key)->second; }

std::optional<std::string> Args::opt_str(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  // A key declared with another type makes std::get throw, which dispatch turns into an error
  // answer when it happens inside a handler.
  return std::get<std::string>(it->second);
}

std::optional<bool> Args::opt_bool(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return std::get<bool>(it->second);
}

// The pointer refers into this Args and must not outlive it. A present JSON null gives a pointer
// to a null value, not a null pointer.
const Json* Args::opt_json(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &std::get<Json>(it->second);
}

std::optional<std::uint32_t> Args::opt_u32(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return std::get<std::uint32_t>(it->second);
}

Result<void> Registry::add(Command command) {
  // Copied rather than moved, so the stored Command keeps its own name beside the map key.
  std::string name = command.name;
  auto [it, inserted] = commands_.try_emplace(std::move(name), std::move(command));
  if (!inserted) return make_error("command " + it->first + " is already registered");
  return {};
}

Answer Registry::dispatch(std::string_view name, const Json& arguments, Host& host) const {
  auto it = commands_.find(name);
  if (it == commands_.end()) return Answer::error(command_not_found(name));
  // Decoding sits inside the try as well, so an exception from the JSON library there is answered
  // like one from the handler.
  try {
    auto args = decode_args(name, it->second.args, arguments, host.channels);
    if (!args.ok()) return Answer::error(args.error());
    // The handler gets a reference to a local Args, so whatever it needs after returning, such as
    // a Channel, must be copied out.
    return it->second.handler(args.value(), host);
  } catch (const std::exception& e) {
    return Answer::error("command " + std::string(name) + " failed: " + e.what());
  } catch (...) {
    return Answer::error("command " + std::string(name) + " failed");
  }
}

}  // namespace ruvo
