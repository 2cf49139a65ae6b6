// Kept apart from install_core so that a program needing only the open-request path (the host-line
// fuzzer) links it without the whole command table.
#include "commands/core.h"
#include "lib/open_request.h"
#include "workspace/ruvo_state.h"

namespace ruvo {

bool queue_open_request(ManagedState& state, EventSink& events, std::span<const std::string> urls) {
  std::vector<std::string> paths = open_request_paths(urls);
  if (paths.empty()) return false;
  auto* workspace = state.find<workspace::RuvoState>();
  if (workspace == nullptr || !workspace->queue_open_paths(std::move(paths)).ok()) return false;
  (void)events.emit(kOpenRequestEvent, nullptr);
  return true;
}

}  // namespace ruvo
