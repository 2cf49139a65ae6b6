#pragma once
// The local history as the workspace sees it: a keeper of the versions writes replace. Keeping a
// version (hashing, compressing, the synced writes) and pruning happen on one worker thread of its
// own, in the order they were asked for, so a save never waits for them. A failure to keep a
// version never fails the save; it is reported once through the event kHistoryFailedEvent, and
// again only after a version was kept since.
//
// The cost of this design: a version queued when the process dies is lost. A normal end of the
// process finishes the queue first.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "history/history_store.h"
#include "workspace/versions.h"

namespace ruvo::history {

inline constexpr std::string_view kHistoryFailedEvent = "ruvo://history-failed";

// $XDG_DATA_HOME/<application id>/history (or ~/.local/share/...).
std::string default_history_dir();

struct HistorySettings {
  bool enabled = true;
  HistoryLimits limits;
};

class LocalHistory final : public workspace::VersionKeeper {
 public:
  // When pruning runs: a while after start, and a while after the store changed, so a burst of
  // saves (autosave) prunes once.
  struct Timing {
    std::chrono::milliseconds first_prune{20000};
    std::chrono::milliseconds prune_after_change{30000};
  };

  explicit LocalHistory(std::string dir) : LocalHistory(std::move(dir), Timing{}) {}
  LocalHistory(std::string dir, Timing timing);
  // Finishes the queued work (reporting nothing), then stops the worker.
  ~LocalHistory() override;
  LocalHistory(const LocalHistory&) = delete;
  LocalHistory& operator=(const LocalHistory&) = delete;

  bool keeping() const override;
  void replaced(const workspace::Path& path, std::string bytes, std::optional<std::string_view> replacement,
                std::string_view reason, EventSink& events) override;
  void moved(const workspace::Path& from, const workspace::Path& to) override;
  void finish() override;

  HistorySettings settings() const;
  // New limits prune a while later; turning history off keeps what is stored.
  void configure(const HistorySettings& settings);
  // Waits until the work queued so far is done; false when `limit` passed first.
  bool flush(std::chrono::milliseconds limit);
  // Asks for a prune after `delay` (sooner if one is already due).
  void prune_soon(std::chrono::milliseconds delay);

  HistoryStore& store() { return store_; }

 private:
  using Clock = std::chrono::steady_clock;
  void enqueue(std::function<void()> task);
  void run();
  void report(const Result<Recorded>& outcome, const workspace::Path& path, EventSink& events);

  HistoryStore store_;
  const Timing timing_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  HistorySettings settings_;
  std::deque<std::function<void()>> tasks_;
  std::optional<Clock::time_point> prune_due_;
  bool busy_ = false;
  bool stopping_ = false;
  bool quiet_ = false;    // finished: failures are no longer reported
  bool failing_ = false;  // the worker's own: the last attempt failed and was reported
  std::thread worker_;
};

}  // namespace ruvo::history
