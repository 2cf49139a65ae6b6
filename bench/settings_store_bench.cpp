// What the settings store's crash-safe save costs: the atomic replacement (temporary sibling,
// fsync, rename, folder fsync) against writing the same bytes in place, with and without fsync.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/services/atomic_file.h"
#include "platform/services/key_value_store.h"

namespace {

// A settings record like the UI's, with full recent lists.
ruvo::Json settings_record() {
  ruvo::Json recent = ruvo::Json::array();
  // The one five-entry list serves as both recentFiles and recentFolders, so the record carries
  // ten paths.
  for (int i = 0; i < 5; ++i) recent.push_back("/home/someone/projects/notes/chapter-" + std::to_string(i) + ".md");
  return {{"ruvo-settings",
           {{"theme", "dark"}, {"viewMode", "split"}, {"sidebarVisible", true}, {"sidebarWidth", 240},
            {"language", "system"}, {"checkUpdatesEnabled", false}, {"recentFiles", recent}, {"recentFolders", recent}}}};
}

std::string bench_dir() {
  // mkdtemp overwrites the six X characters in place, which is why the pattern is a mutable string
  // and not a literal. Each call makes a new folder that the caller must remove.
  std::string pattern = (std::filesystem::temp_directory_path() / "ruvo-store-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data());
}

void BM_StoreSaveAtomic(benchmark::State& state) {
  const std::string dir = bench_dir();
  ruvo::platform::KeyValueStore store(dir + "/settings.json");
  const ruvo::Json record = settings_record();
  for (auto _ : state) {
    // Setting the value sits inside the timed loop, so its cost is part of the figure. The record
    // is const, so the key looked up here must exist in what settings_record returns.
    store.set("ruvo-settings", record["ruvo-settings"]);
    if (!store.save().ok()) state.SkipWithError("save failed");
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StoreSaveAtomic)->Unit(benchmark::kMicrosecond);

// Shared body of the two in-place baselines; flush alone decides whether each write waits for
// fsync.
void in_place(benchmark::State& state, bool flush) {
  const std::string dir = bench_dir();
  const std::string path = dir + "/settings.json";
  // Serialised once before the loop, so the baselines time file calls only.
  const std::string bytes = settings_record().dump(2) + "\n";
  for (auto _ : state) {
    // The first pass creates the file; later ones truncate and rewrite that same file, with no
    // temporary sibling or rename.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) state.SkipWithError("write");
    if (flush) ::fsync(fd);
    ::close(fd);
  }
  std::filesystem::remove_all(dir);
}

void BM_InPlaceWrite(benchmark::State& state) { in_place(state, false); }
void BM_InPlaceWriteFsync(benchmark::State& state) { in_place(state, true); }
BENCHMARK(BM_InPlaceWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InPlaceWriteFsync)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
