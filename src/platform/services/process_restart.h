#pragma once
// Restarting the application in place: the same program, the same arguments, the same process id.
// The caller releases what it owns first (settings flushed, window state saved); every other
// descriptor is closed on exec, so the new image starts with only stdin, stdout and stderr.

#include <string>
#include <vector>

#include "lib/result.h"

namespace ruvo::platform {

struct ProgramImage {
  std::string executable;           // the installed binary's path, read at start-up
  std::vector<std::string> argv;    // the arguments the process was started with, argv[0] first
  // `bin/ruvo` when the installation starts the program through its launcher (updater/first_start.h),
  // which counts the first start of an update; empty otherwise.
  std::string launcher;

  // What starts this program again: the launcher where there is one.
  const std::string& start_path() const { return launcher.empty() ? executable : launcher; }
};

// Reads /proc/self/exe and /proc/self/cmdline. Call it early: the path stays valid for the
// restart even when an update replaces the file meanwhile.
Result<ProgramImage> current_program_image();

// Replaces the process image. Returns only on failure. The launcher, then the installed path are
// preferred, so a restart after an update runs the new binary and counts its start; when neither
// is there, the running image.
Result<void> exec_program_image(const ProgramImage& image);

}  // namespace ruvo::platform
