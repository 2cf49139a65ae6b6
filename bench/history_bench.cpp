// What the local history costs a save, and what it costs the disk.
//
// Saves of a 2 MiB document through write_file, every one replacing different bytes (so every one
// hands a new version to the history): with no history, with history turned off, with history on
// (the save path alone: the version is kept on the history's own thread), and with history on
// where each save also waits until its version is on disk (hashing, zstd, the synced writes: the
// whole work per save, if saves came faster than the history's thread could keep up). Each runs
// with saves back to back (the history's thread competing with the next save for the disk), and
// with 40 ms between saves outside the timing (a fast typist's autosave is a second apart).
//
// The store: 1,000 saves of the desktop benches' chapter (23 KB of prose and code), each changing
// one word somewhere, with the default
// limits (50 versions per file) and with no count limit (all 1,000 kept). The counters give the
// bytes on disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "history/local_history.h"
#include "workspace/documents.h"
#include "workspace/safe_write.h"

namespace {

namespace ws = ruvo::workspace;
using namespace std::chrono_literals;

constexpr std::size_t kLarge = 2 * 1024 * 1024;

std::string bench_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ruvo-history-bench-XXXXXX").string();
  return std::filesystem::canonical(::mkdtemp(pattern.data())).string();
}

// Markdown-like text: lines of words, not one repeated byte.
std::string document(std::size_t size) {
  std::string text;
  text.reserve(size);
  for (int line = 0; text.size() < size; ++line)
    text += "Line " + std::to_string(line) + " of a long chapter, with *emphasis* and `code` in it.\n";
  text.resize(size);
  return text;
}

std::string chapter() {
  std::ifstream in(RUVO_CHAPTER, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class NoEvents : public ruvo::EventSink {
 public:
  bool emit(std::string_view, const ruvo::Json&) override { return true; }
};

struct Folder {
  explicit Folder(std::string content) : dir(bench_dir()), path(dir + "/docs/chapter.md"), text(std::move(content)) {
    std::filesystem::create_directories(dir + "/docs");
    (void)ws::save_document(path, text);
    (void)state.root_dir.set(dir + "/docs");
  }
  ~Folder() { std::filesystem::remove_all(dir); }
  // The text with a small edit that differs for every `n`.
  std::string edited(std::size_t n) {
    std::string out = text;
    const std::string word = std::to_string(n);
    out.replace((n * 7919) % (out.size() - 16), word.size(), word);
    return out;
  }
  std::uint64_t store_bytes() const {
    std::uint64_t total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir + "/history"))
      if (entry.is_regular_file()) total += entry.file_size();
    return total;
  }

  std::string dir;
  std::string path;
  std::string text;
  ws::RuvoState state;
  NoEvents events;
};

enum Mode { kNoHistory, kOff, kOn, kOnDrained };

void BM_Save2MiB(benchmark::State& state) {
  const auto mode = static_cast<Mode>(state.range(0));
  const auto gap = std::chrono::milliseconds(state.range(1));
  Folder folder(document(kLarge));
  auto history = std::make_unique<ruvo::history::LocalHistory>(folder.dir + "/history");
  if (mode == kOff) history->configure({false, {}});
  const ws::KeepVersion keep{*history, "save", folder.events};
  std::size_t n = 0;
  for (auto _ : state) {
    if (gap.count() > 0) {
      state.PauseTiming();
      std::this_thread::sleep_for(gap);
      state.ResumeTiming();
    }
    const std::string content = folder.edited(n++);
    auto saved = ws::write_file(folder.state, folder.path, content, mode == kNoHistory ? nullptr : &keep);
    if (!saved) state.SkipWithError(saved.error().c_str());
    if (mode == kOnDrained) history->flush(60s);
  }
  // What an undrained run left queued is finished outside the timing.
  history->flush(600s);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLarge));
}
BENCHMARK(BM_Save2MiB)
    ->ArgsProduct({{kNoHistory, kOff, kOn, kOnDrained}, {0, 40}})
    ->ArgNames({"none0_off1_on2_drained3", "gap_ms"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_StoreAfter1000SmallEdits(benchmark::State& state) {
  const std::uint32_t per_file = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    Folder folder(chapter());
    if (folder.text.size() < 1000) state.SkipWithError("no chapter at " RUVO_CHAPTER);
    ruvo::history::LocalHistory history(folder.dir + "/history");
    ruvo::history::HistorySettings settings;
    settings.limits.max_per_file = per_file;
    history.configure(settings);
    const ws::KeepVersion keep{history, "save", folder.events};
    for (std::size_t n = 0; n < 1000; ++n) {
      if (auto saved = ws::write_file(folder.state, folder.path, folder.edited(n), &keep); !saved)
        state.SkipWithError(saved.error().c_str());
    }
    history.flush(600s);
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    (void)history.store().prune(settings.limits, static_cast<double>(now.count()));
    state.counters["store_bytes"] = static_cast<double>(folder.store_bytes());
    state.counters["document_bytes"] = static_cast<double>(folder.text.size());
    auto listing = history.store().list(folder.path);
    state.counters["versions"] = listing ? static_cast<double>(listing.value().versions.size()) : -1;
  }
}
BENCHMARK(BM_StoreAfter1000SmallEdits)->Arg(50)->Arg(0)->ArgName("per_file")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
