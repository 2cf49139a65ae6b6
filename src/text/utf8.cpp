#include "text/utf8.h"

#include <cstdint>
#include <cstring>

namespace ruvo::text {
namespace {

// The well-formed byte sequences of UTF-8: a lead byte fixes the length and the range allowed for
// the second byte; every later byte is a plain continuation byte (80..BF).
struct Lead {
  std::uint8_t length;  // 0: not a lead byte
  std::uint8_t low;
  std::uint8_t high;
};

constexpr Lead lead_of(unsigned char b) {
  if (b < 0x80) return {1, 0, 0};
  if (b < 0xC2) return {0, 0, 0};
  if (b < 0xE0) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};  // excludes the surrogates
  if (b < 0xF0) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};  // excludes overlong forms
  if (b < 0xF4) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
  return {0, 0, 0};
}

// At `p` (with `avail` > 0 bytes left): the length of the well-formed sequence starting there as a
// positive number, or minus the length of the maximal subpart that has to be replaced.
int sequence_at(const unsigned char* p, std::size_t avail) {
  const Lead lead = lead_of(p[0]);
  if (lead.length == 0) return -1;
  if (lead.length == 1) return 1;
  if (avail < 2 || p[1] < lead.low || p[1] > lead.high) return -1;
  for (int k = 2; k < lead.length; ++k) {
    if (static_cast<std::size_t>(k) >= avail || (p[k] & 0xC0) != 0x80) return -k;
  }
  return lead.length;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

}  // namespace

std::size_t valid_prefix(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Runs of ASCII are the bulk of Markdown; take them eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, p + i, sizeof word);
      if (word & kHighBits) break;
      i += 8;
    }
    if (i >= n) break;
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const int len = sequence_at(p + i, n - i);
    if (len < 0) return i;
    i += static_cast<std::size_t>(len);
  }
  return n;
}

std::string decode_lossy(std::string_view bytes) {
  std::size_t good = valid_prefix(bytes);
  if (good == bytes.size()) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8 + kReplacement.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  while (true) {
    out.append(bytes.data() + i, good);
    i += good;
    if (i >= bytes.size()) break;
    const int len = sequence_at(p + i, bytes.size() - i);  // negative: valid_prefix stopped at a fault
    out.append(kReplacement);
    i += static_cast<std::size_t>(-len);
    good = valid_prefix(bytes.substr(i));
  }
  return out;
}

std::string decode_lossy(std::string&& bytes) {
  if (is_valid_utf8(bytes)) return std::move(bytes);
  return decode_lossy(std::string_view(bytes));
}

}  // namespace ruvo::text
