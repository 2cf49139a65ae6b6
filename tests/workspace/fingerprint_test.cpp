/*
 * Checks that stat_file answers with a file's time, size and content hash, or refuses with an
 * error text. The fixture lays out a workspace folder with files, links and a folder that provoke
 * the refusals, plus a file outside it, and sets the workspace as root. Tests pass relative names
 * through stat(), which makes them absolute below the temporary folder; those that need another
 * scope build their own RuvoState.
 */
#include "workspace/fingerprint.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "temp_dir.h"
#include "workspace/documents.h"

namespace ruvo::workspace {
namespace {

using testing::TempDir;

// Turns either outcome into text, so a success where an error is expected shows its values in the
// failed comparison.
std::string answer_of(const Result<Fingerprint>& r) {
  if (!r.ok()) return r.error();
  Json j = r.value();
  return j.dump();
}

// w is the open folder; outside lies beyond it.
struct FingerprintFixture : ::testing::Test {
  FingerprintFixture() {
    t.file("w/a.md", "hello");
    t.file("w/img.png", "\x89PNG");
    t.file("w/script.sh", "#!/bin/sh");
    // A folder with a text extension, so the refusal can't come from its name.
    t.dir("w/folder.md");
    t.file("outside/secret.md", "s");
    t.link("w/out_link.md", t / "outside/secret.md");
    t.link("w/dangling.md", t / "w/missing.md");
    EXPECT_TRUE(state.root_dir.set(t / "w").ok());
  }
  Result<Fingerprint> stat(std::string_view rel) { return stat_file(state, t / rel); }

  TempDir t;
  RuvoState state;
};

TEST(ContentHash, IsBlake2b128InLowercaseHex) {
  EXPECT_EQ(content_hash(""), "cae66941d9efbd404e4d88758ea67670");
  EXPECT_EQ(content_hash("abc"), "cf4ab791c62b8d2b2109c90275287816");
}

TEST_F(FingerprintFixture, AnswersOrRefusesLikeReading) {
  struct Case {
    std::string rel;
    std::string expected;  // the hash, or an error text
  } cases[] = {
      {"w/a.md", content_hash("hello")},
      {"w/img.png", content_hash("\x89PNG")},  // the image viewer's documents too
      {"w/gone.md", "notFound"},
      {"w/gone/deeper.md", "notFound"},  // its folder is gone as well
      {"w/dangling.md", "notFound"},
      {"w/folder.md", "isDirectory"},
      {"w/script.sh", "unsupported"},
      {"w/out_link.md", "outside"},
      {"outside/secret.md", "outside"},
  };
  for (const auto& c : cases) {
    auto r = stat(c.rel);
    EXPECT_EQ(r.ok() ? r->hash : r.error(), c.expected) << c.rel;
  }
  EXPECT_EQ(stat_file(state, "w/a.md").error(), "absoluteRequired");
  // w/x doesn't exist, so parentRef rather than notFound shows that the path's text is judged
  // before the disk is consulted.
  EXPECT_EQ(stat_file(state, t / "w/x/../a.md").error(), "parentRef");
}

TEST_F(FingerprintFixture, NoScopeMeansNothingIsReadable) {
  RuvoState empty;
  EXPECT_EQ(stat_file(empty, t / "w/a.md").error(), "noWorkspace");
}

TEST_F(FingerprintFixture, TheAuthorizedDocumentAloneIsReadableWithoutAFolder) {
  RuvoState single;
  ASSERT_TRUE(open_file(single, t / "outside/secret.md").ok());
  EXPECT_TRUE(stat_file(single, t / "outside/secret.md").ok());
  // With a document authorized the refusal is outside; with nothing open it is noWorkspace.
  EXPECT_EQ(stat_file(single, t / "w/a.md").error(), "outside");
}

TEST_F(FingerprintFixture, AnswerCarriesTimeSizeAndHash) {
  struct timespec times[2] = {{1700000000, 123456789}, {1700000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (t / "w/a.md").c_str(), times, 0), 0);
  auto r = stat("w/a.md");
  ASSERT_TRUE(r.ok()) << r.error();
  const Json j = r.value();
  // 1700000000 s and 123456789 ns make 1700000000123.456789 ms. Doubles of this size are about
  // 0.00024 apart, so .4568 is the shortest fraction that still identifies the stored value.
  EXPECT_EQ(j.dump(), R"({"mtimeMs":1700000000123.4568,"size":5,"hash":")" + content_hash("hello") + "\"}");
}

// What the editor compares: a touch keeps the hash, a same-sized edit changes it.
TEST_F(FingerprintFixture, HashFollowsTheBytesNotTheTime) {
  auto before = stat("w/a.md");
  ASSERT_TRUE(before.ok());
  struct timespec later[2] = {{1800000000, 0}, {1800000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (t / "w/a.md").c_str(), later, 0), 0);
  auto touched = stat("w/a.md");
  ASSERT_TRUE(touched.ok());
  EXPECT_NE(touched->mtime_ms, before->mtime_ms);
  EXPECT_EQ(touched->hash, before->hash);

  // Five bytes like hello, so the size can't give the edit away.
  t.file("w/a.md", "jello");
  auto edited = stat("w/a.md");
  ASSERT_TRUE(edited.ok());
  EXPECT_EQ(edited->size, before->size);
  EXPECT_NE(edited->hash, before->hash);
}

TEST_F(FingerprintFixture, LimitsAreTheReadingLimits) {
  // The limit itself is allowed: 2097152 bytes pass and 2097153 fail.
  t.file("w/big.md", std::string(kTextLimit, 'x'));
  EXPECT_TRUE(stat("w/big.md").ok());
  t.file("w/big.md", std::string(kTextLimit + 1, 'x'));
  EXPECT_EQ(answer_of(stat("w/big.md")), "tooLarge: 2097153 > 2097152 bytes");
  // Images may be larger than text.
  t.file("w/big.png", std::string(kTextLimit + 1, 'x'));
  EXPECT_TRUE(stat("w/big.png").ok());
}

}  // namespace
}  // namespace ruvo::workspace
