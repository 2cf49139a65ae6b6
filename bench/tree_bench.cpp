// set_root_dir on a large generated project against `find` walking the same tree with the same
// folders pruned (the floor: a walk that lists names and nothing more).
//
// The tree (made once, kept in $TMPDIR/ruvo-bench-tree): 100,000 listed Markdown files in 5,000
// folders, plus 50,000 files that must be skipped: inside node_modules folders and hidden folders.
// Both sides run warm (the tree is in the page cache); `find` pays its own process start.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "workspace/ruvo_state.h"
#include "workspace/tree.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string& tree_root() {
  static const std::string root = [] {
    const fs::path base = fs::temp_directory_path() / "ruvo-bench-tree";
    const fs::path stamp = base / ".complete";
    if (fs::exists(stamp)) return base.string();
    fs::remove_all(base);
    // 50 top folders x 100 subfolders (5,000 folders with listed files), 20 files in each leaf.
    for (int top = 0; top < 50; ++top) {
      for (int sub = 0; sub < 100; ++sub) {
        const fs::path dir = base / ("Area" + std::to_string(top)) / ("topic-" + std::to_string(sub));
        fs::create_directories(dir);
        for (int f = 0; f < 20; ++f) std::ofstream(dir / ("Note " + std::to_string(f) + ".md")) << "# x\n";
      }
      // 1,000 skipped files per top folder: node_modules and a hidden folder.
      for (int pkg = 0; pkg < 25; ++pkg) {
        const fs::path nm = base / ("Area" + std::to_string(top)) / "node_modules" / ("pkg" + std::to_string(pkg));
        const fs::path hidden = base / ("Area" + std::to_string(top)) / ".cache" / ("c" + std::to_string(pkg));
        fs::create_directories(nm);
        fs::create_directories(hidden);
        for (int f = 0; f < 20; ++f) {
          std::ofstream(nm / ("readme" + std::to_string(f) + ".md")) << "x";
          std::ofstream(hidden / ("entry" + std::to_string(f) + ".md")) << "x";
        }
      }
    }
    std::ofstream(stamp) << "ok";
    return base.string();
  }();
  return root;
}

void BM_SetRootDir(benchmark::State& state) {
  const std::string& root = tree_root();
  ruvo::workspace::RuvoState s;
  std::size_t nodes = 0;
  for (auto _ : state) {
    auto opened = ruvo::workspace::set_root_dir(s, root);
    if (!opened) state.SkipWithError(opened.error().c_str());
    nodes = opened->tree.size();
    benchmark::DoNotOptimize(nodes);
  }
}

// The same call with its answer serialised, as the command answers it before the UI sees it.
void BM_SetRootDirWithJson(benchmark::State& state) {
  const std::string& root = tree_root();
  ruvo::workspace::RuvoState s;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto opened = ruvo::workspace::set_root_dir(s, root);
    if (!opened) state.SkipWithError(opened.error().c_str());
    bytes = ruvo::workspace::opened_folder_json_text(opened.value()).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["json_bytes"] = static_cast<double>(bytes);
}

void BM_FindWithSamePruning(benchmark::State& state) {
  const std::string& root = tree_root();
  // Hidden entries and the three build-output folders pruned; every other name printed.
  const char* argv[] = {"find", root.c_str(), "-mindepth", "1", "(", "-name", ".*", "-o", "-name",
                        "node_modules", "-o", "-name", "dist", "-o", "-name", "target", ")",
                        "-prune", "-o", "-print", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "find", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("cannot start find");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

BENCHMARK(BM_FindWithSamePruning)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SetRootDir)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SetRootDirWithJson)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
