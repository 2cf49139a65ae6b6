/*
 * Runs the updater end to end against a loopback server and a small installed tree in a temporary
 * folder. A typical test publishes a signed archive, serves a feed that points to it, asks for an
 * update, and passes the returned handle (rid) on to download and install. Most steps go through
 * the command registry as JSON, some straight to an Updater. The outcome is read from the answer,
 * the channel messages, the server's request log and the files on disk. The order matters:
 * publish() sets the signature that the feed then carries, and a handle comes from a check.
 */
#include "updater/updater.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "fixtures.h"
#include "loopback_server.h"
#include "updater/first_start.h"
#include "updater/updater_commands.h"

namespace ruvo::updater {
namespace {
using namespace testing;
namespace fs = std::filesystem;

// Keeps channel messages in arrival order. Both methods lock because commands do their work on
// another thread than the one the test reads from.
struct RecordingChannels : ChannelSink {
  bool send(std::uint32_t channel, const Json& message) override {
    std::lock_guard lock(mutex);
    messages.emplace_back(channel, message);
    return true;
  }
  // Returns copies, so the caller can look at the messages without holding the lock.
  std::vector<Json> of(std::uint32_t channel) {
    std::lock_guard lock(mutex);
    std::vector<Json> out;
    for (auto& [id, m] : messages)
      if (id == channel) out.push_back(m);
    return out;
  }
  std::mutex mutex;
  std::vector<std::pair<std::uint32_t, Json>> messages;
};

struct NoEvents : EventSink {
  bool emit(std::string_view, const Json&) override { return true; }
};

// Work runs on its own thread, as in the desktop shell; the caller waits for it.
Result<Json> on_worker_thread(const Work& work) {
  // The optional lets the thread build the result in place, without a default-constructed Result.
  // join() comes before the read, so the capture by reference needs no lock. An exception that
  // leaves work() would end the process.
  std::optional<Result<Json>> result;
  std::thread([&] { result.emplace(work()); }).join();
  return std::move(*result);
}

// Every test gets its own server, folder, installed tree and registry, while the two key pairs are
// made once for the suite and shared, which spares a run of minisign per test. Tests must
// therefore leave the keys as they are.
struct UpdateFlow : ::testing::Test {
  static void SetUpTestSuite() {
    keys = new TempDir;
    key = new MinisignKey(keys->path());
    fs::create_directory(keys->path() / "other");
    other_key = new MinisignKey(keys->path() / "other");
  }
  static void TearDownTestSuite() {
    delete key;
    delete other_key;
    delete keys;
  }
  static inline TempDir* keys;
  static inline MinisignKey* key;
  static inline MinisignKey* other_key;

  // Members are already built when this body runs, so it fills a folder whose path the updater has
  // been given but has not needed yet. EXPECT is used because the ASSERT macros return from the
  // function, which a constructor does not allow.
  UpdateFlow() {
    fs::create_directories(installed);
    write_text(installed / "installation.json", kSelfMarker);
    write_text(installed / "ruvo", "old program");
    fs::permissions(installed / "ruvo", fs::perms::owner_all);
    EXPECT_TRUE(register_updater_commands(registry, updater, on_worker_thread).ok());
  }

  // Both fields count: the identifier has to match the one in InstallLayout, and "updates" has to
  // be "self". The ownership test below changes them one at a time and expects a refusal.
  static constexpr const char* kSelfMarker = R"({"identifier": "dev.ruvo.Ruvo", "updates": "self"})";

  // The installed version is 1.4.0, the baseline for all version comparisons here. The last
  // placeholder is {{arch}} written percent-encoded, so both spellings are exercised. The package
  // query answers false, which keeps the results independent of the package manager on the machine
  // running the tests.
  UpdaterConfig config(TransportPolicy transport = {true}) {
    return UpdaterConfig{{server.url("/latest.json?v={{current_version}}&t={{target}}&a=%7B%7Barch%7D%7D")},
                         key->public_key(),
                         "1.4.0",
                         Target{"linux", "x86_64", "tarball"},
                         InstallLayout{installed, "ruvo", "dev.ruvo.Ruvo"},
                         transport,
                         [](const fs::path&) { return false; }};
  }

