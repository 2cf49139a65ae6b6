/*
 * Checks that install_core fills a Registry and a ManagedState together, and that
 * queue_open_request turns file URLs into paths that wait in RuvoState. The paths travel through
 * that state and not in the event, whose payload is null, so a listener has to fetch them with
 * take_pending_open_paths. The table of URL cases therefore runs install_core first: it puts the
 * RuvoState in place that holds the queue.
 */
#include "commands/core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty/pty_manager.h"
#include "search/folder_search.h"
#include "spell/spell_service.h"
#include "watcher/watch_manager.h"
#include "workspace/ruvo_state.h"

namespace ruvo {
namespace {

// Keeps an event as its name, a space and the dumped JSON, so comparing the whole vector checks
// name, payload, order and number of events at once.
struct RecordingEvents : EventSink {
  bool emit(std::string_view name, const Json& payload) override {
    emitted.push_back(std::string(name) + " " + payload.dump());
    return true;
  }
  std::vector<std::string> emitted;
};

// Enough of a command to occupy a name: the handler only answers null and the tests never run it.
Command row(std::string name) {
  return {std::move(name), {}, [](const Args&, Host&) { return Answer::null(); }};
}

TEST(InstallCore, ManagesTheFiveStatesAndAnswersEveryCoreCommand) {
  Registry registry;
  ManagedState state;
  ASSERT_TRUE(install_core(registry, state).ok());
  EXPECT_NE(state.find<PtyManager>(), nullptr);
  EXPECT_NE(state.find<WatchManager>(), nullptr);
  EXPECT_NE(state.find<workspace::RuvoState>(), nullptr);
  EXPECT_NE(state.find<spell::SpellService>(), nullptr);
  EXPECT_NE(state.find<search::SearchManager>(), nullptr);
  for (const char* name :
       {"greet", "app_info", "quit_app", "set_root_dir", "list_tree", "clear_workspace", "open_file",
        "open_file_binary", "read_file", "read_file_binary", "write_file", "save_file_as", "close_file",
        "take_pending_open_paths", "create_file", "create_image_file", "create_dir", "delete_entry", "move_entry", "copy_entry",
        "fs_home_dir", "fs_list_dir", "fs_read_file", "fs_write_file", "watch_start", "watch_stop",
        "pty_create", "pty_write", "pty_resize", "pty_kill", "pty_list", "spell_check", "spell_languages",
        "spell_add_word", "search_folder", "search_cancel"})
    EXPECT_TRUE(registry.contains(name)) << name;
}

// A host that registers a name the core also registers was assembled wrong: start-up must stop
// with the name, whichever table holds it.
TEST(InstallCore, ANameRegisteredTwiceStopsIt) {
  for (const char* taken : {"greet", "quit_app", "open_file", "copy_entry", "pty_kill", "fs_list_dir", "watch_stop"}) {
    Registry registry;
    ManagedState state;
    // The name is taken before install_core runs, so the clash arises inside the installation and
    // its error has to come back out unchanged.
    ASSERT_TRUE(registry.add(row(taken)).ok());
    auto installed = install_core(registry, state);
    ASSERT_FALSE(installed.ok()) << taken;
    EXPECT_EQ(installed.error(), "command " + std::string(taken) + " is already registered");
  }
}

TEST(InstallCore, AStateManagedTwiceStopsIt) {
  // The second registry is empty, so no command name can clash and the shared state is the only
  // thing left to refuse.
  Registry first, second;
  ManagedState state;
  ASSERT_TRUE(install_core(first, state).ok());
  auto again = install_core(second, state);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "state for type PtyManager is already managed");
}

TEST(QueueOpenRequest, QueuesThePathsThenEmitsOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> urls;
    std::vector<std::string> queued;
  } cases[] = {
      {"in order, decoded", {"file:///tmp/a%20b.md", "file:///tmp/%C3%A9t%C3%A9.md"},
       {"/tmp/a b.md", "/tmp/\xC3\xA9t\xC3\xA9.md"}},
      {"unconvertible URLs dropped", {"file://server/a.md", "file:///tmp/b.md", "mailto:x"}, {"/tmp/b.md"}},
      // Not UTF-8: each maximal ill-formed subpart becomes one U+FFFD, as for every other name
      // from the system; a truncated sequence (E2 82) costs one, not one per byte.
      {"non-UTF-8 names", {"file:///tmp/%FF.md", "file:///tmp/%E2%82A.md", "file:///tmp/%C0%AF.md"},
       {"/tmp/\xEF\xBF\xBD.md", "/tmp/\xEF\xBF\xBD" "A.md", "/tmp/\xEF\xBF\xBD\xEF\xBF\xBD.md"}},
      {"nothing converts", {"file://server/a.md"}, {}},
      {"no URLs", {}, {}},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so paths queued by one cannot turn up in the next.
    Registry registry;
    ManagedState state;
    ASSERT_TRUE(install_core(registry, state).ok());
    RecordingEvents events;
    const bool queued = queue_open_request(state, events, c.urls);
    EXPECT_EQ(queued, !c.queued.empty()) << c.name;
    EXPECT_EQ(events.emitted, c.queued.empty() ? std::vector<std::string>{}
                                               : std::vector<std::string>{"ruvo://open-request null"})
        << c.name;
    auto taken = state.find<workspace::RuvoState>()->take_pending_open_paths();
    ASSERT_TRUE(taken.ok());
    EXPECT_EQ(taken.value(), c.queued) << c.name;
  }
}

// Nothing was installed into this state, so even a convertible URL has no queue to go to, and an
// event would announce paths nobody could fetch.
TEST(QueueOpenRequest, WithoutRuvoStateQueuesAndEmitsNothing) {
  ManagedState state;
  RecordingEvents events;
  const std::vector<std::string> urls{"file:///tmp/a.md"};
  EXPECT_FALSE(queue_open_request(state, events, urls));
  EXPECT_TRUE(events.emitted.empty());
}

}  // namespace
}  // namespace ruvo
