#pragma once
// Feed addresses carry placeholders that name the asking installation, so one feed host can answer
// per version and platform.

#include <optional>
#include <string>
#include <string_view>

namespace ruvo::updater {

struct EndpointValues {
  std::string current_version;
  std::string target;  // operating system name
  std::string arch;
  std::optional<std::string> bundle_type;  // package kind; "unknown" when not known
};

// Replaces {{current_version}}, {{target}}, {{arch}} and {{bundle_type}}, written plainly or
// URL-encoded (%7B%7B...%7D%7D, either hex case), by their percent-encoded values.
std::string fill_endpoint(std::string_view address, const EndpointValues& values);

}  // namespace ruvo::updater
