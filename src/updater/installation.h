#pragma once
// Which installations the updater may replace, and the records that describe one.
//
// The application lives in a folder of its own, named after its identifier
// (`<prefix>/lib/dev.ruvo.Ruvo/`, with `<prefix>/bin/ruvo` the launcher that runs it; the Debian
// package keeps the same folder in `/usr/libexec/`, with `/usr/bin/ruvo` a link into it). The updater replaces that folder and nothing else,
// and only when all of these hold:
//   - the folder's name is the application's identifier (never a shared folder such as /usr/bin);
//   - the folder holds the install marker `installation.json` saying {"updates": "self"}, written
//     by `cmake --install`; a distribution package writes "package-manager" there instead;
//   - the system's package manager does not list the executable as one of its files.
// Otherwise every update request answers kManagedElsewhere and nothing is touched.
//
// A release carries its version in the record `VERSION` at the top of its tree (one line).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace ruvo::updater {

inline constexpr std::string_view kManagedElsewhere =
    "this installation is not managed by Ruvo's updater; updates come from the system's package manager";
inline constexpr std::string_view kInstallMarker = "installation.json";
inline constexpr std::string_view kVersionRecord = "VERSION";

struct InstallLayout {
  std::filesystem::path install_dir;  // the installed tree, replaced as a whole
  std::string executable;             // path inside the tree the new release must provide
  std::string identifier;             // the application's identifier: the tree's own name
};

// True when the system's package manager lists `file` as one of its own.
using PackageQuery = std::function<bool(const std::filesystem::path& file)>;

// Asks `dpkg -S`; false where dpkg is missing or does not know the file.
bool dpkg_owns(const std::filesystem::path& file);

// Succeeds only for an installation the updater owns (see above); kManagedElsewhere otherwise.
Result<void> check_self_managed(const InstallLayout& layout, const PackageQuery& package_owns);

// The version a trusted comment vouches for: its field "version:<v>" among the comment's
// tab- or space-separated fields ("timestamp:1700000000\tfile:ruvo.tar.gz\tversion:2.0.0").
std::optional<std::string> version_in_comment(std::string_view trusted_comment);

// The first line of a tree's VERSION record, trimmed; none when there is no record.
std::optional<std::string> version_record(const std::filesystem::path& tree);

}  // namespace ruvo::updater
