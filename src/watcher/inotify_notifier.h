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

class InotifyNotifier {
 public:
  using Handler = std::function<void(const Change&)>;

  // Errors carry the system's text.
  static Result<std::unique_ptr<InotifyNotifier>> create(Handler handler);

  // Starts watching `path` (relative paths are taken against the working directory) and begins
  // delivering changes. Called once per notifier.
  Result<void> watch(const std::string& path, bool recursive);

  // Stops the thread: once this returns the handler is never called again.
  ~InotifyNotifier();

  InotifyNotifier(const InotifyNotifier&) = delete;
  InotifyNotifier& operator=(const InotifyNotifier&) = delete;

 private:
  InotifyNotifier(UniqueFd inotify, UniqueFd wake, Handler handler);

  void run();
  void handle_batch(const char* data, std::size_t size);
  // Watches `dir` and, when `report` is set, reports everything already in it as created.
  void add_tree(const std::string& dir, bool report);
  std::optional<int> add_watch(const std::string& path, std::uint32_t extra_flags);
  void rename_tree(const std::string& from, const std::string& to);
  void remove_tree(const std::string& dir);
  void emit(ChangeKind kind, std::vector<std::string> paths);

  UniqueFd inotify_;
  UniqueFd wake_;  // an eventfd written by the destructor
  Handler handler_;
  bool recursive_ = false;
  int root_wd_ = -1;
  // Watched paths by watch descriptor. Only the notifier thread touches them once it runs.
  std::map<int, std::string> paths_;
  std::thread thread_;
};

}  // namespace ruvo
