// The host's request parser (depth-limited, never throwing) against the library's plain parse, on
// a small command and on a 2 MiB document save: the price of the depth check per line.
#include <benchmark/benchmark.h>

#include <string>

#include "text/json.h"

namespace {

std::string save_line() {
  std::string text;
  for (int i = 0; text.size() < 2 * 1024 * 1024; ++i) text += "Line " + std::to_string(i) + " of a long *Markdown* chapter.\n";
  return ruvo::text::dump_json(ruvo::Json{{"id", 7}, {"cmd", "write_file"}, {"args", {{"path", "/tmp/a.md"}, {"content", text}}}});
}

const std::string kSmall = R"({"id":1,"cmd":"pty_write","args":{"id":3,"data":"ls -la\r"}})";

void BM_ParseJson_Small(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ruvo::text::parse_json(kSmall));
}
void BM_LibraryParse_Small(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ruvo::Json::parse(kSmall));
}
void BM_ParseJson_Save2MiB(benchmark::State& state) {
  const std::string line = save_line();
  for (auto _ : state) benchmark::DoNotOptimize(ruvo::text::parse_json(line));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
void BM_LibraryParse_Save2MiB(benchmark::State& state) {
  const std::string line = save_line();
  for (auto _ : state) benchmark::DoNotOptimize(ruvo::Json::parse(line));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

BENCHMARK(BM_ParseJson_Small);
BENCHMARK(BM_LibraryParse_Small);
BENCHMARK(BM_ParseJson_Save2MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryParse_Save2MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
