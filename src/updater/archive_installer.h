#pragma once
// Installs a release archive over the installed tree so that the installed version keeps working
// whatever fails: the archive is unpacked into a fresh sibling folder, checked, and only then
// swapped into place with one atomic rename. Entries that would land outside the new tree
// (absolute paths, "..", hard links or symbolic links that lead out) refuse the whole archive.

#include <filesystem>
#include <string>

#include "lib/result.h"

namespace ruvo::updater {

struct InstallLayout {
  std::filesystem::path install_dir;  // the installed tree, replaced as a whole
  std::string executable;             // path inside the tree the new release must provide
};

Result<void> install_archive(const std::filesystem::path& archive, const InstallLayout& layout);

}  // namespace ruvo::updater
