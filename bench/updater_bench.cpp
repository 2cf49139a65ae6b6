// The updater's two heavy steps on a release-sized archive: verifying the minisign signature
// (prehashed and legacy forms) against reading the file alone, and installing an archive against
// `tar` unpacking the same archive.
#include <benchmark/benchmark.h>
#include <sodium.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "updater/archive_installer.h"
#include "updater/first_start.h"
#include "updater/minisign.h"

namespace fs = std::filesystem;
using namespace ruvo::updater;

namespace {

void run(const std::string& command) {
  // Output is discarded, so the exit status is the only sign of failure. A non-zero one aborts the
  // whole program, because later steps depend on the files the command makes.
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) std::abort();
}

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string base64(const std::string& bytes) {
  // The length sodium reports includes the terminating NUL: 3 input bytes give 5, which is 4
  // characters and the NUL. The buffer needs that room, and pop_back then drops the NUL from the
  // string.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}

// A 32 MiB payload signed both ways, and a 400-file release tree packed as .tar.gz.
struct Material {
  // The steps depend on each other: the key pair must exist before signing, the payload must be
  // complete before it is signed, and the tree must be filled before tar packs it.
  Material() {
    std::string pattern = (fs::temp_directory_path() / "ruvo-updater-bench-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    // -W makes a key without a password, so neither this command nor the later signing stops at a
    // prompt.
    run("minisign -G -f -W -p " + (dir / "k.pub").string() + " -s " + (dir / "k.key").string());
    // The parser is given base64 of the entire key file, comment line included, not just the key
    // line. The signatures below are passed the same way.
    key = parse_public_key(base64(read_all(dir / "k.pub"))).value();

    payload = dir / "payload.bin";
    std::string block(1 << 20, '\0');
    randombytes_buf(block.data(), block.size());
    std::ofstream out(payload, std::ios::binary);
    // One random 1 MiB block written 32 times gives 33,554,432 bytes, the 32 << 20 that the
    // throughput figures count per iteration. Change them together.
    for (int i = 0; i < 32; ++i) out << block;
    // Closing flushes the stream; minisign reads the file from another process and would otherwise
    // sign a shortened payload.
    out.close();
    for (bool legacy : {false, true}) {
      const fs::path sig = dir / (legacy ? "legacy.minisig" : "prehashed.minisig");
      run("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + (dir / "k.key").string() + " -m " +
          payload.string() + " -x " + sig.string());
      (legacy ? legacy_sig : prehashed_sig) = parse_signature(base64(read_all(sig))).value();
    }

    const fs::path tree = dir / "tree";
    for (int d = 0; d < 20; ++d) {
      fs::create_directories(tree / ("dir" + std::to_string(d)));
      for (int f = 0; f < 20; ++f) {
        // Each file is 16 KiB of a single letter, 'a' for file0 up to 't' for file19, so the 400
        // files hold 6,553,600 bytes but compress very well.
        std::string data(16384, static_cast<char>('a' + f));
        std::ofstream(tree / ("dir" + std::to_string(d)) / ("file" + std::to_string(f) + ".txt")) << data;
      }
    }
    std::ofstream(tree / "ruvo") << "program";
    fs::permissions(tree / "ruvo", fs::perms::owner_all);
    archive = dir / "release.tar.gz";
    // Packing "." from inside the tree puts ruvo and the dir folders at the top of the archive,
    // with no enclosing folder.
    run("tar -C " + tree.string() + " -czf " + archive.string() + " .");
  }
  ~Material() { fs::remove_all(dir); }

  fs::path dir, payload, archive;
  PublicKey key;
  Signature prehashed_sig, legacy_sig;
};

Material& material() {
  // Built on the first call and shared by all the benchmarks, which call this before their timed
  // loops so that set-up is not measured. The folder is removed when the static is destroyed at
  // normal exit.
  static Material m;
  return m;
}

void BM_ReadFileOnly(benchmark::State& state) {
  auto& m = material();
  std::vector<char> buffer(65536);
  for (auto _ : state) {
    // The file is reopened on every pass, so each one reads the payload from its start.
    std::FILE* f = std::fopen(m.payload.c_str(), "rb");
    std::size_t total = 0, n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) total += n;
    std::fclose(f);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * (32 << 20));
}

void BM_VerifyPrehashed(benchmark::State& state) {
  auto& m = material();
  for (auto _ : state) {
    if (!verify_file(m.key, m.prehashed_sig, m.payload).ok()) state.SkipWithError("did not verify");
  }
  state.SetBytesProcessed(state.iterations() * (32 << 20));
}

void BM_VerifyLegacy(benchmark::State& state) {
  auto& m = material();
  for (auto _ : state) {
    if (!verify_file(m.key, m.legacy_sig, m.payload).ok()) state.SkipWithError("did not verify");
  }
  state.SetBytesProcessed(state.iterations() * (32 << 20));
}

void BM_InstallArchive(benchmark::State& state) {
  auto& m = material();
  // "ruvo" matches the program file that Material puts at the top of the tree.
  const InstallLayout layout{m.dir / "installed", "ruvo", "installed"};
  const ExpectedRelease release{parse_version("2.0.0").value(), /*named_by_signature=*/true};
  for (auto _ : state) {
    // The installed tree stays between passes, so after the first one each install replaces an
    // existing tree. The confirmation below is timed along with it.
    if (!install_archive(m.archive, layout, release).ok()) state.SkipWithError("install failed");
    // The first start makes the update final: the previous tree goes, as the installer used to
    // remove it straight away.
    if (!confirm_started(layout.install_dir).ok()) state.SkipWithError("confirm failed");
  }
}

void BM_TarExtractBaseline(benchmark::State& state) {
  auto& m = material();
  const fs::path target = m.dir / "tar-out";
  for (auto _ : state) {
    // Clearing the target is timed too; it makes tar unpack into an empty folder on each pass. The
    // figure also includes starting a shell and tar.
    fs::remove_all(target);
    fs::create_directories(target);
    run("tar -C " + target.string() + " -xzf " + m.archive.string());
  }
}

}  // namespace

BENCHMARK(BM_ReadFileOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyPrehashed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyLegacy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstallArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TarExtractBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
