#pragma once
// The self-updater: asks the release feed whether a newer version exists, downloads its archive,
// verifies the archive's minisign signature against the configured key, checks that the archive
// is the version offered (see archive_installer.h) and installs it over the installed tree. An
// installation the updater does not own (installation.h) refuses every check and install. Every found release gets a numeric handle (rid) until it is released.
// Thread-safe: checks and downloads may run on worker threads.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib/json.h"
#include "lib/result.h"
#include "updater/archive_installer.h"
#include "updater/feed.h"
#include "updater/http_client.h"
#include "updater/installation.h"

namespace ruvo::updater {

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // tried in order; placeholders are filled per request
  std::string pubkey;                  // Base64 text of the minisign public key file
  std::string current_version;
  Target target;
  InstallLayout layout;
  TransportPolicy transport;
  PackageQuery package_owns = dpkg_owns;  // files of the system's package manager are never replaced
};

// What a check found, as the UI sees it.
struct UpdateInfo {
  std::uint32_t rid = 0;
  std::string version;
  std::string current_version;
  std::optional<std::string> date;
  std::optional<std::string> body;
};
void to_json(Json& out, const UpdateInfo& info);

namespace event {
struct Started {
  std::optional<std::uint64_t> content_length;
};
struct Progress {
  std::uint64_t chunk_length = 0;
};
struct Finished {};
}  // namespace event
using DownloadEvent = std::variant<event::Started, event::Progress, event::Finished>;
using DownloadEvents = std::function<void(const DownloadEvent&)>;
Json to_json(const DownloadEvent& e);

class Updater {
 public:
  explicit Updater(UpdaterConfig config);
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  // None when the feed answers 204, offers no newer version, or offers one that could not start
  // in this installation before (first_start.h).
  Result<std::optional<UpdateInfo>> check();
  // Downloads the release's archive and verifies its signature; nothing installed is touched.
  Result<void> download(std::uint32_t rid, const DownloadEvents& events);
  // Installs a downloaded (and verified) release.
  Result<void> install(std::uint32_t rid);
  Result<void> download_and_install(std::uint32_t rid, const DownloadEvents& events);
  // Forgets a release and its downloaded archive. Unknown handles are ignored.
  void release(std::uint32_t rid);

  const UpdaterConfig& config() const { return config_; }

 private:
  struct Pending;
  Result<std::shared_ptr<Pending>> find(std::uint32_t rid);
  bool failed_here(const Version& version) const;

  const UpdaterConfig config_;
  const HttpClient http_;
  std::mutex mutex_;  // guards pending_ and next_rid_
  std::map<std::uint32_t, std::shared_ptr<Pending>> pending_;
  std::uint32_t next_rid_ = 1;
};

}  // namespace ruvo::updater
