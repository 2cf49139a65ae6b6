#pragma once
// Folder watches: each is one notifier, all on one inotify instance, whose changes go, unfiltered, to the channel given at its
// start. One lock guards the table; ids start at 1 and advance only when a watch starts.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "lib/channel.h"
#include "lib/result.h"
#include "watcher/inotify_notifier.h"

namespace ruvo {

// {"kind":"create","paths":["/tmp/a"]}, paths decoded as lossy UTF-8.
Json watch_event(const Change& change);

class WatchManager {
 public:
  // `add_watch` stands in for inotify_add_watch in tests (see InotifyInstance).
  explicit WatchManager(InotifyInstance::AddWatch add_watch = nullptr) : add_watch_(add_watch) {}

  Result<std::uint32_t> start(const std::string& path, bool recursive, Channel channel);
  Result<void> stop(std::uint32_t id);

 private:
  // Every watch shares one inotify instance, made by the first start.
  Result<std::shared_ptr<InotifyInstance>> instance();

  InotifyInstance::AddWatch add_watch_;
  std::shared_ptr<InotifyInstance> instance_;
  std::mutex mutex_;
  std::map<std::uint32_t, std::unique_ptr<InotifyNotifier>> watches_;
  std::atomic<std::uint32_t> next_id_{1};
};

}  // namespace ruvo
