#pragma once
// The entry point of the desktop application, shared by `ruvo` and the shell's test program
// (which adds commands of its own).

#include "platform/shell.h"

namespace ruvo::platform {

// Called before a successful run ends when this process served no window: it answered --help or
// --version, or handed its launch to the instance already running.
using UnservedRun = std::function<void()>;

// Runs the application; prints one line and returns 1 when start-up fails. On success the process
// ends here with status 0.
int app_main(int argc, char** argv, ExtraCommands extra = {}, UnservedRun unserved = {});

}  // namespace ruvo::platform
