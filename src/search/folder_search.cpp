#include "search/folder_search.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/utf8.h"
#include "workspace/beneath.h"
#include "workspace/errors.h"
#include "workspace/extensions.h"
#include "workspace/fsys.h"
#include "workspace/paths.h"
#include "workspace/tree.h"

namespace ruvo::search {

namespace beneath = workspace::beneath;

// A file the walk found: its path below the root as bytes (for the system) and in full as text.
struct FoundFile {
  std::string rel;
  std::string shown;
};

struct SearchRun {
  SearchRun(Matcher m, Limits l, Channel c, UniqueFd root, std::string shown)
      : matcher(std::move(m)), limits(l), channel(std::move(c)), root_fd(std::move(root)), root_shown(std::move(shown)) {}

  const Matcher matcher;
  const Limits limits;
  const Channel channel;
  const UniqueFd root_fd;
  const std::string root_shown;
  const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  std::atomic<bool> cancelled{false};
  std::atomic<bool> full{false};  // the match cap was reached
  std::atomic<bool> finished{false};

  // The walk feeds the workers through this queue.
  std::mutex queue_mutex;
  std::condition_variable queue_ready;
  std::deque<FoundFile> queue;
  bool walk_done = false;

  std::atomic<std::size_t> matches{0};
  std::atomic<std::size_t> files{0};
  std::atomic<std::size_t> searched{0};
  std::atomic<std::size_t> too_large{0};
  std::atomic<std::size_t> not_text{0};
  std::atomic<bool> truncated{false};

  bool stopped() const { return cancelled.load(std::memory_order_relaxed) || full.load(std::memory_order_relaxed); }

  // One folder's files at a time: a wake-up per file would cost the walk a system call each.
  void push(std::vector<FoundFile>& batch) {
    if (batch.empty()) return;
    {
      std::lock_guard lock(queue_mutex);
      std::move(batch.begin(), batch.end(), std::back_inserter(queue));
    }
    batch.clear();
    queue_ready.notify_all();
  }

  void end_walk() {
    {
      std::lock_guard lock(queue_mutex);
      walk_done = true;
    }
    queue_ready.notify_all();
  }

  // The next file to search; false once the walk is done and the queue empty, or on a stop.
  bool pop(FoundFile& out) {
    std::unique_lock lock(queue_mutex);
    queue_ready.wait(lock, [&] { return !queue.empty() || walk_done || stopped(); });
    if (queue.empty() || stopped()) return false;
    out = std::move(queue.front());
    queue.pop_front();
    return true;
  }

