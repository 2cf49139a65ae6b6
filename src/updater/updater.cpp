#include "updater/updater.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "updater/endpoint.h"
#include "updater/first_start.h"
#include "updater/minisign.h"

namespace ruvo::updater {
namespace fs = std::filesystem;
namespace {

// A downloaded archive in the temporary folder, deleted with its owner.
class TempFile {
 public:
  static Result<std::unique_ptr<TempFile>> create() {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    std::string pattern = (dir / "ruvo-update-XXXXXX").string();
    // mkstemp creates the file and writes the chosen name over the X's in place, so pattern holds
    // the real path from here on.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return make_error("could not store the update: " + std::string(std::strerror(errno)));
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
      ::close(fd);
      ::unlink(pattern.c_str());
      return make_error("could not store the update: " + std::string(std::strerror(errno)));
    }
    return std::unique_ptr<TempFile>(new TempFile(fs::path(pattern), file));
  }
  ~TempFile() {
    // finish() sets file_ to null, which keeps the stream from being closed twice.
    if (file_) std::fclose(file_);
    ::unlink(path_.c_str());
  }
  // A copy would close the same stream and delete the same file a second time.
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool write(std::string_view data) { return std::fwrite(data.data(), 1, data.size(), file_) == data.size(); }
  // Flushes and closes the writing side; the file stays until the object goes.
  bool finish() {
    // The order matters: fsync sees only what has already left stdio's buffer. The stream is
    // closed even when flushing failed, and a failure of either step makes the result false.
    const bool ok = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok && closed;
  }
  const fs::path& path() const { return path_; }

 private:
  TempFile(fs::path path, std::FILE* file) : path_(std::move(path)), file_(file) {}
  fs::path path_;
  std::FILE* file_;
};

}  // namespace

// One found release. Its mutex covers archive and version_signed; the other fields are filled in
// before the entry enters the map and do not change afterwards, so they can be read without it.
struct Updater::Pending {
  UpdateInfo info;
  Version version;
  bool version_signed = false;  // the signature's trusted comment names `version`
  Download download;
  std::mutex mutex;                  // one download or install of this release at a time
  std::unique_ptr<TempFile> archive;  // set once downloaded and verified
};

void to_json(Json& out, const UpdateInfo& info) {
  // Absent optional values become null, so the keys are present in every answer.
  out = Json{{"rid", info.rid},
             {"version", info.version},
             {"currentVersion", info.current_version},
             {"date", info.date ? Json(*info.date) : Json(nullptr)},
             {"body", info.body ? Json(*info.body) : Json(nullptr)}};
}

Json to_json(const DownloadEvent& e) {
  if (auto* s = std::get_if<event::Started>(&e))
    return {{"event", "Started"},
            {"data", {{"contentLength", s->content_length ? Json(*s->content_length) : Json(nullptr)}}}};
  if (auto* p = std::get_if<event::Progress>(&e))
    return {{"event", "Progress"}, {"data", {{"chunkLength", p->chunk_length}}}};
  return {{"event", "Finished"}};
}

// http_ reads the transport policy from config_, not from the moved-from parameter. This relies on
// config_ being declared before http_.
Updater::Updater(UpdaterConfig config) : config_(std::move(config)), http_(config_.transport) {}
Updater::~Updater() = default;

Result<std::optional<UpdateInfo>> Updater::check() {
  RUVO_TRY(check_self_managed(config_.layout, config_.package_owns));
  RUVO_ASSIGN_OR_RETURN(auto current, parse_version(config_.current_version));
  if (config_.endpoints.empty()) return make_error("no update feed is configured");

  const EndpointValues values{config_.current_version, config_.target.os, config_.target.arch,
                              config_.target.kind};
  Error last{std::string(kInvalidFeed)};
  for (const std::string& endpoint : config_.endpoints) {
    auto response = http_.get(fill_endpoint(endpoint, values), "application/json");
    if (!response.ok()) {
      last = std::move(response).take_error();
      continue;
    }
    if (response->status == 204) return std::optional<UpdateInfo>();
    if (response->status < 200 || response->status > 299) {
      last = make_error(std::string(kInvalidFeed));
      continue;
    }
    auto feed = parse_feed(response->body);
    if (!feed.ok()) {
      last = std::move(feed).take_error();
      continue;
    }
    if (compare(feed->version, current) <= 0 || failed_here(feed->version)) return std::optional<UpdateInfo>();
    RUVO_ASSIGN_OR_RETURN(auto download, feed->download_for(config_.target));

    auto pending = std::make_shared<Pending>();
    pending->info.version = feed->version.to_string();
    pending->version = feed->version;
    pending->info.current_version = config_.current_version;
    pending->info.date = feed->pub_date;
    pending->info.body = feed->notes;
    pending->download = std::move(download);
    std::lock_guard lock(mutex_);
    pending->info.rid = next_rid_++;
    pending_.emplace(pending->info.rid, pending);
    return std::optional<UpdateInfo>(pending->info);
  }
  return last;
}

