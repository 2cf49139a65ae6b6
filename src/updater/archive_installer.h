#pragma once
// Installs a release archive over the installed tree so that the installed version keeps working
// whatever fails: the archive is unpacked into a fresh sibling folder, checked, synced to disk,
// and only then swapped into place with one atomic rename. Entries that would land outside the
// new tree (absolute paths, "..", hard links or symbolic links that lead out) refuse the whole
// archive. The tree that ran before stays beside the new one until the new one has started once
// (see first_start.h).

#include <filesystem>
#include <string>

#include "lib/result.h"
#include "updater/installation.h"
#include "updater/version.h"

namespace ruvo::updater {

// The version the feed offered, and whether the signature's trusted comment already vouched for
// it. When it did not, the archive's own VERSION record must name it.
struct ExpectedRelease {
  Version version;
  bool named_by_signature = false;
};

// False when the file's compressed stream stops before its end: what a download cut short
// without an announced length looks like. Only the decompressors read the file; an uncompressed
// file counts as complete.
bool compressed_stream_complete(const std::filesystem::path& file);

Result<void> install_archive(const std::filesystem::path& archive, const InstallLayout& layout,
                             const ExpectedRelease& release);

}  // namespace ruvo::updater
