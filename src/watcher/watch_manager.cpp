/*
 * Starts and stops folder watches and turns their changes into JSON messages for a channel.
 * Starting gets the shared inotify instance, builds a notifier on it, begins watching, and only
 * then files the notifier under a new id. The table owns the notifiers, so taking one out ends its
 * watch.
 */
#include "watcher/watch_manager.h"

#include "text/utf8.h"

namespace ruvo {

namespace {

const char* kind_name(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::Create: return "create";
    case ChangeKind::Modify: return "modify";
    case ChangeKind::Remove: return "remove";
    case ChangeKind::Access: return "access";
    case ChangeKind::Other: return "other";
  }
  return "other";
}

}  // namespace

Json watch_event(const Change& change) {
  Json paths = Json::array();
  for (const std::string& path : change.paths) paths.push_back(text::decode_lossy(path));
  return Json{{"kind", kind_name(change.kind)}, {"paths", std::move(paths)}};
}

// A failed creation leaves the pointer empty, so the next start tries again.
Result<std::shared_ptr<InotifyInstance>> WatchManager::instance() {
  std::lock_guard lock(mutex_);
  if (!instance_) {
    RUVO_ASSIGN_OR_RETURN(instance_, InotifyInstance::create(add_watch_));
  }
  return instance_;
}

Result<std::uint32_t> WatchManager::start(const std::string& path, bool recursive, Channel channel) {
  auto shared = instance();
  if (!shared.ok()) return make_error("watcher init failed: " + shared.error());
  // The handler holds the channel and nothing else; a send to a page that is gone is ignored.
  auto notifier = InotifyNotifier::create(
      [channel = std::move(channel)](const Change& change) { (void)channel.send(watch_event(change)); },
      std::move(shared).value());
  if (!notifier.ok()) return make_error("watcher init failed: " + notifier.error());
  // Changes can reach the channel from here on, before the caller has the id. On failure the
  // notifier is destroyed on return and no id is used up.
  auto watching = (*notifier)->watch(path, recursive);
  if (!watching.ok()) return make_error("watch failed: " + watching.error());

  const std::uint32_t id = next_id_.fetch_add(1);
  std::lock_guard lock(mutex_);
  watches_.insert_or_assign(id, std::move(notifier).value());
  return id;
}

Result<void> WatchManager::stop(std::uint32_t id) {
  // The notifier's destructor takes the instance's lock while this one is held, so a handler must
  // not wait for the manager's lock.
  std::lock_guard lock(mutex_);
  auto node = watches_.extract(id);
  if (node.empty()) return make_error("watcher not found");
  // Released here, under the lock: when stop returns, the watch has sent its last message.
  return {};
}

}  // namespace ruvo
