// A read and a save through the workspace commands, which resolve beneath a descriptor of the root
// (openat2, and the component walk used where openat2 is missing), against the same work done on
// plain paths as the commands did before: resolve and check the path, then open it by its text.
//
// The folder lives on /dev/shm when there is one, so that the save's flushes cost nothing and the
// figures show the path handling rather than the disk. A 16 KiB document three folders deep.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "workspace/beneath.h"
#include "workspace/documents.h"
#include "workspace/fsys.h"
#include "workspace/paths.h"
#include "workspace/ruvo_state.h"
#include "workspace/scope.h"

namespace {

namespace fs = std::filesystem;
namespace ws = ruvo::workspace;

struct Fixture {
  std::string root;
  std::string doc;
  std::string text = std::string(16 * 1024, 'x');
  ws::RuvoState state;

  Fixture() {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    root = (base / ("ruvo-bench-io-" + std::to_string(::getpid()))).string();
    fs::create_directories(root + "/notes/2024/june");
    doc = root + "/notes/2024/june/doc.md";
    std::ofstream(doc) << text;
    (void)state.root_dir.set(root);
  }
  ~Fixture() { fs::remove_all(root); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The read as it was: check the resolved path, stat it, open it by its text, read.
ruvo::Result<std::string> read_by_path(const std::string& root, const std::string& path) {
  RUVO_ASSIGN_OR_RETURN(const ws::Path resolved, ws::authorize_path(path, root, std::nullopt));
  struct stat st {};
  if (ws::fsys::stat(resolved, st) != 0 || !S_ISREG(st.st_mode)) return ruvo::make_error("notFound");
  ruvo::UniqueFd fd;
  if (ws::fsys::open(resolved, O_RDONLY | O_NONBLOCK, 0, fd) != 0) return ruvo::make_error("readFailed");
  std::string bytes;
  if (ws::fsys::read_all(fd.get(), bytes, static_cast<std::size_t>(st.st_size)) != 0) return ruvo::make_error("readFailed");
  return bytes;
}

// The save as it was: a sibling named after the document, opened, renamed and chmod-ed by path.
ruvo::Result<void> save_by_path(const std::string& root, const std::string& path, std::string_view bytes) {
  RUVO_ASSIGN_OR_RETURN(const ws::Path resolved, ws::authorize_path(path, root, std::nullopt));
  static std::atomic<unsigned> counter{0};
  struct stat st {};
  const bool exists = ws::fsys::stat(resolved, st) == 0;
  const auto split = ws::paths::split_last(resolved);
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".ruvo-save-%d-%x", static_cast<int>(getpid()), counter.fetch_add(1));
  const std::string temp = ws::paths::join(split->parent, "." + split->name + suffix);
  ruvo::UniqueFd fd;
  if (ws::fsys::open(temp, O_WRONLY | O_CREAT | O_EXCL, 0666, fd) != 0) return ruvo::make_error("writeFailed");
  (void)ws::fsys::write_all(fd.get(), bytes);
  if (exists) {
    (void)::fchmod(fd.get(), st.st_mode & 07777);
    (void)!::fchown(fd.get(), st.st_uid, st.st_gid);
  }
  (void)::fdatasync(fd.get());
  (void)fd.close();
  if (ws::fsys::rename(temp, resolved) != 0) return ruvo::make_error("writeFailed");
  return {};
}

void BM_ReadByPath(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    auto r = read_by_path(f.root, f.doc);
    if (!r) state.SkipWithError(r.error().c_str());
    benchmark::DoNotOptimize(r);
  }
}

void BM_ReadBeneathRoot(benchmark::State& state) {
  Fixture& f = fixture();
  ws::beneath::force_walk(state.range(0) != 0);
  for (auto _ : state) {
    auto r = ws::read_file(f.state, f.doc);
    if (!r) state.SkipWithError(r.error().c_str());
    benchmark::DoNotOptimize(r);
  }
  ws::beneath::force_walk(false);
}

void BM_SaveByPath(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    auto r = save_by_path(f.root, f.doc, f.text);
    if (!r) state.SkipWithError(r.error().c_str());
  }
}

void BM_SaveBeneathRoot(benchmark::State& state) {
  Fixture& f = fixture();
  ws::beneath::force_walk(state.range(0) != 0);
  for (auto _ : state) {
    auto r = ws::write_file(f.state, f.doc, f.text);
    if (!r) state.SkipWithError(r.error().c_str());
  }
  ws::beneath::force_walk(false);
}

BENCHMARK(BM_ReadByPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadBeneathRoot)->Arg(0)->Arg(1)->ArgName("walk")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveByPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveBeneathRoot)->Arg(0)->Arg(1)->ArgName("walk")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
