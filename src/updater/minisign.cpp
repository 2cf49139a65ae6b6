/*
 * Parses minisign key and signature files wrapped in Base64 and checks a file against them. Both
 * parsers decode twice: the outer layer gives text lines, then the binary lines are decoded again
 * and cut at fixed offsets. Verification compares key ids, checks the first signature over the
 * file or its hash, then checks the second over that signature plus the trusted comment. Parsing
 * proves nothing about the comment, so callers must rely on it only after verify_file has
 * succeeded.
 */
#include "updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ruvo::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

bool sodium_ready() {
  static std::once_flag once;
  static bool ready = false;
  // sodium_init returns 0 on the first start and 1 when the library already runs, so both count as
  // ready. The outcome, failure included, is kept for the life of the process.
  std::call_once(once, [] { ready = sodium_init() >= 0; });
  return ready;
}

std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
  // Four characters hold three bytes, and the extra 3 cover a length that is not a multiple of
  // four: 56 characters get 45 bytes of room for 42 of data.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder can succeed after stopping at a foreign character, so end
  // must also have reached the end of the text. Whitespace is skipped.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final newline adds no empty line: "a\nb\n" gives two lines. Blank lines in between are kept,
  // which matters because the parsers address lines by index.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::string hex(const std::array<std::uint8_t, 8>& id) {
  // minisign prints key ids as the little-endian number they hold.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Walks from the last byte to the first, so the bytes 01 02 03 04 05 06 07 08 print as
  // 0807060504030201.
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    out += kHex[*it >> 4];
    out += kHex[*it & 0xF];
  }
  return out;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

Result<PublicKey> parse_public_key(std::string_view base64_file) {
  const auto fail = [] { return make_error("the configured update key is not a minisign public key"); };
  auto file = from_base64(base64_file);
  if (!file) return fail();
  auto lines = lines_of(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  if (lines.size() < 2 || !lines[0].starts_with(kUntrusted)) return fail();
  auto raw = from_base64(lines[1]);
  // The 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key. A key is marked
  // "Ed" whichever form its signatures take.
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd') return fail();
  PublicKey key;
  std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw->begin() + 10, 32, key.key.begin());
  return key;
}

Result<Signature> parse_signature(std::string_view base64_file) {
  const auto fail = [] { return make_error("the update signature is not a minisign signature"); };
  auto file = from_base64(base64_file);
  if (!file) return fail();
  auto lines = lines_of(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return fail();
  auto raw = from_base64(lines[1]);
  auto global = from_base64(lines[3]);
  // Here the 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature. The
  // second letter selects the form, and the global signature is 64 bare bytes without a header.
  if (!raw || raw->size() != 74 || (*raw)[0] != 'E' || ((*raw)[1] != 'd' && (*raw)[1] != 'D') ||
      !global || global->size() != 64)
    return fail();
  Signature sig;
  sig.prehashed = (*raw)[1] == 'D';
  std::copy_n(raw->begin() + 2, 8, sig.key_id.begin());
  std::copy_n(raw->begin() + 10, 64, sig.signature.begin());
  sig.trusted_comment = lines[2].substr(kTrusted.size());
  std::copy_n(global->begin(), 64, sig.global_signature.begin());
  return sig;
}

Result<void> verify_file(const PublicKey& key, const Signature& sig, const std::filesystem::path& path) {
  if (!sodium_ready()) return make_error("the signature library could not start");
  // Comparing ids gives a clearer message for a wrong key; it proves nothing by itself, and the
  // signature checks below decide.
  if (sig.key_id != key.key_id)
    return make_error("the update was signed with another key (key " + hex(sig.key_id) +
                      ", expected " + hex(key.key_id) + ")");

  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return make_error("could not read the downloaded update");
  std::vector<std::uint8_t> message;
  std::array<std::uint8_t, 65536> buffer;
  crypto_generichash_state hash;
  if (sig.prehashed) {
    crypto_generichash_init(&hash, nullptr, 0, crypto_generichash_BYTES_MAX);
  } else {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // Reserving only saves reallocations. If the size is unavailable, the vector grows as the
    // chunks arrive.
    if (!ec) message.reserve(size);
  }
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
    if (sig.prehashed)
      crypto_generichash_update(&hash, buffer.data(), n);
    else
      message.insert(message.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // fread returns 0 both at the end and on an error, so without this test a partly read file would
  // go on to verification.
  if (std::ferror(file.get())) return make_error("could not read the downloaded update");
  if (sig.prehashed) {
    // For the prehashed form the message becomes the 64-byte digest, which lets one verification
    // call serve both forms.
    message.resize(crypto_generichash_BYTES_MAX);
    crypto_generichash_final(&hash, message.data(), message.size());
  }
  if (crypto_sign_verify_detached(sig.signature.data(), message.data(), message.size(), key.key.data()) != 0)
    return make_error("the update's signature does not match the downloaded archive");

  // The global signature covers the 64 signature bytes followed by the comment text without its
  // prefix; a 20-byte comment makes 84 bytes. This binds the comment to this very signature, so it
  // cannot be moved to another one.
  std::vector<std::uint8_t> signed_comment(sig.signature.begin(), sig.signature.end());
  signed_comment.insert(signed_comment.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), signed_comment.data(),
                                  signed_comment.size(), key.key.data()) != 0)
    return make_error("the update signature's trusted comment does not verify");
  return {};
}

}  // namespace ruvo::updater