  // Serves a signed release archive at /release.tar.gz and returns its bytes. Its version record
  // says 2.0.0 unless told otherwise ("" leaves the record out).
  std::string publish(const std::string& program = "new program", const std::string& record = "2.0.0",
                      const std::string& trusted_comment = "") {
    // Each call overwrites the same file and route and replaces the member `signature`. Build the
    // feed after publishing, or it carries the signature of an earlier archive.
    const fs::path release = tmp.path() / "release.tar.gz";
    // The 100000 equal characters make the unpacked content far larger than the compressed
    // archive, which the size-limit test relies on.
    std::vector<ArchiveEntry> entries{file("ruvo", program, 0755), file("share/notes.txt", std::string(100000, 'n'))};
    if (!record.empty()) entries.push_back(file("VERSION", record + "\n"));
    write_tar_gz(release, entries);
    signature = key->sign(release, false, trusted_comment);
    const std::string bytes = read_text(release);
    server.set("/release.tar.gz", {200, bytes});
    return bytes;
  }

  // The key linux-x86_64-tarball matches the target in config(). The aarch64 entry is there to be
  // passed over; picking it would lead to an address this server does not answer.
  std::string feed(const std::string& version, const std::string& sig) {
    return Json{{"version", version},
                {"notes", "First line\nSecond line"},
                {"pub_date", "2026-12-01T10:00:00Z"},
                {"platforms",
                 {{"linux-x86_64-tarball", {{"url", server.url("/release.tar.gz")}, {"signature", sig}}},
                  {"linux-aarch64", {{"url", "https://elsewhere/arm.tar.gz"}, {"signature", "x"}}}}}}
        .dump();
  }

  // Takes the route of a command from the user interface, so argument parsing and error texts are
  // covered too. Tests that need typed results or another configuration call an Updater directly.
  Answer call(std::string_view name, const Json& args) { return registry.dispatch(name, args, host); }

  // Listing the parent folder also catches leftovers beside the installation, such as an unpacked
  // copy or a backup. The comparison wants exactly one name, so a test that puts its own file
  // there cannot use this helper.
  void expect_old_tree_untouched() {
    EXPECT_EQ(read_text(installed / "ruvo"), "old program");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(installed.parent_path())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"dev.ruvo.Ruvo"});
  }

  // Declaration order matters: `installed` is built from `tmp`, config() reads `server` and
  // `installed` when `updater` is initialised, and `host` refers to the members above it. Moving a
  // member above one it depends on would use that one before it exists.
  LoopbackServer server;
  TempDir tmp;
  const fs::path installed = tmp.path() / "opt" / "dev.ruvo.Ruvo";
  std::string signature;
  std::shared_ptr<Updater> updater = std::make_shared<Updater>(config());
  Registry registry;
  ManagedState state;
  NoEvents events;
  std::shared_ptr<RecordingChannels> channels = std::make_shared<RecordingChannels>();
  Host host{state, channels, events, [] {}};
};

// No update is a successful answer of null, not an error. The cases cover an empty 204, the same
// version with and without a leading "v", a lower one, and 1.4.0-rc.1, which semantic versioning
// ranks below 1.4.0.
TEST_F(UpdateFlow, ReportsNoUpdateFor204AndForVersionsNotAbove) {
  struct Case {
    Response response;
  } cases[] = {{{204, ""}}, {{200, feed("1.4.0", "x")}}, {{200, feed("v1.4.0", "x")}}, {{200, feed("1.3.9", "x")}},
               {{200, feed("1.4.0-rc.1", "x")}}};
  for (const Case& c : cases) {
    server.set("/latest.json", c.response);
    auto answer = call("updater:check", Json::object());
    ASSERT_TRUE(answer.is_value()) << c.response.body << ": " << answer.error_text();
    EXPECT_TRUE(answer.json().is_null()) << c.response.body;
  }
  // The placeholders were filled, the URL-encoded one included.
  EXPECT_EQ(server.requested().front(), "/latest.json?v=1.4.0&t=linux&a=x86_64");
}