  // Takes up to `want` matches from what the cap has left; sets `full` when it runs out.
  std::size_t claim(std::size_t want) {
    std::size_t have = matches.load();
    std::size_t take = 0;
    do {
      take = std::min(want, limits.max_matches - std::min(have, limits.max_matches));
    } while (!matches.compare_exchange_weak(have, have + take));
    if (have + take >= limits.max_matches) full.store(true);
    return take;
  }
};

namespace {

bool is_folder_entry(const dirent& entry, int dir_fd, bool& is_file) {
  unsigned char type = entry.d_type;
  if (type == DT_UNKNOWN) {
    struct stat st {};
    if (::fstatat(dir_fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return (is_file = false);
    type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_LNK;
  }
  is_file = type == DT_REG;
  return type == DT_DIR;
}

// The tree's entries of the text group, each folder opened beneath the root: a folder swapped for
// a link, or renamed away, is passed over, never followed out.
void walk(SearchRun& run) {
  std::vector<std::pair<std::string, std::string>> folders{{"", run.root_shown}};
  std::vector<FoundFile> files;
  while (!folders.empty() && !run.stopped()) {
    auto [rel, shown] = std::move(folders.back());
    folders.pop_back();
    UniqueFd fd;
    if (beneath::open(run.root_fd.get(), rel, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, fd) != 0) continue;
    const int dir_fd = fd.get();
    workspace::fsys::UniqueDir dir(::fdopendir(dir_fd));
    if (!dir) continue;
    (void)fd.release();  // the DIR owns the descriptor now
    std::vector<std::pair<std::string, std::string>> below;
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string_view name(entry->d_name);
      if (name.front() == '.') continue;  // hidden entries, "." and ".."
      bool is_file = false;
      const bool is_folder = is_folder_entry(*entry, dir_fd, is_file);
      if (!is_file && !is_folder) continue;  // links, devices, sockets, pipes
      if (is_file && !workspace::extension_in(name, workspace::kTextExtensions)) continue;
      if (is_folder && workspace::is_never_listed_folder(name)) continue;
      std::string child_rel = rel.empty() ? std::string(name) : rel + '/' + std::string(name);
      std::string child_shown = workspace::paths::join(shown, text::decode_lossy(name));
      if (is_file)
        files.push_back({std::move(child_rel), std::move(child_shown)});
      else
        below.emplace_back(std::move(child_rel), std::move(child_shown));
    }
    run.push(files);
    // Depth first, in the order listed, so a folder's files come out before its neighbours'.
    std::move(below.rbegin(), below.rend(), std::back_inserter(folders));
  }
  run.end_walk();
}

enum class Read { Ok, Skip, TooLarge };

// One worker's read buffer: allocated once at the cap (plus one byte), never cleared, so a read
// costs only the bytes read.
struct Buffer {
  explicit Buffer(std::size_t cap) : data(new char[cap + 1]), capacity(cap + 1) {}
  std::unique_ptr<char[]> data;
  std::size_t capacity;
  std::size_t size = 0;
  std::string_view view() const { return {data.get(), size}; }
};

Read read_file(const SearchRun& run, const std::string& rel, Buffer& buffer) {
  UniqueFd fd;
  // O_NONBLOCK: an entry swapped for a pipe since it was listed cannot stall the worker.
  if (beneath::open(run.root_fd.get(), rel, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0, fd) != 0) return Read::Skip;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Read::Skip;
  const std::size_t cap = run.limits.max_file_bytes;
  if (static_cast<std::size_t>(st.st_size) > cap) return Read::TooLarge;
  // Up to one byte more than the cap, so a file that grew since fstat is still caught.
  std::size_t got = 0;
  while (got < buffer.capacity) {
    const ssize_t n = ::read(fd.get(), buffer.data.get() + got, buffer.capacity - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Read::Skip;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > cap) return Read::TooLarge;
  buffer.size = got;
  return Read::Ok;
}

Json match_json(const Match& m) {
  return Json{{"line", m.line}, {"column", m.column}, {"length", m.length}, {"text", m.text}, {"textStart", m.text_start}};
}

void work(SearchRun& run) {
  Buffer buffer(run.limits.max_file_bytes);
  std::vector<Match> found;
  FoundFile file;
  while (run.pop(file)) {
    const Read read = read_file(run, file.rel, buffer);
    if (read == Read::TooLarge) ++run.too_large;
    if (read != Read::Ok) continue;
    const std::string_view text = buffer.view();
    if (!text::is_valid_utf8(text)) {
      ++run.not_text;
      continue;
    }
    ++run.searched;
    found.clear();
    const bool more = run.matcher.find_all(text, run.limits.max_per_file, found);
    if (found.empty()) continue;
    const std::size_t take = run.claim(found.size());
    if (more || take < found.size()) run.truncated.store(true);
    if (take == 0 || run.cancelled.load()) continue;
    Json matches = Json::array();
    for (std::size_t i = 0; i < take; ++i) matches.push_back(match_json(found[i]));
    ++run.files;
    run.channel.send(Json{{"path", file.shown}, {"matches", std::move(matches)}});
  }
}

void run_search(SearchRun& run, unsigned workers) {
  std::vector<std::thread> pool;
  pool.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) pool.emplace_back([&run] { work(run); });
  walk(run);
  for (std::thread& t : pool) t.join();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - run.started);
  run.channel.send(Json{{"done", true},
                        {"files", run.files.load()},
                        {"matches", std::min(run.matches.load(), run.limits.max_matches)},
                        {"searched", run.searched.load()},
                        {"skipped", {{"tooLarge", run.too_large.load()}, {"notText", run.not_text.load()}}},
                        {"truncated", run.truncated.load()},
                        {"cancelled", run.cancelled.load()},
                        {"elapsedMs", elapsed.count()}});
  run.finished.store(true);
}

}  // namespace

SearchManager::SearchManager(Limits limits, unsigned workers) : limits_(limits), workers_(workers) {
  if (workers_ == 0) workers_ = std::clamp(std::thread::hardware_concurrency(), 2u, 16u);
}

SearchManager::~SearchManager() {
  std::lock_guard lock(mutex_);
  for (auto& [id, running] : runs_) running.run->cancelled.store(true);
  for (auto& [id, running] : runs_) {
    running.run->queue_ready.notify_all();
    running.thread.join();
  }
}

Result<std::uint32_t> SearchManager::start(const workspace::Path& root, const Query& query, Channel channel) {
  RUVO_ASSIGN_OR_RETURN(Matcher matcher, Matcher::compile(query));
  UniqueFd root_fd;
  // The stored root is canonical: opened through no link, it is still the folder that was chosen.
  if (int err = beneath::open_canonical(root, O_RDONLY | O_DIRECTORY, root_fd))
    return workspace::fail_os(workspace::code::kFolderReadFailed, err);
  auto run = std::make_shared<SearchRun>(std::move(matcher), limits_, std::move(channel), std::move(root_fd),
                                         text::decode_lossy(root));
  std::lock_guard lock(mutex_);
  for (auto& [id, running] : runs_) {
    running.run->cancelled.store(true);
    running.run->queue_ready.notify_all();
  }
  reap_finished();
  const std::uint32_t id = next_id_++;
  runs_.emplace(id, Running{run, std::thread([run, workers = workers_] { run_search(*run, workers); })});
  return id;
}

void SearchManager::cancel(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  auto it = runs_.find(id);
  if (it == runs_.end()) return;
  it->second.run->cancelled.store(true);
  it->second.run->queue_ready.notify_all();
  reap_finished();
}

void SearchManager::reap_finished() {
  for (auto it = runs_.begin(); it != runs_.end();) {
    if (it->second.run->finished.load()) {
      it->second.thread.join();
      it = runs_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace ruvo::search
