#pragma once
// The window shell's own commands, named "<service>:<op>" (dialog:open, store:set, window:close,
// updater:check, ...). They live in a table apart from the core registry because their arguments
// are often free-form JSON (a store value, a menu description, dialog filters) that the core's
// typed argument decoder does not carry.
//
// Every call first passes the capability check of the bridge: a name the capability file does not
// list answers "<service>:<op> not allowed" and nothing runs. Then the declared keys are decoded
// exactly as core commands decode theirs (same missing-key and invalid-args texts), and the
// handler gets the decoded keys, the raw argument object for everything else, and the Host.
//
// This header carries no GTK, so services without a window (the updater) can add rows too.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lib/registry.h"

namespace ruvo::platform {

using ServiceHandler = std::function<Answer(const Args& args, const Json& raw, Host& host)>;

struct ServiceCommand {
  std::string name;           // "<service>:<op>"
  std::vector<ArgSpec> args;  // typed keys, decoded in this order before the handler runs
  ServiceHandler handler;
};

class ServiceTable {
 public:
  // A name twice is a programming error; the later row is refused.
  Result<void> add(ServiceCommand command);
  bool contains(std::string_view name) const { return commands_.find(name) != commands_.end(); }
  // Unknown names answer the registry's "Command {} not found". No capability check here: the
  // bridge does that before it calls dispatch.
  Answer dispatch(std::string_view name, const Json& arguments, Host& host) const;

 private:
  std::map<std::string, ServiceCommand, std::less<>> commands_;
};

}  // namespace ruvo::platform
