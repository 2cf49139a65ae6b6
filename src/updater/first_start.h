#pragma once
// The first start of an updated installation. The installer keeps the previous tree beside the
// new one and writes a start record; the new program proves itself by starting once, and a
// program that never got that far is replaced by the previous tree at the next start.
//
// Beside the installed tree `<dir>` (all three in the same parent folder):
//   `.<name>.previous`  the tree that ran before the update, kept until the new one has started
//   `.<name>.starts`    the start record: how many starts of the new tree have begun ("0" or "1")
//
//   installer     writes the record "0" after the swap
//   begin_start   record "0": writes "1" and answers Trial (the caller confirms once running)
//                 record "1": the last start never confirmed (it crashed or failed), so the previous
//                 tree goes back in place, the new one is removed, and the answer is RolledBack
//   confirm       removes the record and the previous tree: the update is final
//
// The record sits outside the tree, so neither swap carries it along.

#include <filesystem>

#include "lib/result.h"

namespace ruvo::updater {

std::filesystem::path previous_tree(const std::filesystem::path& install_dir);
std::filesystem::path start_record(const std::filesystem::path& install_dir);

// True while an installed update has not yet started once.
bool start_pending(const std::filesystem::path& install_dir);

enum class StartKind {
  Normal,      // no update waiting for its first start
  Trial,       // the first start of an update: call confirm_started once running
  RolledBack,  // the update never started; the previous tree is back and should be run instead
};

Result<StartKind> begin_start(const std::filesystem::path& install_dir);
Result<void> confirm_started(const std::filesystem::path& install_dir);

// Writes the record "0" durably (the installer, right after the swap).
Result<void> write_start_record(const std::filesystem::path& install_dir);

// fsync of one file or folder; every failure is returned.
Result<void> sync_path(const std::filesystem::path& path);

}  // namespace ruvo::updater
