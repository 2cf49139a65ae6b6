// Lossy UTF-8 decoding throughput against memcpy of the same bytes (the floor: any decoder must at
// least copy). Inputs: Markdown-like text that is valid, the same text with a stray byte every
// 64 bytes, and random bytes (mostly invalid).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "text/utf8.h"

namespace {

constexpr std::size_t kSize = 2 * 1024 * 1024;

std::string markdown_like() {
  const std::string para =
      "## Notes\n\nSome *emphasis*, a [link](https://example.org) and `code`. "
      "Caf\xC3\xA9, na\xC3\xAFve, \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E, \xF0\x9F\x98\x80.\n\n"
      "- item one\n- item two\n\n```js\nconst x = 1;\n```\n";
  std::string out;
  while (out.size() < kSize) out += para;
  out.resize(kSize);
  return ruvo::text::decode_lossy(out);  // the cut may split a character; keep it valid
}

std::string with_stray_bytes() {
  std::string s = markdown_like();
  for (std::size_t i = 0; i < s.size(); i += 64) s[i] = static_cast<char>(0xFF);
  return s;
}

std::string random_bytes() {
  std::mt19937 rng(42);
  std::string s(kSize, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

void run_decode(benchmark::State& state, const std::string& input) {
  for (auto _ : state) {
    std::string out = ruvo::text::decode_lossy(std::string_view(input));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void run_memcpy(benchmark::State& state, const std::string& input) {
  std::string out(input.size(), '\0');
  for (auto _ : state) {
    std::memcpy(out.data(), input.data(), input.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

const std::string kValid = markdown_like();
const std::string kStray = with_stray_bytes();
const std::string kRandom = random_bytes();

void BM_DecodeLossy_Valid(benchmark::State& s) { run_decode(s, kValid); }
void BM_DecodeLossy_StrayEvery64(benchmark::State& s) { run_decode(s, kStray); }
void BM_DecodeLossy_RandomBytes(benchmark::State& s) { run_decode(s, kRandom); }
void BM_Memcpy_SameBytes(benchmark::State& s) { run_memcpy(s, kValid); }
BENCHMARK(BM_Memcpy_SameBytes);
BENCHMARK(BM_DecodeLossy_Valid);
BENCHMARK(BM_DecodeLossy_StrayEvery64);
BENCHMARK(BM_DecodeLossy_RandomBytes);

}  // namespace

BENCHMARK_MAIN();
