#pragma once
// Searches of the open folder. Each runs on threads of its own: one walks the folder as the tree
// does (the text group only, no hidden entries, no links, no build-output folders), workers read
// and search the files it finds, and every file with matches is one message on the search's
// channel as soon as it is done:
//
//   {"path": "/abs/notes/a.md", "matches": [{"line": 3, "column": 4, "length": 5,
//                                            "text": "the line", "textStart": 0}, ...]}
//
// then one final message after every other:
//
//   {"done": true, "files": 2, "matches": 7, "searched": 40, "skipped": {"tooLarge": 1, "notText": 0},
//    "truncated": false, "cancelled": false, "elapsedMs": 12}
//
// Every folder and file is opened beneath a descriptor of the root (workspace/beneath.h), so a link,
// a rename or a folder swapped for a link while the search runs never leads outside it. Nothing here
// runs on the thread that answers commands, and no lock of the workspace is held while searching.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "lib/channel.h"
#include "lib/result.h"
#include "search/matcher.h"
#include "workspace/ruvo_state.h"

namespace ruvo::search {

struct Limits {
  std::size_t max_matches = 10000;
  std::size_t max_per_file = 1000;
  std::size_t max_file_bytes = 2097152;  // larger files are skipped and counted
};

struct SearchRun;

class SearchManager {
 public:
  explicit SearchManager(Limits limits = {}, unsigned workers = 0);
  ~SearchManager();
  SearchManager(const SearchManager&) = delete;
  SearchManager& operator=(const SearchManager&) = delete;

  // Starts a search of `root` (canonical) and answers its id; every search still running is
  // cancelled first, since the page shows one result list. Errors: those of Matcher::compile.
  Result<std::uint32_t> start(const workspace::Path& root, const Query& query, Channel channel);
  // Stops one; it still sends its final message, with "cancelled" true. An unknown or finished id
  // is not an error: the search may have ended on its own a moment earlier.
  void cancel(std::uint32_t id);

 private:
  struct Running {
    std::shared_ptr<SearchRun> run;
    std::thread thread;
  };
  // Joins the searches that have sent their final message. Called with mutex_ held.
  void reap_finished();

  Limits limits_;
  unsigned workers_;
  std::mutex mutex_;
  std::map<std::uint32_t, Running> runs_;
  std::atomic<std::uint32_t> next_id_{1};
};

}  // namespace ruvo::search
