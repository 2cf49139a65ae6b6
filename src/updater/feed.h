#pragma once
// The release feed: one JSON object naming the newest release, its notes and date, and where to
// download it for each platform (or one download for all).

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"
#include "updater/version.h"

namespace ruvo::updater {

// The one failure text for a feed that cannot be used at all (bad status, bad JSON, bad members).
inline constexpr std::string_view kInvalidFeed = "Could not fetch a valid release JSON from the remote";

struct Download {
  std::string url;
  std::string signature;  // Base64 text of the minisign signature file
};

// Who is asking: the running platform. `kind` is the package kind, when the running package knows it.
struct Target {
  std::string os;    // "linux"
  std::string arch;  // "x86_64", "x86", "arm", "aarch64"
  std::optional<std::string> kind;
};

struct Feed {
  Version version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;          // RFC 3339, as written in the feed
  std::optional<Download> single;               // used when the feed has no `platforms`
  std::map<std::string, Download> platforms;    // usable entries only (both members present)
  bool has_platforms = false;

  // The download for `target`: "<os>-<arch>-<kind>" first (when the kind is known), then
  // "<os>-<arch>"; without `platforms`, the single download.
  Result<Download> download_for(const Target& target) const;
};

// Parses a feed body; every failure answers kInvalidFeed.
Result<Feed> parse_feed(std::string_view body);

// True for an RFC 3339 date-time ("2024-02-29T12:00:00.5+01:00"), calendar ranges included.
bool is_rfc3339(std::string_view text);

}  // namespace ruvo::updater
