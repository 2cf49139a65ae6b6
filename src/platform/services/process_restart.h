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
};

// Reads /proc/self/exe and /proc/self/cmdline. Call it early: the path stays valid for the
// restart even when an update replaces the file meanwhile.
Result<ProgramImage> current_program_image();

// Replaces the process image. Returns only on failure. The installed path is preferred, so a
// restart after an update runs the new binary; when that path is gone, the running image.
Result<void> exec_program_image(const ProgramImage& image);

}  // namespace ruvo::platform