// A version that could not start in this installation is not offered again; the next one is.
TEST_F(UpdateFlow, DoesNotOfferAVersionThatCouldNotStartHere) {
  // The record lies beside the installation folder, not in it. It lists 2.0.0 while the feed says
  // v2.0.0, so the two have to match despite the prefix.
  write_text(installed.parent_path() / ".dev.ruvo.Ruvo.failed", R"({"versions": ["2.0.0"]})" "\n");
  server.set("/latest.json", {200, feed("v2.0.0", "x")});
  auto answer = call("updater:check", Json::object());
  ASSERT_TRUE(answer.is_value()) << answer.error_text();
  EXPECT_TRUE(answer.json().is_null()) << answer.json().dump();
  // The record blocks a single version and sets no lower bound that would also hold back 2.0.1.
  server.set("/latest.json", {200, feed("2.0.1", "x")});
  answer = call("updater:check", Json::object());
  ASSERT_TRUE(answer.is_value()) << answer.error_text();
  EXPECT_EQ(answer.json()["version"], "2.0.1");
}

TEST_F(UpdateFlow, OffersANewerReleaseAndInstallsItWithProgress) {
  const std::string bytes = publish();
  server.set("/latest.json", {200, feed("v2.0.0", signature)});

  auto offered = call("updater:check", Json::object());
  ASSERT_TRUE(offered.is_value()) << offered.error_text();
  const Json& info = offered.json();
  // The feed said v2.0.0; the offer carries the version without the prefix.
  EXPECT_EQ(info["version"], "2.0.0");
  EXPECT_EQ(info["currentVersion"], "1.4.0");
  EXPECT_EQ(info["date"], "2026-12-01T10:00:00Z");
  EXPECT_EQ(info["body"], "First line\nSecond line");
  ASSERT_TRUE(info["rid"].is_number_unsigned());

  auto installed_answer =
      call("updater:download_and_install", {{"rid", info["rid"]}, {"onEvent", "__RUVO_CHANNEL__:7"}});
  ASSERT_TRUE(installed_answer.is_value()) << installed_answer.error_text();
  EXPECT_TRUE(installed_answer.json().is_null());

  const auto messages = channels->of(7);
  // Started, at least one Progress and Finished make three. The assertion also protects front()
  // and back(), which must not be called on an empty vector.
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(messages.front(), (Json{{"event", "Started"}, {"data", {{"contentLength", bytes.size()}}}}));
  EXPECT_EQ(messages.back(), (Json{{"event", "Finished"}}));
  std::uint64_t received = 0;
  // Skips the first and last message: with five messages, i runs from 1 to 3. Everything between
  // has to be Progress, and the chunk lengths have to add up to the archive size, so a lost or
  // doubled chunk shows.
  for (std::size_t i = 1; i + 1 < messages.size(); ++i) {
    ASSERT_EQ(messages[i]["event"], "Progress");
    received += messages[i]["data"]["chunkLength"].get<std::uint64_t>();
  }
  EXPECT_EQ(received, bytes.size());
  EXPECT_EQ(read_text(installed / "ruvo"), "new program");
  EXPECT_TRUE(fs::exists(installed / "share" / "notes.txt"));
}

