#pragma once
// The entry point of the desktop application, shared by `ruvo` and the shell's test program
// (which adds commands of its own).

#include "platform/shell.h"

namespace ruvo::platform {

// Runs the application; prints one line and returns 1 when start-up fails. On success the process
// ends here with status 0.
int app_main(int argc, char** argv, ExtraCommands extra = {});

}  // namespace ruvo::platform
