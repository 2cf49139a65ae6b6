/*
 * Tests the store that keeps each draft in a file named after its key, and the format of that
 * file: a version line, a checksum line, a JSON header line and then the content. The fixture
 * gives each test a folder of its own. Tests fill it through the store or lay raw bytes there with
 * put(), then compare what the store answers with what is on disk. Reading or listing moves a
 * damaged draft aside, so the corruption test lays its file again before each call. The format
 * test works on bytes alone, without a folder.
 */
#include "platform/services/drafts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ruvo::platform {
namespace {

namespace fs = std::filesystem;

// A drafts folder of its own under $TMPDIR, removed afterwards.
struct DraftsFixture : ::testing::Test {
  DraftsFixture() {
    std::string pattern = (fs::temp_directory_path() / "ruvo-drafts-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs a buffer it may change.
    root = ::mkdtemp(pattern.data());
    // The store's own folder does not exist yet: tests rely on this to see what it does without
    // one and that a refused write creates nothing.
    store = std::make_unique<DraftStore>(root + "/drafts");
  }
  ~DraftsFixture() override {
    // With an error code remove_all reports a failure instead of throwing, and a throw from a
    // destructor would end the whole run.
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // The name is not checked, so tests can reach files that the store would refuse as keys.
  std::string file(std::string_view name) const { return root + "/drafts/" + std::string(name); }
  std::string slurp(std::string_view name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
  }
  void put(std::string_view name, std::string_view bytes) const {
    fs::create_directories(root + "/drafts");
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the store looks.
    std::ofstream(file(name), std::ios::binary) << bytes;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(root + "/drafts")) out.push_back(e.path().filename().string());
    // Directory order is unspecified. Sorting goes by byte: digits, then capitals, then small
    // letters.
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string root;
  std::unique_ptr<DraftStore> store;
};

// The corruption test looks for the word notes in this path to flip a bit of the header, so the
// path must keep it.
const Json kMeta = {{"path", "/home/u/notes/a.md"}, {"title", "a.md"}};

TEST(DraftKey, OnlyShortLowercaseHexTokens) {
  // The last key has 64 characters, the longest allowed; the last of the bad ones has 65.
  for (const char* good : {"0", "deadbeef", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"})
    EXPECT_TRUE(is_draft_key(good)) << good;
  for (std::string bad : {"", "DEADBEEF", "g", "../a", "a/b", "a.draft", ".", "ab cd", "a\n",
                          "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0"})
    EXPECT_FALSE(is_draft_key(bad)) << bad;
  // The length is given because a plain literal would end at the zero byte and leave ab, a valid
  // key.
  EXPECT_FALSE(is_draft_key(std::string("ab\0cd", 5)));
}

TEST_F(DraftsFixture, WriteThenReadGivesBackEverything) {
  const auto before = std::chrono::system_clock::now();
  auto written = store->write("abc1", "# Title\n\nbody ünïcode\n", kMeta);
  ASSERT_TRUE(written.ok()) << written.error();
  // Bytes, not characters: the text has 22 characters, two of which take two bytes in UTF-8.
  EXPECT_EQ(written->size, 24u);
  // Cut to whole milliseconds like the saved time, or a write within the same millisecond would
  // seem to come before this moment.
  const double before_ms =
      static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(before.time_since_epoch()).count());
  EXPECT_GE(written->saved_at_ms, before_ms);

  auto read = store->read("abc1");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->content, "# Title\n\nbody ünïcode\n");
  EXPECT_EQ(read->info.meta, kMeta);
  EXPECT_EQ(read->info.saved_at_ms, written->saved_at_ms);
  // The conversion puts the draft's info and its content side by side in one object.
  const Json answer = read.value();
  EXPECT_EQ(answer["key"], "abc1");
  EXPECT_EQ(answer["size"], 24);
  EXPECT_EQ(answer["content"], "# Title\n\nbody ünïcode\n");

  // Untitled: no meta at all, and empty content are both fine.
  ASSERT_TRUE(store->write("abc2", "", nullptr).ok());
  auto untitled = store->read("abc2");
  ASSERT_TRUE(untitled.ok()) << untitled.error();
  EXPECT_TRUE(untitled->info.meta.is_null());
  EXPECT_EQ(untitled->content, "");
}

TEST_F(DraftsFixture, AWriteReplacesTheWholeDraftAndLeavesNoTemporaryFile) {
  // Long and with meta first, then short and without, so anything left of the first write would
  // show.
  ASSERT_TRUE(store->write("a", std::string(5000, 'x'), kMeta).ok());
  ASSERT_TRUE(store->write("a", "short", nullptr).ok());
  auto read = store->read("a");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->content, "short");
  EXPECT_TRUE(read->info.meta.is_null());
  EXPECT_EQ(names(), std::vector<std::string>{"a.draft"});
}

TEST_F(DraftsFixture, RefusedArguments) {
  // Errors are compared as whole strings, numbers included. The meta limit counts the serialized
  // JSON: the title case adds 12 bytes of braces, quotes, name and colon to 65536 characters,
  // which gives 65548.
  struct Case {
    std::string key;
    std::string content;
    Json meta;
    std::string error;
  } cases[] = {
      {"../x", "c", nullptr, "draftKeyInvalid"},
      {"ABC", "c", nullptr, "draftKeyInvalid"},
      {"", "c", nullptr, "draftKeyInvalid"},
      {"a", std::string(kDraftContentLimit + 1, 'x'), nullptr, "draftTooLarge: 67108865 > 67108864 bytes"},
      {"a", "c", "a string", "draftMetaInvalid: an object or null is required"},
      {"a", "c", Json::array(), "draftMetaInvalid: an object or null is required"},
      {"a", "c", Json{{"title", std::string(kDraftMetaLimit, 't')}}, "draftMetaInvalid: 65548 > 65536 bytes"},
  };
  for (const auto& c : cases) {
    auto r = store->write(c.key, c.content, c.meta);
    // A write that wrongly succeeds shows up as ok, without asking a success for its error.
    EXPECT_EQ(r.ok() ? "ok" : r.error(), c.error) << c.key;
  }
  // Has to come before the next write, which succeeds and creates the folder.
  EXPECT_FALSE(fs::exists(root + "/drafts"));  // nothing was written
  EXPECT_TRUE(store->write("a", std::string(kDraftContentLimit, 'x'), nullptr).ok());  // the limit itself is fine
  auto whole = store->read("a");  // and reads back whole, far past the size a document opens at
  ASSERT_TRUE(whole.ok()) << whole.error();
  EXPECT_EQ(whole->content.size(), kDraftContentLimit);
  EXPECT_EQ(store->read("../a").error(), "draftKeyInvalid");
  EXPECT_EQ(store->remove("a/b").error(), "draftKeyInvalid");
}

TEST_F(DraftsFixture, MissingDraftsAndFolder) {
  // The folder itself is missing here, and that counts as having no drafts: reading finds nothing,
  // listing is empty, and removing succeeds with false.
  EXPECT_EQ(store->read("abc").error(), "draftNotFound");
  auto listing = store->list();
  ASSERT_TRUE(listing.ok()) << listing.error();
  EXPECT_EQ(Json(listing.value()).dump(), R"({"drafts":[],"corrupt":[]})");
  auto removed = store->remove("abc");
  ASSERT_TRUE(removed.ok());
  EXPECT_FALSE(removed.value());
}

TEST_F(DraftsFixture, RemoveDeletesOnlyThatDraft) {
  ASSERT_TRUE(store->write("a", "1", nullptr).ok());
  ASSERT_TRUE(store->write("b", "2", nullptr).ok());
  auto removed = store->remove("a");
  ASSERT_TRUE(removed.ok());
  EXPECT_TRUE(removed.value());
  EXPECT_EQ(store->read("a").error(), "draftNotFound");
  EXPECT_TRUE(store->read("b").ok());
}

TEST_F(DraftsFixture, ListShowsNewestFirstWithoutContentAndIgnoresStrangers) {
  // Sorting by key would put this draft first, so the order expected below has to come from the
  // saved time.
  ASSERT_TRUE(store->write("0a", "older", Json{{"path", nullptr}, {"title", "Untitled"}}).ok());
  // savedAtMs has millisecond steps: make sure the second write is later.
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  ASSERT_TRUE(store->write("0b", "newer!", kMeta).ok());
  // Three names to pass over: one without the draft extension, one whose key is not valid, and one
  // already set aside, which must not be reported again.
  put("notes.txt", "not a draft");
  put("ZZ.draft", "not a key");
  put("0c.draft.corrupt", "set aside earlier");
  auto listing = store->list();
  ASSERT_TRUE(listing.ok()) << listing.error();
  const Json j = listing.value();
  ASSERT_EQ(j["drafts"].size(), 2u);
  EXPECT_EQ(j["drafts"][0]["key"], "0b");
  EXPECT_EQ(j["drafts"][0]["size"], 6);
  EXPECT_EQ(j["drafts"][0]["meta"], kMeta);
  EXPECT_FALSE(j["drafts"][0].contains("content"));
  EXPECT_EQ(j["drafts"][1]["key"], "0a");
  EXPECT_TRUE(j["corrupt"].empty());
  // Ignored also means untouched: all three strangers are still there.
  EXPECT_EQ(names(), (std::vector<std::string>{"0a.draft", "0b.draft", "0c.draft.corrupt", "ZZ.draft", "notes.txt"}));
}

// A write that a crash interrupted leaves its temporary sibling; the next listing clears it.
TEST_F(DraftsFixture, ListRemovesLeftoversOfInterruptedWrites) {
  ASSERT_TRUE(store->write("a", "kept", nullptr).ok());
  // A valid key's draft name with a random ending. The listing has to tell it from the corrupt
  // ending, which the test above expects to stay.
  put("a.draft.Xy12Zq", "half a dra");
  auto listing = store->list();
  ASSERT_TRUE(listing.ok());
  EXPECT_EQ(listing->drafts.size(), 1u);
  EXPECT_EQ(names(), std::vector<std::string>{"a.draft"});
}

// Every way a draft can be damaged; none is ever handed out, each is moved aside and reported.
TEST_F(DraftsFixture, CorruptDraftsAreMovedAsideAndReported) {
  // The fixed time keeps these bytes the same on each run.
  const std::string good = encode_draft(kMeta, 1700000000000, "the text of a.md\n");
  // The first two lines hold no brace, so the first one found begins the header, where the
  // checksummed body starts.
  const std::size_t body = good.find('{');
  // Changes the lowest bit of one byte, so that an n becomes an o: the text stays readable and
  // only the checksum can tell.
  auto flip = [&](std::size_t at) {
    std::string bad = good;
    bad[at] = static_cast<char>(bad[at] ^ 0x01);
    return bad;
  };
  // The reasons follow the order of the checks. The version line takes 13 bytes, so 20 bytes end
  // inside the checksum and count as truncated. A cut after the checksum line leaves something to
  // compare, and gives a mismatch instead.
  struct Case {
    std::string name;
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"empty", "", "not a draft file"},
      {"other file", "{\"not\": \"a draft\"}\n", "not a draft file"},
      {"newer format", "ruvo-draft 2\n" + good.substr(13), "not a draft file"},
      {"cut in the checksum", good.substr(0, 20), "truncated"},
      {"cut in the header", good.substr(0, body + 5), "checksum mismatch"},
      {"cut in the content", good.substr(0, good.size() - 3), "checksum mismatch"},
      {"one more byte", good + "x", "checksum mismatch"},
      {"flipped content bit", flip(good.size() - 2), "checksum mismatch"},
      {"flipped meta bit", flip(good.find("notes")), "checksum mismatch"},
      {"flipped checksum bit", flip(body - 5), "checksum mismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put("ab.draft", c.bytes);
    EXPECT_EQ(store->read("ab").error(), "draftCorrupt: " + c.reason);
    EXPECT_FALSE(fs::exists(file("ab.draft")));
    EXPECT_EQ(slurp("ab.draft.corrupt"), c.bytes);  // kept for the curious, never loaded

    // The read above moved the file away, so it is laid again for the listing. This second move
    // lands on a name that is already taken.
    put("ab.draft", c.bytes);
    auto listing = store->list();
    ASSERT_TRUE(listing.ok()) << listing.error();
    EXPECT_TRUE(listing->drafts.empty());
    EXPECT_EQ(Json(listing->corrupt).dump(),
              Json::array({{{"key", "ab"}, {"movedTo", file("ab.draft.corrupt")}, {"reason", c.reason}}}).dump());
  }
  put("ab.draft", good);
  EXPECT_TRUE(store->read("ab").ok());  // the good one really is good
}

// A checksum that matches but a body that lies: caught by the header checks.
TEST(DraftFormat, HeaderChecksBehindAMatchingChecksum) {
  // The content is abc, 3 bytes, so sizes 4 and 2 are well formed but wrong, while -3 is already a
  // bad header. Meta may be null but not absent.
  struct Case {
    std::string body;
    std::string reason;
  } cases[] = {
      {"no newline at all", "no header"},
      {"[1,2]\nabc", "bad header"},
      {"{not json\nabc", "bad header"},
      {R"({"savedAtMs":5,"size":3})" "\nabc", "bad header"},
      {R"({"meta":"x","savedAtMs":5,"size":3})" "\nabc", "bad header"},
      {R"({"meta":null,"savedAtMs":"5","size":3})" "\nabc", "bad header"},
      {R"({"meta":null,"savedAtMs":5,"size":-3})" "\nabc", "bad header"},
      {R"({"meta":null,"savedAtMs":5,"size":4})" "\nabc", "length mismatch"},
      {R"({"meta":null,"savedAtMs":5,"size":2})" "\nabc", "length mismatch"},
  };
  for (const auto& c : cases) {
    // The checksum is made from the bad body itself, so decoding gets past it to the header.
    const std::string bytes = "ruvo-draft 1\n" + draft_checksum(c.body) + "\n" + c.body;
    auto r = decode_draft("k", bytes);
    // The bare reason, without the draftCorrupt prefix that the store's read puts before it.
    EXPECT_EQ(r.ok() ? "ok" : r.error(), c.reason) << c.body;
  }
  // Built the same way with the right size, to show that the cases above fail for their bodies and
  // not for how they are put together.
  auto ok = decode_draft("k", "ruvo-draft 1\n" + draft_checksum(R"({"meta":null,"savedAtMs":5,"size":3})" "\nabc") +
                                  "\n" R"({"meta":null,"savedAtMs":5,"size":3})" "\nabc");
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(ok->content, "abc");
}

}  // namespace
}  // namespace ruvo::platform
