#pragma once
// The workspace scope: the open folder, the one document authorized outside the folder flow, and the
// paths the operating system asked to open that the UI has not taken yet. Each field has its own
// lock and no operation holds two: one that needs two fields copies the first and lets it go.

#include <optional>
#include <string>
#include <vector>

#include "lib/result.h"
#include "workspace/guarded.h"

namespace ruvo::workspace {

// Canonical paths are byte strings: names on disk need not be UTF-8.
using Path = std::string;

struct Scope {
  std::optional<Path> root;
  std::optional<Path> file;
};

class RuvoState {
 public:
  Guarded<std::optional<Path>> root_dir;
  Guarded<std::optional<Path>> authorized_file;
  Guarded<std::vector<std::string>> pending_open_paths;

  // Copies of the root and then the authorized file, each under its own lock.
  Result<Scope> read_state();
  Result<std::optional<Path>> root() { return root_dir.get(); }

  // Appends in order; on a poisoned lock the paths are dropped.
  Result<void> queue_open_paths(std::vector<std::string> paths);
  // Empties the queue and returns what it held, oldest first.
  Result<std::vector<std::string>> take_pending_open_paths();
};

}  // namespace ruvo::workspace
