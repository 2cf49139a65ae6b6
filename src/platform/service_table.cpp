/*
 * Keeps commands by name and runs one on request: dispatch looks up the name, decodes the declared
 * keys and calls the handler, and the first step that fails becomes the answer.
 */
#include "platform/service_table.h"

namespace ruvo::platform {

Result<void> ServiceTable::add(ServiceCommand command) {
  // Copied because the command itself is moved in the next call.
  std::string name = command.name;
  auto [it, inserted] = commands_.try_emplace(std::move(name), std::move(command));
  if (!inserted) return make_error("command " + it->first + " is already registered");
  return {};
}

Answer ServiceTable::dispatch(std::string_view name, const Json& arguments, Host& host) const {
  auto it = commands_.find(name);
  if (it == commands_.end()) return Answer::error(command_not_found(name));
  auto args = decode_args(name, it->second.args, arguments, host.channels);
  if (!args.ok()) return Answer::error(args.error());
  // Handlers can rely on getting an object: any other JSON kind that passes decoding reaches them
  // as {}.
  static const Json kEmpty = Json::object();
  return it->second.handler(args.value(), arguments.is_object() ? arguments : kEmpty, host);
}

}  // namespace ruvo::platform
