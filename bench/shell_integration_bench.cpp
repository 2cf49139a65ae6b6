// Parser throughput against the floor it is built on: a bare memchr scan for ESC over the same
// bytes, fed in the 8192-byte chunks a terminal session reads.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "shell_integration/shell_integration.h"

namespace {

constexpr std::size_t kStreamSize = 64 * 1024 * 1024;
constexpr std::size_t kChunk = 8192;

// Printable lines as a build log or `cat` of a source file would produce: no ESC at all.
std::string plain_output() {
  std::string out;
  out.reserve(kStreamSize);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> letter(' ', '~');
  std::uniform_int_distribution<int> line_length(10, 120);
  while (out.size() < kStreamSize) {
    const int n = line_length(rng);
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(letter(rng)));
    out += "\r\n";
  }
  out.resize(kStreamSize);
  return out;
}

// Coloured output: a CSI colour change every few words (ESC bytes that never start an OSC).
std::string coloured_output() {
  std::string out;
  out.reserve(kStreamSize);
  while (out.size() < kStreamSize) out += "\x1b[1;32mok\x1b[0m  src/file_name.cpp  \x1b[33m12 ms\x1b[0m\r\n";
  out.resize(kStreamSize);
  return out;
}

// A prompt-heavy session: every short line is wrapped in the marks an integrated shell writes.
std::string osc_dense_output() {
  std::string out;
  out.reserve(kStreamSize);
  while (out.size() < kStreamSize)
    out += "\x1b]133;D;0\x07\x1b]7;file://host/home/user/project\x1b\\\x1b]133;A\x07$ \x1b]133;B\x07ls\r\n"
           "\x1b]133;C\x07" "a.txt  b.txt\r\n";
  out.resize(kStreamSize);
  return out;
}

const std::string& stream(int which) {
  static const std::string plain = plain_output();
  static const std::string coloured = coloured_output();
  static const std::string dense = osc_dense_output();
  return which == 0 ? plain : which == 1 ? coloured : dense;
}

void label(benchmark::State& state) {
  static const char* const names[] = {"plain", "coloured", "osc-dense"};
  state.SetLabel(names[state.range(0)]);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kStreamSize));
}

void BM_MemchrScan(benchmark::State& state) {
  const std::string& bytes = stream(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::size_t found = 0;
    for (std::size_t off = 0; off < bytes.size(); off += kChunk) {
      const char* p = bytes.data() + off;
      const char* const end = p + std::min(kChunk, bytes.size() - off);
      while ((p = static_cast<const char*>(std::memchr(p, 0x1b, static_cast<std::size_t>(end - p)))) != nullptr) {
        ++found;
        ++p;
      }
    }
    benchmark::DoNotOptimize(found);
  }
  label(state);
}

void BM_ShellIntegrationFeed(benchmark::State& state) {
  const std::string& bytes = stream(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ruvo::ShellIntegration parser;
    std::size_t events = 0;
    for (std::size_t off = 0; off < bytes.size(); off += kChunk)
      events += parser.feed(std::string_view(bytes).substr(off, kChunk)).size();
    benchmark::DoNotOptimize(events);
  }
  label(state);
}

BENCHMARK(BM_MemchrScan)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShellIntegrationFeed)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
