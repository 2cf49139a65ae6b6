#include "workspace/ruvo_state.h"

namespace ruvo::workspace {

Result<Scope> RuvoState::read_state() {
  auto root = root_dir.get();
  if (!root) return std::move(root).take_error();
  auto file = authorized_file.get();
  if (!file) return std::move(file).take_error();
  return Scope{std::move(root).value(), std::move(file).value()};
}

Result<void> RuvoState::queue_open_paths(std::vector<std::string> paths) {
  return pending_open_paths.with([&](std::vector<std::string>& queue) {
    for (auto& p : paths) queue.push_back(std::move(p));
  });
}

Result<std::vector<std::string>> RuvoState::take_pending_open_paths() {
  return pending_open_paths.with([](std::vector<std::string>& queue) {
    std::vector<std::string> taken;
    taken.swap(queue);
    return taken;
  });
}

}  // namespace ruvo::workspace
