/*
 * Checks signature verification against files signed by the real minisign program. Each test
 * writes a file into its own folder, signs it with one of two key pairs shared by the suite, and
 * passes the base64 texts through parsing and verification. The refusal tests change one thing at
 * a time, such as the file, the key or the trusted comment, and mostly compare the exact error
 * text.
 */
#include "updater/minisign.h"

#include <gtest/gtest.h>

#include "fixtures.h"

namespace ruvo::updater {
namespace {
using namespace testing;
namespace fs = std::filesystem;

struct Minisign : ::testing::Test {
  static void SetUpTestSuite() {
    // The key pairs are made once for the suite, since each one runs an external program. The
    // second pair gets its own folder because MinisignKey uses fixed file names and would
    // otherwise replace the first.
    keys_dir = new TempDir;
    key = new MinisignKey(keys_dir->path());
    fs::create_directory(keys_dir->path() / "other");
    other_key = new MinisignKey(keys_dir->path() / "other");
  }
  static void TearDownTestSuite() {
    delete key;
    delete other_key;
    delete keys_dir;
  }
  static inline TempDir* keys_dir;
  static inline MinisignKey* key;
  static inline MinisignKey* other_key;

  // Stops at the first step that fails and passes its error on, so a test can tell an unreadable
  // signature from one that does not match.
  Result<void> verify(const std::string& pubkey, const std::string& signature, const fs::path& file) {
    auto k = parse_public_key(pubkey);
    if (!k.ok()) return std::move(k).take_error();
    auto s = parse_signature(signature);
    if (!s.ok()) return std::move(s).take_error();
    return verify_file(k.value(), s.value(), file);
  }
  TempDir dir;
};

TEST_F(Minisign, VerifiesBothSignatureFormsAndRefusesAChangedFile) {
  const fs::path file = dir.path() / "release.tar.gz";
  write_text(file, std::string(200000, 'r') + "end");
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "prehashed");
    const std::string signature = key->sign(file, legacy);
    EXPECT_EQ(parse_signature(signature)->prehashed, !legacy);
    auto ok = verify(key->public_key(), signature, file);
    EXPECT_TRUE(ok.ok()) << ok.error();

    const fs::path changed = dir.path() / "changed.tar.gz";
    // Same length as the signed file, with only the last of 200003 bytes changed, so the check
    // must cover the contents to the very end.
    write_text(changed, std::string(200000, 'r') + "enD");
    auto refused = verify(key->public_key(), signature, changed);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "the update's signature does not match the downloaded archive");
  }
}

TEST_F(Minisign, RefusesASignatureMadeWithAnotherKey) {
  const fs::path file = dir.path() / "release.tar.gz";
  write_text(file, "payload");
  auto refused = verify(key->public_key(), other_key->sign(file), file);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().starts_with("the update was signed with another key")) << refused.error();
}

TEST_F(Minisign, RefusesAnEditedTrustedComment) {
  const fs::path file = dir.path() / "release.tar.gz";
  write_text(file, "payload");
  (void)key->sign(file);
  std::string text = read_text(fs::path(file.string() + ".minisig"));
  // The search text is 18 characters long, so the insertion lands right at the start of the
  // comment's text. Its leading newline matters: without it the search would match inside
  // "untrusted comment: " on the first line.
  const auto at = text.find("\ntrusted comment: ") + 18;
  text.insert(at, "edited ");
  auto refused = verify(key->public_key(), base64(text), file);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "the update signature's trusted comment does not verify");
}

TEST_F(Minisign, RefusesTextsThatAreNotMinisignFiles) {
  // Has the shape of a signature file that stops after its second line, without the trusted
  // comment and the line that follows it.
  const std::string good_file = "untrusted comment: x\n"
                                "RUQAAAAAAAAAAA" + std::string(86, 'A') + "\n";
  for (const std::string& bad : {std::string("not base64 at all!"), base64("just one line"),
                                 base64("untrusted comment: x\nRWQ=\n"), base64(good_file),
                                 base64("untrusted comment: x\n!!!\ntrusted comment: t\nAAAA\n")}) {
    auto sig = parse_signature(bad);
    ASSERT_FALSE(sig.ok()) << bad;
    EXPECT_EQ(sig.error(), "the update signature is not a minisign signature");
  }
  EXPECT_FALSE(parse_public_key(base64("untrusted comment: k\nRWQ=\n")).ok());
  EXPECT_FALSE(parse_public_key("%%%").ok());
  // The control for the refusals above: a real key must still parse.
  EXPECT_TRUE(parse_public_key(key->public_key()).ok());
}

}  // namespace
}  // namespace ruvo::updater
