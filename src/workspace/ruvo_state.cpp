/*
 * Copies or moves values through the guarded fields, so callers work on their own data with no
 * lock held.
 */
#include "workspace/ruvo_state.h"

namespace ruvo::workspace {

Result<Scope> RuvoState::read_state() {
  // A change between the two copies can pair an older root with a newer file.
  RUVO_ASSIGN_OR_RETURN(auto root, root_dir.get());
  RUVO_ASSIGN_OR_RETURN(auto file, authorized_file.get());
  return Scope{std::move(root), std::move(file)};
}

Result<void> RuvoState::queue_open_paths(std::vector<std::string> paths) {
  return pending_open_paths.with([&](std::vector<std::string>& queue) {
    for (auto& p : paths) queue.push_back(std::move(p));
  });
}

Result<std::vector<std::string>> RuvoState::take_pending_open_paths() {
  return pending_open_paths.with([](std::vector<std::string>& queue) {
    std::vector<std::string> taken;
    // Swapping under the lock means each queued path is taken once.
    taken.swap(queue);
    return taken;
  });
}

}  // namespace ruvo::workspace
