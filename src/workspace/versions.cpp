/*
 * Accepts a reason only on an exact match, letter case included.
 */
#include "workspace/versions.h"

#include <algorithm>
#include <array>

namespace ruvo::workspace {

bool is_version_reason(std::string_view reason) {
  // keeping_versions checks its fallback against this list too, so an unlisted one refuses the
  // write.
  static constexpr std::array<std::string_view, 6> kReasons = {"save",      "saveAs", "autosave",
                                                               "overwrite", "draft",  "external"};
  return std::find(kReasons.begin(), kReasons.end(), reason) != kReasons.end();
}

}  // namespace ruvo::workspace