bool Updater::failed_here(const Version& version) const {
  for (const std::string& failed : failed_versions(config_.layout.install_dir)) {
    auto parsed = parse_version(failed);
    if (parsed.ok() && compare(parsed.value(), version) == 0) return true;
  }
  return false;
}

Result<std::shared_ptr<Updater::Pending>> Updater::find(std::uint32_t rid) {
  std::lock_guard lock(mutex_);
  auto it = pending_.find(rid);
  if (it == pending_.end()) return make_error("update not found: " + std::to_string(rid));
  // Hands out a shared reference, so the entry remains valid after the map's lock is dropped.
  return it->second;
}

Result<void> Updater::download(std::uint32_t rid, const DownloadEvents& events) {
  RUVO_ASSIGN_OR_RETURN(const auto found, find(rid));
  Pending& pending = *found;
  // Declared after found, so the mutex is unlocked before the last reference to its entry can go
  // away.
  std::lock_guard busy(pending.mutex);

  // Key and signature are read before any byte is fetched, so a bad one costs no download.
  RUVO_ASSIGN_OR_RETURN(const auto key, parse_public_key(config_.pubkey));
  RUVO_ASSIGN_OR_RETURN(const auto signature, parse_signature(pending.download.signature));

  RUVO_ASSIGN_OR_RETURN(auto file, TempFile::create());
  TempFile& archive = *file;
  bool write_failed = false;
  const DownloadSink sink{
      [&](std::optional<std::uint64_t> length) { events(event::Started{length}); },
      [&](std::string_view chunk) {
        if (!archive.write(chunk)) {
          // Returning false reaches the caller as a failed transfer; the flag tells a storage
          // failure from a network one.
          write_failed = true;
          return false;
        }
        events(event::Progress{chunk.size()});
        return true;
      }};
  std::optional<std::uint64_t> announced;
  const DownloadSink counted{[&](std::optional<std::uint64_t> length) {
                               announced = length;
                               sink.on_start(length);
                             },
                             sink.on_chunk};
  auto fetched = http_.download(pending.download.url, counted);
  // The storage failure is reported ahead of the transport error it causes. After a failed write
  // finish() is skipped, and the destructor closes the stream.
  if (write_failed || !archive.finish())
    return make_error("could not store the update: " + std::string(std::strerror(errno)));
  if (!fetched.ok()) return fetched;
  // Marks the end of the transfer, not success: the checks below can still fail the call after
  // this event.
  events(event::Finished{});

  if (auto verified = verify_file(key, signature, archive.path()); !verified.ok()) {
    // Without an announced length a connection that closed early looks like a finished download;
    // the archive's compression stream tells the two apart.
    if (!announced && !compressed_stream_complete(archive.path()))
      return make_error("the update download ended early; try again");
    return verified;
  }
  // A validly signed archive of another release must not pass for the one the feed offers.
  if (auto named = version_in_comment(signature.trusted_comment)) {
    auto signed_version = parse_version(*named);
    // An unreadable version counts as a mismatch. With 2.1.0 offered, an archive whose comment
    // says "version:2.0.0" is refused here. A comment without a version field skips this block.
    if (!signed_version.ok() || compare(signed_version.value(), pending.version) != 0)
      return make_error("the update archive is signed as version `" + *named + "`, not the offered " +
                        pending.info.version);
    pending.version_signed = true;
  }
  // Assigned last, so a failed attempt leaves an earlier verified archive in place; a successful
  // one replaces it and deletes the old temporary file.
  pending.archive = std::move(file);
  return {};
}

Result<void> Updater::install(std::uint32_t rid) {
  RUVO_ASSIGN_OR_RETURN(const auto found, find(rid));
  Pending& pending = *found;
  std::lock_guard busy(pending.mutex);
  if (!pending.archive) return make_error("the update has not been downloaded yet");
  // Ownership is tested again because the installation may have changed since the check.
  RUVO_TRY(check_self_managed(config_.layout, config_.package_owns));
  RUVO_TRY(install_archive(pending.archive->path(), config_.layout, {pending.version, pending.version_signed}));
  // Reached only after success: a repeated install then needs a new download, while a failed one
  // keeps the archive for another try.
  pending.archive.reset();
  return {};
}

Result<void> Updater::download_and_install(std::uint32_t rid, const DownloadEvents& events) {
  // Each step takes the entry's lock itself. The mutex is not recursive, so holding it across both
  // calls would deadlock.
  RUVO_TRY(download(rid, events));
  return install(rid);
}

void Updater::release(std::uint32_t rid) {
  std::lock_guard lock(mutex_);
  // Drops only the map's reference. A running download or install keeps its own, and the temporary
  // file goes with the last one.
  pending_.erase(rid);
}

}  // namespace ruvo::updater
