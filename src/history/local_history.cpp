/*
 * Moves history work off the saving thread: a save only compares bytes, checks the settings and
 * queues a task, and one worker thread runs the tasks against the store in the order queued.
 * Prunes run on the same thread, once due and only when the queue is empty. The mutex guards the
 * queue, the settings, the prune time and the flags shared between threads, and is released while
 * the store works.
 */
#include "history/local_history.h"

#include <cstdlib>

#include "text/utf8.h"

namespace ruvo::history {
namespace {

double now_ms() {
  using namespace std::chrono;
  return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace

std::string default_history_dir() {
  // The XDG base-directory rules: a value that is unset, empty or relative is ignored.
  std::string base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home != nullptr && *home != '\0' ? home : "") + "/.local/share";
  }
  return base + "/" RUVO_APP_ID "/history";
}

LocalHistory::LocalHistory(std::string dir, Timing timing)
    : store_(std::move(dir)), timing_(timing), prune_due_(Clock::now() + timing.first_prune) {
  worker_ = std::thread([this] { run(); });
}

// The worker still empties the queue before it returns, but starts no further prune. quiet_
// silences failures those last tasks meet.
LocalHistory::~LocalHistory() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    quiet_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

bool LocalHistory::keeping() const {
  std::lock_guard lock(mutex_);
  return settings_.enabled;
}

HistorySettings LocalHistory::settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

void LocalHistory::configure(const HistorySettings& settings) {
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    const HistoryLimits& was = settings_.limits;
    const HistoryLimits& now = settings.limits;
    // max_version_bytes is left out because it is checked as each version is saved.
    changed = was.max_age_days != now.max_age_days || was.max_per_file != now.max_per_file ||
              was.max_total_bytes != now.max_total_bytes;
    settings_ = settings;
  }
  // The page repeats the settings at every start: only new limits prune, and not right away.
  if (changed) prune_soon(timing_.prune_after_change);
}

void LocalHistory::replaced(const workspace::Path& path, std::string bytes,
                            std::optional<std::string_view> replacement, std::string_view reason, EventSink& events) {
  // An identical save replaces nothing.
  if (replacement && *replacement == bytes) return;
  const HistorySettings settings = this->settings();
  if (!settings.enabled || bytes.size() > settings.limits.max_version_bytes) return;
  // Taken at the save, not when the worker reaches the task, which may be much later.
  const double time = now_ms();
  enqueue([this, path, bytes = std::move(bytes), reason = std::string(reason), time, &events] {
    // Limits are read again, so a change made while the task waited applies. Whether history is
    // enabled is not: a version queued before it was turned off is still recorded.
    report(store_.record(path, bytes, reason, time, this->settings().limits), path, events);
  });
}

void LocalHistory::moved(const workspace::Path& from, const workspace::Path& to) {
  // Carried even while history is off: what is stored belongs to the file under its new name.
  enqueue([this, from, to] { (void)store_.move(from, to); });
}

void LocalHistory::finish() {
  flush(std::chrono::seconds(10));
  std::lock_guard lock(mutex_);
  quiet_ = true;
}

void LocalHistory::report(const Result<Recorded>& outcome, const workspace::Path& path, EventSink& events) {
  if (outcome.ok()) {
    failing_ = false;
    if (outcome.value() == Recorded::Kept) prune_soon(timing_.prune_after_change);
    return;
  }
  // One event per run of failures: fail, fail, success, fail reports the first and the last. Only
  // the worker touches failing_, so it needs no lock.
  if (failing_) return;
  failing_ = true;
  {
    std::lock_guard lock(mutex_);
    if (quiet_) return;
  }
  Json payload = Json::object();
  payload["path"] = text::decode_lossy(path);
  payload["error"] = outcome.error();
  (void)events.emit(kHistoryFailedEvent, payload);
}

void LocalHistory::enqueue(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_all();
}

bool LocalHistory::flush(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // A task leaves the queue before it runs, so an empty queue alone does not mean the work is
  // done.
  return idle_.wait_for(lock, limit, [&] { return tasks_.empty() && !busy_; });
}

void LocalHistory::prune_soon(std::chrono::milliseconds delay) {
  {
    std::lock_guard lock(mutex_);
    const auto due = Clock::now() + delay;
    // A request can only bring the prune forward, so steady saving cannot keep putting it off.
    if (!prune_due_ || due < *prune_due_) prune_due_ = due;
  }
  wake_.notify_all();
}

void LocalHistory::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!tasks_.empty()) {
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      busy_ = true;
      // Tasks call settings() and prune_soon(), which lock the same mutex and would deadlock if it
      // were still held.
      lock.unlock();
      task();
      lock.lock();
      busy_ = false;
      if (tasks_.empty()) idle_.notify_all();
      continue;
    }
    if (stopping_) return;
    if (prune_due_ && Clock::now() >= *prune_due_) {
      // Cleared before the prune, so a request arriving meanwhile sets a new time.
      prune_due_.reset();
      const HistoryLimits limits = settings_.limits;
      busy_ = true;
      lock.unlock();
      (void)store_.prune(limits, now_ms());
      lock.lock();
      busy_ = false;
      idle_.notify_all();
      continue;
    }
    if (prune_due_)
      wake_.wait_until(lock, *prune_due_);
    else
      wake_.wait(lock);
  }
}

}  // namespace ruvo::history
