#include "watcher/inotify_notifier.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/system_error.h"

namespace ruvo {

namespace {

// What each watch subscribes to. Opening, reading and closing without writing are left out on
// purpose: every listing or read of the tree (the UI's own included) would report itself.
constexpr std::uint32_t kSubscribed = IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MODIFY | IN_ATTRIB |
                                      IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF | IN_CLOSE_WRITE;

struct KindOfEvent {
  std::uint32_t bit;
  std::optional<ChangeKind> kind;
};

// Every event inotify can report, tested in this order. A rename is a modification of both names;
// a closed file was accessed; a lost queue or an unmounted file system is neither of the four.
constexpr KindOfEvent kKinds[] = {
    {IN_Q_OVERFLOW, ChangeKind::Other},  // events were dropped: the tree needs a rescan
    {IN_IGNORED, std::nullopt},          // the kernel let go of a watch; nothing changed by itself
    {IN_UNMOUNT, ChangeKind::Other},     // the file system holding the item went away
    {IN_CREATE, ChangeKind::Create},
    {IN_DELETE, ChangeKind::Remove},
    {IN_DELETE_SELF, ChangeKind::Remove},
    {IN_MODIFY, ChangeKind::Modify},       // content written
    {IN_ATTRIB, ChangeKind::Modify},       // permissions, times, owner, links, extended attributes
    {IN_MOVED_FROM, ChangeKind::Modify},   // renamed or moved: the old name
    {IN_MOVED_TO, ChangeKind::Modify},     // renamed or moved: the new name
    {IN_MOVE_SELF, ChangeKind::Modify},    // the watched item itself was moved
    {IN_ACCESS, ChangeKind::Access},
    {IN_OPEN, ChangeKind::Access},
    {IN_CLOSE_WRITE, ChangeKind::Access},
    {IN_CLOSE_NOWRITE, ChangeKind::Access},
};

std::string join(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

bool is_below(std::string_view path, std::string_view dir) {
  return path.size() > dir.size() && path.starts_with(dir) && path[dir.size()] == '/';
}

// Whether a directory entry is itself a folder (a link to one is not).
bool entry_is_dir(int dir_fd, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat st {};
  return ::fstatat(dir_fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<ChangeKind> change_kind(std::uint32_t mask) {
  for (const KindOfEvent& k : kKinds)
    if ((mask & k.bit) != 0) return k.kind;
  return ChangeKind::Other;
}

std::string watch_limit_text() {
  std::string limit = "?";
  if (std::FILE* file = std::fopen("/proc/sys/fs/inotify/max_user_watches", "re")) {
    char line[32] = {};
    if (std::fgets(line, sizeof line, file) != nullptr) limit = std::string(line, std::strcspn(line, "\n"));
    std::fclose(file);
  }
  return "the inotify watch limit is reached (fs.inotify.max_user_watches = " + limit + ")";
}

Result<std::shared_ptr<InotifyInstance>> InotifyInstance::create(AddWatch add_watch) {
  UniqueFd inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!inotify) return make_error(system_error_text(errno));
  UniqueFd wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!wake) return make_error(system_error_text(errno));
  std::shared_ptr<InotifyInstance> instance(
      new InotifyInstance(std::move(inotify), std::move(wake), add_watch != nullptr ? add_watch : ::inotify_add_watch));
  try {
    instance->thread_ = std::thread(&InotifyInstance::run, instance.get());
  } catch (const std::system_error& error) {
    return make_error(error.what());
  }
  return instance;
}

InotifyInstance::InotifyInstance(UniqueFd inotify, UniqueFd wake, AddWatch add_watch)
    : inotify_(std::move(inotify)), wake_(std::move(wake)), add_watch_(add_watch) {}

InotifyInstance::~InotifyInstance() {
  if (!thread_.joinable()) return;
  const std::uint64_t one = 1;
  (void)!::write(wake_.get(), &one, sizeof one);
  thread_.join();
}

int InotifyInstance::retain(const std::string& path, std::uint32_t mask) {
  const int wd = add_watch_(inotify_.get(), path.c_str(), mask);
  if (wd < 0) return -errno;
  ++users_[wd];
  return wd;
}

void InotifyInstance::release(int wd) {
  auto it = users_.find(wd);
  if (it == users_.end() || --it->second > 0) return;
  users_.erase(it);
  ::inotify_rm_watch(inotify_.get(), wd);
}

void InotifyInstance::run() {
  alignas(inotify_event) char buffer[64 * 1024];
  pollfd fds[2] = {{inotify_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
  while (true) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    const ssize_t n = ::read(inotify_.get(), buffer, sizeof buffer);
    // A failed read is the notifier's own error: nothing to tell the handlers, the watches go on.
    if (n <= 0) continue;
    std::lock_guard lock(mutex_);
    for (InotifyNotifier* notifier : notifiers_) notifier->handle_batch(buffer, static_cast<std::size_t>(n));
    // Watches the kernel let go of (their folder was deleted) have no users left to release them.
    for (std::size_t offset = 0; offset < static_cast<std::size_t>(n);) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      offset += sizeof(inotify_event) + event->len;
      if ((event->mask & IN_IGNORED) != 0) users_.erase(event->wd);
    }
  }
}

Result<std::unique_ptr<InotifyNotifier>> InotifyNotifier::create(Handler handler,
                                                                 std::shared_ptr<InotifyInstance> instance) {
  if (!instance) {
    RUVO_ASSIGN_OR_RETURN(instance, InotifyInstance::create());
  }
  std::unique_ptr<InotifyNotifier> notifier(new InotifyNotifier(instance, std::move(handler)));
  std::lock_guard lock(instance->mutex_);
  instance->notifiers_.push_back(notifier.get());
  return notifier;
}

InotifyNotifier::InotifyNotifier(std::shared_ptr<InotifyInstance> instance, Handler handler)
    : instance_(std::move(instance)), handler_(std::move(handler)) {}

InotifyNotifier::~InotifyNotifier() {
  std::lock_guard lock(instance_->mutex_);
  std::erase(instance_->notifiers_, this);
  release_all();
}

void InotifyNotifier::release_all() {
  for (const auto& [wd, path] : paths_) instance_->release(wd);
  paths_.clear();
}

Result<void> InotifyNotifier::watch(const std::string& path, bool recursive) {
  std::string root = path;
  if (!root.starts_with('/')) {
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd == nullptr) return make_error(system_error_text(errno));
    root = join(cwd, root);
    std::free(cwd);
  }
  if (root.find('\0') != std::string::npos) return make_error(system_error_text(EINVAL));
  struct stat st {};
  // The path itself may be a link: what it names is watched.
  if (::stat(root.c_str(), &st) != 0) return make_error(system_error_text(errno));
  std::lock_guard lock(instance_->mutex_);
  const int wd = instance_->retain(root, kSubscribed);
  if (wd < 0) return make_error(-wd == ENOSPC ? watch_limit_text() : system_error_text(-wd));
  root_wd_ = wd;
  paths_[wd] = root;
  root_ = root;
  recursive_ = recursive && S_ISDIR(st.st_mode);
  if (recursive_) {
    // A partial watch would miss changes without saying so: all of the tree, or nothing.
    if (auto added = add_children(root, false); !added.ok()) {
      release_all();
      return added;
    }
  }
  return {};
}

Result<InotifyNotifier::Added> InotifyNotifier::add_watch(const std::string& path, std::uint32_t extra_flags) {
  const int wd = instance_->retain(path, kSubscribed | extra_flags);
  // A folder that vanished or cannot be read is simply not followed; a full table is a fault.
  if (wd == -ENOSPC) return make_error(watch_limit_text());
  if (wd < 0) return Added::Skipped;
  if (!paths_.try_emplace(wd, path).second) {
    instance_->release(wd);  // already ours: one user per notifier and folder
    return Added::Already;
  }
  return Added::New;
}

Result<void> InotifyNotifier::add_tree(const std::string& dir_path, bool report) {
  RUVO_ASSIGN_OR_RETURN(const Added added, add_watch(dir_path, IN_ONLYDIR | IN_DONT_FOLLOW));
  if (added == Added::Skipped) return {};
  return add_children(dir_path, report && added == Added::New);
}

Result<void> InotifyNotifier::add_children(const std::string& dir_path, bool report) {
  DIR* dir = ::opendir(dir_path.c_str());
  if (dir == nullptr) return {};
  // The watch is in place before the listing, so nothing can slip between the two; an entry may
  // at worst be reported twice.
  std::vector<std::pair<std::string, bool>> entries;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") entries.emplace_back(join(dir_path, name), entry_is_dir(::dirfd(dir), *entry));
  }
  ::closedir(dir);
  for (const auto& [path, is_dir] : entries) {
    if (report) emit(ChangeKind::Create, {path});
    if (is_dir) RUVO_TRY(add_tree(path, report));
  }
  return {};
}

void InotifyNotifier::rename_tree(const std::string& from, const std::string& to) {
  for (auto& [wd, path] : paths_) {
    if (path == from)
      path = to;
    else if (is_below(path, from))
      path = to + path.substr(from.size());
  }
}

void InotifyNotifier::remove_tree(const std::string& dir) {
  for (auto it = paths_.begin(); it != paths_.end();) {
    if (it->first != root_wd_ && (it->second == dir || is_below(it->second, dir))) {
      instance_->release(it->first);
      it = paths_.erase(it);
    } else {
      ++it;
    }
  }
}

void InotifyNotifier::emit(ChangeKind kind, std::vector<std::string> paths) { handler_(Change{kind, std::move(paths)}); }

void InotifyNotifier::follow(const std::string& dir, bool report) {
  // At the watch limit the folder's changes can no longer be seen: say so with the folder's path,
  // the same "other" change a lost queue gives, so the page knows to look again.
  if (!add_tree(dir, report).ok()) emit(ChangeKind::Other, {dir});
}

void InotifyNotifier::handle_batch(const char* data, std::size_t size) {
  if (paths_.empty()) return;  // not watching (yet, or any more)
  // Folders that left their parent in this batch, by rename cookie. One that arrives under
  // another name in the same batch was renamed within the tree; one that does not has left it.
  std::map<std::uint32_t, std::string> departed;
  for (std::size_t offset = 0; offset < size;) {
    const auto* event = reinterpret_cast<const inotify_event*>(data + offset);
    offset += sizeof(inotify_event) + event->len;

    if ((event->mask & IN_Q_OVERFLOW) != 0) {
      emit(ChangeKind::Other, {});
      // Folders made while events were lost are found and followed from now on.
      if (recursive_ && !add_children(root_, false).ok()) emit(ChangeKind::Other, {root_});
      continue;
    }
    const auto watched = paths_.find(event->wd);
    if ((event->mask & IN_IGNORED) != 0) {
      if (watched != paths_.end()) paths_.erase(watched);
      continue;
    }
    if (watched == paths_.end()) continue;  // not ours, or a watch we have already let go of

    const bool about_itself = event->len == 0 || event->name[0] == '\0';
    // A folder below the root is also an entry of its watched parent, which reports the same
    // change under the same path; only the root has no parent to do so.
    if (about_itself && event->wd != root_wd_) continue;
    const std::string path = about_itself ? watched->second : join(watched->second, event->name);
    if (const auto kind = change_kind(event->mask)) emit(*kind, {path});

    if (!recursive_ || about_itself || (event->mask & IN_ISDIR) == 0) continue;
    if ((event->mask & IN_CREATE) != 0) {
      follow(path, true);
    } else if ((event->mask & IN_MOVED_FROM) != 0) {
      departed[event->cookie] = path;
    } else if ((event->mask & IN_MOVED_TO) != 0) {
      if (auto from = departed.extract(event->cookie))
        rename_tree(from.mapped(), path);
      else
        follow(path, false);  // moved in from outside: followed from now on, not new
    }
  }
  for (const auto& [cookie, path] : departed) remove_tree(path);
}

}  // namespace ruvo
