#pragma once
// Semantic versions (major.minor.patch[-pre][+build]) and their precedence order. Build metadata
// is kept for display but never takes part in the order.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace ruvo::updater {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;  // dot-separated pre-release identifiers, empty for a release
  std::string build;             // text after '+', ignored in comparisons

  std::string to_string() const;
};

// Parses a version; any number of leading 'v' characters is ignored ("vv2.0.0" reads as 2.0.0).
Result<Version> parse_version(std::string_view text);

// Precedence order: numeric triple first, then a release above any of its pre-releases, then the
// pre-release identifiers one by one (numeric below alphanumeric, shorter list below longer).
std::strong_ordering compare(const Version& a, const Version& b);

}  // namespace ruvo::updater