TEST_F(UpdateFlow, DownloadsWithoutAnnouncedLengthAndInstallsInTwoSteps) {
  const std::string bytes = publish();
  // Replaces the route publish() has just set with the same bytes but no Content-Length.
  server.set("/release.tar.gz", {200, bytes, /*send_length=*/false});
  server.set("/latest.json", {200, feed("2.0.0", signature)});
  // The handle comes from the Updater itself and is then used in commands, which works because the
  // registry was given this same object.
  auto offered = updater->check();
  // An ok result can still hold no update, so both are checked. The message calls error() only
  // when the check failed.
  ASSERT_TRUE(offered.ok() && offered.value()) << (offered.ok() ? "" : offered.error());
  const Json rid = offered.value()->rid;

  // The refusal must not use up the handle: the same rid is downloaded and installed below.
  auto install_early = call("updater:install", {{"rid", rid}});
  ASSERT_TRUE(install_early.is_error());
  EXPECT_EQ(install_early.error_text(), "the update has not been downloaded yet");

  ASSERT_TRUE(call("updater:download", {{"rid", rid}, {"onEvent", "__RUVO_CHANNEL__:3"}}).is_value());
  // With no announced length the field is still present, as null.
  EXPECT_EQ(channels->of(3).front(), (Json{{"event", "Started"}, {"data", {{"contentLength", nullptr}}}}));
  EXPECT_EQ(read_text(installed / "ruvo"), "old program") << "downloading alone installs nothing";

  auto install = call("updater:install", {{"rid", rid}});
  ASSERT_TRUE(install.is_value()) << install.error_text();
  EXPECT_EQ(read_text(installed / "ruvo"), "new program");
}

