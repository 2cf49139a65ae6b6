// What keeping a draft of a 2 MiB document costs, and what telling whether a 2 MiB document
// changed on disk costs.
//
// Drafts: one drafts:write (encode with checksum, atomic replacement with fsync) against its two
// floors measured beside it: the same bytes through the atomic replacement alone, and a plain
// write without fsync.
// Fingerprints: stat_file's hash of a 2 MiB file against reading the same file as the editor
// opens it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/services/atomic_file.h"
#include "platform/services/drafts.h"
#include "workspace/documents.h"
#include "workspace/fingerprint.h"

namespace {

constexpr std::size_t kDocument = 2 * 1024 * 1024;

std::string bench_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ruvo-drafts-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data());
}

// Markdown-like text: lines of words, not one repeated byte.
std::string document() {
  std::string text;
  text.reserve(kDocument);
  for (int line = 0; text.size() < kDocument; ++line)
    text += "Line " + std::to_string(line) + " of a long chapter, with *emphasis* and `code` in it.\n";
  text.resize(kDocument);
  return text;
}

const ruvo::Json kMeta = {{"path", "/home/someone/notes/chapter.md"}, {"title", "chapter.md"}};

void BM_DraftWrite2MiB(benchmark::State& state) {
  const std::string dir = bench_dir();
  ruvo::platform::DraftStore drafts(dir);
  const std::string text = document();
  for (auto _ : state)
    if (!drafts.write("0123456789abcdef", text, kMeta).ok()) state.SkipWithError("write failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDocument));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DraftWrite2MiB)->Unit(benchmark::kMillisecond);

void BM_BaselineAtomicWrite2MiB(benchmark::State& state) {
  const std::string dir = bench_dir();
  const std::string text = document();
  for (auto _ : state)
    if (!ruvo::platform::write_file_atomically(dir + "/plain", text).ok()) state.SkipWithError("write failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDocument));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BaselineAtomicWrite2MiB)->Unit(benchmark::kMillisecond);

void BM_BaselinePlainWrite2MiB(benchmark::State& state) {
  const std::string dir = bench_dir();
  const std::string text = document();
  const std::string path = dir + "/plain";
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      state.SkipWithError("write failed");
    if (fd >= 0) ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDocument));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BaselinePlainWrite2MiB)->Unit(benchmark::kMillisecond);

struct OpenFolder {
  OpenFolder() : dir(bench_dir()), path(dir + "/chapter.md") {
    (void)ruvo::platform::write_file_atomically(path, document());
    (void)state.root_dir.set(dir);
  }
  ~OpenFolder() { std::filesystem::remove_all(dir); }
  std::string dir;
  std::string path;
  ruvo::workspace::RuvoState state;
};

void BM_StatFile2MiB(benchmark::State& state) {
  OpenFolder folder;
  for (auto _ : state) {
    auto fingerprint = ruvo::workspace::stat_file(folder.state, folder.path);
    if (!fingerprint.ok()) state.SkipWithError("stat_file failed");
    benchmark::DoNotOptimize(fingerprint);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDocument));
}
BENCHMARK(BM_StatFile2MiB)->Unit(benchmark::kMillisecond);

void BM_BaselineReadFile2MiB(benchmark::State& state) {
  OpenFolder folder;
  for (auto _ : state) {
    auto text = ruvo::workspace::read_file(folder.state, folder.path);
    if (!text.ok()) state.SkipWithError("read_file failed");
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDocument));
}
BENCHMARK(BM_BaselineReadFile2MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
