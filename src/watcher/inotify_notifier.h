#pragma once
// A file-system notifier over Linux inotify that watches a path, optionally with every folder
// below it, and calls a handler on a thread of its own once per change, in the kernel's order and
// without delay, filtering or de-duplication.
//
// Recursive watches follow the tree as it changes: a folder created inside is watched as soon as
// its creation is seen, and whatever appeared in it before its watch was in place is reported as
// created; a folder renamed within the tree keeps its watches under its new name; one moved out of
// the tree is no longer watched.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib/result.h"
#include "lib/unique_fd.h"

namespace ruvo {

enum class ChangeKind { Create, Modify, Remove, Access, Other };

struct Change {
  ChangeKind kind;
  std::vector<std::string> paths;  // bytes as the file system has them

  bool operator==(const Change&) const = default;
};

// The kind an inotify event mask stands for; nothing for the kernel's own bookkeeping.
std::optional<ChangeKind> change_kind(std::uint32_t mask);

class InotifyNotifier;

// One inotify descriptor and the thread that reads it, shared by any number of notifiers: the
// kernel allows each user only a few instances (fs.inotify.max_user_instances, 128 by default),
// while watches are counted per user across all of them. A folder watched by several notifiers
// holds one kernel watch, kept until the last of them lets go of it.
class InotifyInstance {
 public:
  // How watches are placed; tests pass a stand-in that runs into the watch limit.
  using AddWatch = int (*)(int fd, const char* path, std::uint32_t mask);

  // Errors carry the system's text.
  static Result<std::shared_ptr<InotifyInstance>> create(AddWatch add_watch = nullptr);
  // Stops the thread. Every notifier holds its instance, so none is left behind.
  ~InotifyInstance();

  InotifyInstance(const InotifyInstance&) = delete;
  InotifyInstance& operator=(const InotifyInstance&) = delete;

 private:
  friend class InotifyNotifier;
  InotifyInstance(UniqueFd inotify, UniqueFd wake, AddWatch add_watch);

  void run();
  // With mutex_ held: places (or finds) the kernel watch of `path` and counts one more user; minus
  // the errno on failure.
  int retain(const std::string& path, std::uint32_t mask);
  // With mutex_ held: one user less; the kernel watch goes with the last.
  void release(int wd);

  UniqueFd inotify_;
  UniqueFd wake_;  // an eventfd written by the destructor
  AddWatch add_watch_;
  // Guards everything below and every notifier's own state; the thread holds it while it hands a
  // batch to the notifiers, so a notifier that has unregistered is never called again.
  std::mutex mutex_;
  std::vector<InotifyNotifier*> notifiers_;
  std::map<int, int> users_;  // kernel watch -> how many (notifier, path) pairs hold it
  std::thread thread_;
};

class InotifyNotifier {
 public:
  using Handler = std::function<void(const Change&)>;

  // A notifier on `instance`, or on an instance of its own when none is given.
  static Result<std::unique_ptr<InotifyNotifier>> create(Handler handler,
                                                         std::shared_ptr<InotifyInstance> instance = nullptr);

  // Starts watching `path` (relative paths are taken against the working directory) and begins
  // delivering changes. Called once per notifier. Fails, watching nothing, when the path cannot be
  // watched or when the kernel's watch limit leaves part of the tree unwatched.
  Result<void> watch(const std::string& path, bool recursive);

  // Once this returns the handler is never called again.
  ~InotifyNotifier();

  InotifyNotifier(const InotifyNotifier&) = delete;
  InotifyNotifier& operator=(const InotifyNotifier&) = delete;

 private:
  friend class InotifyInstance;
  InotifyNotifier(std::shared_ptr<InotifyInstance> instance, Handler handler);

  // Everything below runs with the instance's mutex held.
  void handle_batch(const char* data, std::size_t size);
  // Watches `dir` and every folder below it that is not watched yet and, when `report` is set,
  // reports everything in a newly watched folder as created. Fails only at the watch limit.
  Result<void> add_tree(const std::string& dir, bool report);
  // The same for the folders inside `dir`, which is watched already.
  Result<void> add_children(const std::string& dir, bool report);
  // add_tree for a folder that appeared; at the watch limit it reports the folder instead.
  void follow(const std::string& dir, bool report);
  enum class Added { New, Already, Skipped };
  Result<Added> add_watch(const std::string& path, std::uint32_t extra_flags);
  void rename_tree(const std::string& from, const std::string& to);
  void remove_tree(const std::string& dir);
  void release_all();
  void emit(ChangeKind kind, std::vector<std::string> paths);

  std::shared_ptr<InotifyInstance> instance_;
  Handler handler_;
  bool recursive_ = false;
  int root_wd_ = -1;
  std::string root_;
  // Watched paths by watch descriptor.
  std::map<int, std::string> paths_;
};

// The error text for a watch that ran into the kernel's limit, naming the setting to raise.
std::string watch_limit_text();

}  // namespace ruvo