TEST_F(UpdateFlow, RefusesTamperedOrForeignDownloadsAndKeepsTheInstalledVersion) {
  const std::string bytes = publish();
  std::string tampered = bytes;
  // Flipping one bit keeps the size, so the length check has nothing to object to and the
  // signature has to catch the change.
  tampered[tampered.size() / 2] ^= 0x01;
  const fs::path other = tmp.path() / "other.tar.gz";
  write_text(other, bytes);

  // In the cut-off case, half the archive is sent and about the whole is announced: for 1001
  // bytes, 500 are sent and 500 + 500 = 1000 announced. Without a length, the closed connection
  // looks like a normal end, yet the same error is expected. The copy signed by other_key has a
  // well-formed signature over the right bytes, so the key alone is wrong.
  struct Case {
    const char* what;
    Response archive;
    std::string signature;
    const char* error;
  } cases[] = {
      {"tampered archive", {200, tampered}, signature, "does not match the downloaded archive"},
      {"signed with another key", {200, bytes}, other_key->sign(other), "signed with another key"},
      {"signature does not parse", {200, bytes}, base64("not a signature"), "not a minisign signature"},
      {"cut-off download", {200, bytes.substr(0, bytes.size() / 2), true, bytes.size() / 2}, signature,
       "the update download ended early"},
      {"cut-off download without a length", {200, bytes.substr(0, bytes.size() / 2), false}, signature,
       "the update download ended early"},
      {"download missing", {404, "gone"}, signature, "HTTP status 404"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both routes are replaced before a new check, so each case works with a fresh handle and its
    // own signature. The tree is shared by all cases, which is why it is compared after each one.
    server.set("/release.tar.gz", c.archive);
    server.set("/latest.json", {200, feed("2.0.0", c.signature)});
    auto offered = call("updater:check", Json::object());
    ASSERT_TRUE(offered.is_value()) << offered.error_text();
    auto answer = call("updater:download_and_install",
                       {{"rid", offered.json()["rid"]}, {"onEvent", "__RUVO_CHANNEL__:1"}});
    ASSERT_TRUE(answer.is_error());
    EXPECT_NE(answer.error_text().find(c.error), std::string::npos) << answer.error_text();
    expect_old_tree_untouched();
  }
}

TEST_F(UpdateFlow, FailsChecksOnBadFeedsWithAClearText) {
  const std::string invalid = "Could not fetch a valid release JSON from the remote";
  // The 500 case carries an otherwise complete feed, so the status has to decide and not the body.
  // The last case is a readable feed without a matching platform; it gets its own text, naming the
  // keys looked for from the most specific to the general one.
  struct Case {
    Response response;
    std::string error;
  } cases[] = {
      {{200, "<html>not json</html>"}, invalid},
      {{200, R"({"version":"two point oh","url":"https://h/a","signature":"s"})"}, invalid},
      {{200, R"({"version":"2.0.0"})"}, invalid},
      {{500, R"({"version":"2.0.0","url":"https://h/a","signature":"s"})"}, invalid},
      {{404, "missing"}, invalid},
      {{200, R"({"version":"2.0.0","platforms":{"linux-aarch64":{"url":"u","signature":"s"}}})"},
       "the update feed has no release for the platform `linux-x86_64-tarball` or `linux-x86_64`"},
  };
  for (const Case& c : cases) {
    server.set("/latest.json", c.response);
    auto answer = call("updater:check", Json::object());
    ASSERT_TRUE(answer.is_error()) << c.response.body;
    EXPECT_EQ(answer.error_text(), c.error) << c.response.body;
  }
}

TEST_F(UpdateFlow, RequiresHttpsOutsideTheLoopbackTestSetting) {
  server.set("/latest.json", {204, ""});
  // A default TransportPolicy lacks the loopback exception that config() normally turns on, so the
  // server's own http address is refused. The empty request log shows that the refusal comes
  // before any connection.
  Updater production(config(TransportPolicy{}));
  auto refused = production.check();
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().starts_with("update addresses must use HTTPS")) << refused.error();
  EXPECT_TRUE(server.requested().empty()) << "nothing was fetched";

  // Even with the test setting, plain HTTP reaches nothing but 127.0.0.1.
  HttpClient loopback(TransportPolicy{true});
  // The exception goes by the literal address: localhost is refused although it normally leads to
  // the same machine, and ftp is refused even on 127.0.0.1.
  EXPECT_TRUE(loopback.check_address(server.url("/x")).ok());
  EXPECT_FALSE(loopback.check_address("http://localhost/x").ok());
  EXPECT_FALSE(loopback.check_address("http://10.0.0.1/x").ok());
  EXPECT_FALSE(loopback.check_address("ftp://127.0.0.1/x").ok());
}

TEST_F(UpdateFlow, ReportsTransportFailuresWithTheirOwnText) {
  // A port nobody listens on: take one from a server that has already stopped.
  std::string closed;
  { LoopbackServer gone; closed = gone.url("/latest.json"); }
  // The target has no bundle kind here, which makes no difference because the connection fails
  // before a feed is read.
  Updater offline(UpdaterConfig{{closed}, key->public_key(), "1.4.0", {"linux", "x86_64", {}},
                                {installed, "ruvo", "dev.ruvo.Ruvo"}, {true}, [](const fs::path&) { return false; }});
  auto failed = offline.check();
  ASSERT_FALSE(failed.ok());
  // A server that cannot be reached must be distinguishable from one that sends a bad feed.
  // Searching for "onnect" accepts both "Connect" and "connect", so the exact wording of the
  // transport error is left open.
  EXPECT_NE(failed.error(), "Could not fetch a valid release JSON from the remote");
  EXPECT_NE(failed.error().find("onnect"), std::string::npos) << failed.error();
}

TEST_F(UpdateFlow, ReleasedOrUnknownHandlesAreNotFound) {
  publish();
  server.set("/latest.json", {200, feed("2.0.0", signature)});
  auto offered = call("updater:check", Json::object());
  ASSERT_TRUE(offered.is_value());
  const Json rid = offered.json()["rid"];
  ASSERT_TRUE(call("resources:close", {{"rid", rid}}).is_value());
  // One handle was valid until it was closed, the other was not handed out in this test. Both must
  // give the same kind of error, with the id printed as JSON.
  for (const Json& id : {rid, Json(9999)}) {
    auto answer = call("updater:download_and_install", {{"rid", id}, {"onEvent", "__RUVO_CHANNEL__:2"}});
    ASSERT_TRUE(answer.is_error());
    EXPECT_EQ(answer.error_text(), "update not found: " + id.dump());
  }
  // Even Started must be absent: the handle is looked up before anything is reported.
  EXPECT_TRUE(channels->of(2).empty());
  expect_old_tree_untouched();
  // A second check hands out a new handle.
  auto again = call("updater:check", Json::object());
  ASSERT_TRUE(again.is_value());
  EXPECT_NE(again.json()["rid"], rid);
}

TEST_F(UpdateFlow, InstallsOnlyTheVersionTheFeedOffers) {
  // A valid signature proves who made an archive, not that it is the offered release. An old,
  // properly signed 1.3.0 served under a 2.0.0 feed would otherwise be a silent downgrade. The
  // version may come from the VERSION record or from the signed trusted comment; if neither names
  // one, the install is refused.
  struct Case {
    const char* what;
    std::string record;           // the archive's VERSION record, "" for none
    std::string trusted_comment;  // "" for minisign's own
    const char* error;            // empty: installed
  } cases[] = {
      {"record names it, minisign's own comment", "2.0.0", "", ""},
      {"comment names it, no record", "", "timestamp:1\tfile:ruvo.tar.gz\tversion:2.0.0", ""},
      {"old release offered as new (record)", "1.3.0", "", "holds version `1.3.0`, not the offered 2.0.0"},
      {"old release offered as new (comment)", "", "version:1.3.0", "signed as version `1.3.0`, not the offered 2.0.0"},
      {"nothing says", "", "", "does not say which version it holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    publish("new program", c.record, c.trusted_comment);
    server.set("/latest.json", {200, feed("2.0.0", signature)});
    auto offered = call("updater:check", Json::object());
    ASSERT_TRUE(offered.is_value()) << offered.error_text();
    auto answer = call("updater:download_and_install", {{"rid", offered.json()["rid"]}, {"onEvent", "__RUVO_CHANNEL__:1"}});
    if (*c.error == '\0') {
      ASSERT_TRUE(answer.is_value()) << answer.error_text();
      EXPECT_EQ(read_text(installed / "ruvo"), "new program");
      // Puts the tree back for the next case. After confirm_started() nothing may remain beside
      // the installation, since later cases demand an otherwise empty parent folder. The marker is
      // not rewritten: the archive has none, so the next check passes only if the install kept
      // installation.json.
      ASSERT_TRUE(confirm_started(installed).ok());
      write_text(installed / "ruvo", "old program");
      fs::remove(installed / "VERSION");
      fs::remove_all(installed / "share");
    } else {
      ASSERT_TRUE(answer.is_error());
      EXPECT_NE(answer.error_text().find(c.error), std::string::npos) << answer.error_text();
      expect_old_tree_untouched();
    }
  }
}

TEST_F(UpdateFlow, LeavesInstallationsItDoesNotOwnAlone) {
  const fs::path shared = tmp.path() / "usr" / "bin";
  fs::create_directories(shared);
  write_text(shared / "ruvo", "old program");
  // The shared folder gets a valid marker on purpose: a marker alone must not make a folder with
  // other programs in it count as the updater's own.
  write_text(shared / "installation.json", kSelfMarker);
  write_text(shared / "neighbour", "another program");
  const fs::path own = installed;
  // Builds a prepare step that writes the given marker. `text` is captured by value because the
  // parameter is gone once this lambda returns; `own` outlives the cases and is captured by
  // reference.
  const auto marker = [&](const char* text) { return [&own, text] { write_text(own / "installation.json", text); }; };
  struct Case {
    const char* what;
    fs::path dir;
    std::function<void()> prepare;
    PackageQuery package_owns;
  } cases[] = {
      {"a shared folder", shared, [] {}, nullptr},
      {"no marker", own, [&] { fs::remove(own / "installation.json"); }, nullptr},
      {"marker written for a package", own, marker(R"({"identifier": "dev.ruvo.Ruvo", "updates": "package-manager"})"), nullptr},
      {"marker of another application", own, marker(R"({"identifier": "org.other.App", "updates": "self"})"), nullptr},
      {"marker is not JSON", own, marker("self"), nullptr},
      {"the package manager owns the program", own, [] {}, [](const fs::path&) { return true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores the valid marker first, so that a refusal stems from this case and not from what
    // the previous one wrote or removed.
    write_text(own / "installation.json", kSelfMarker);
    c.prepare();
    UpdaterConfig settings = config();
    settings.layout.install_dir = c.dir;
    // A null query keeps the one from config(), which answers false.
    if (c.package_owns) settings.package_owns = c.package_owns;
    Updater managed(settings);
    // The log grows over the whole test, so the count is compared before and after the check.
    const auto before = server.requested().size();
    auto refused = managed.check();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), kManagedElsewhere);
    EXPECT_EQ(server.requested().size(), before) << "nothing was fetched";
  }
  EXPECT_EQ(read_text(shared / "neighbour"), "another program");

  // Owned when checked, not any more when installing: still nothing is touched.
  write_text(own / "installation.json", kSelfMarker);
  publish();
  server.set("/latest.json", {200, feed("2.0.0", signature)});
  auto offered = updater->check();
  ASSERT_TRUE(offered.ok() && offered.value()) << (offered.ok() ? "" : offered.error());
  // The download has to succeed here, so that the refusal below can come from install() looking at
  // the marker again and not from an earlier step.
  ASSERT_TRUE(updater->download(offered.value()->rid, [](const DownloadEvent&) {}).ok());
  write_text(own / "installation.json", R"({"identifier": "dev.ruvo.Ruvo", "updates": "package-manager"})");
  auto install = updater->install(offered.value()->rid);
  ASSERT_FALSE(install.ok());
  EXPECT_EQ(install.error(), kManagedElsewhere);
  EXPECT_EQ(read_text(own / "ruvo"), "old program");
}

TEST(PackageManager, DpkgKnowsItsOwnFilesOnly) {
  // Asks the real package database of the machine, so the test is skipped where there is none.
  // /usr/bin/dpkg belongs to the dpkg package itself and is therefore a file that such a system
  // can be expected to know.
  if (!fs::exists("/var/lib/dpkg/status")) GTEST_SKIP() << "not a dpkg system";
  EXPECT_TRUE(dpkg_owns("/usr/bin/dpkg"));
  TempDir tmp;
  write_text(tmp.path() / "ruvo", "x");
  EXPECT_FALSE(dpkg_owns(tmp.path() / "ruvo"));
}

TEST_F(UpdateFlow, CapsTheFeedAndTheDownload) {
  TransportPolicy small{true};
  // Low limits keep the test data small. The error texts give them in KiB: 4096 / 1024 = 4, and 64
  // for the download.
  small.max_feed_bytes = 4096;
  small.max_download_bytes = 64 * 1024;
  Updater capped(config(small));
  const std::string big_feed = Json{{"version", "2.0.0"}, {"notes", std::string(5000, 'x')},
                                    {"url", server.url("/release.tar.gz")}, {"signature", "s"}}.dump();
  // The notes alone exceed 4096 bytes. No length is announced, so the limit has to be applied to
  // the bytes as they arrive.
  server.set("/latest.json", {200, big_feed, false});
  auto refused = capped.check();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "the update feed is larger than the limit of 4 KiB");

  const std::string bytes = publish();  // about 100 KiB of notes, compressed to much less
  // The padding alone is 70 * 1024 = 71680 bytes, above the limit of 65536 however well the
  // archive compresses. It also breaks the signature, but the expected error is the size, so the
  // limit has to act first.
  const std::string oversized = bytes + std::string(70 * 1024, '\0');
  // An announced length can be refused up front, while without one the excess shows only during
  // the transfer. Both ways must end in the same text and leave the tree as it was.
  for (bool announced : {true, false}) {
    SCOPED_TRACE(announced ? "announced length" : "no length");
    server.set("/release.tar.gz", {200, oversized, announced});
    server.set("/latest.json", {200, feed("2.0.0", signature)});
    auto offered = capped.check();
    ASSERT_TRUE(offered.ok() && offered.value());
    auto answer = capped.download(offered.value()->rid, [](const DownloadEvent&) {});
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "the update download is larger than the limit of 64 KiB");
    expect_old_tree_untouched();
  }
}

}  // namespace
}  // namespace ruvo::updater
