#pragma once
// Minisign signatures (Ed25519) checked with libsodium. Both signature forms are accepted: the
// legacy one ("Ed": the signature covers the file itself) and the prehashed one ("ED": it covers
// the file's BLAKE2b-512 hash). The trusted comment's own signature is checked as well, so a
// signature file whose comment was edited is refused.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace ruvo::updater {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// Both take the Base64 text of the whole minisign file (comment line and key or signature lines).
Result<PublicKey> parse_public_key(std::string_view base64_file);
Result<Signature> parse_signature(std::string_view base64_file);

// Checks `file` against `signature` made by `key`. Reads the file in chunks for the prehashed form
// and whole for the legacy form (Ed25519 needs the message in one piece).
Result<void> verify_file(const PublicKey& key, const Signature& signature,
                         const std::filesystem::path& file);

}  // namespace ruvo::updater
