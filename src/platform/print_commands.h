#pragma once
// The shell's "print:<op>" rows: printing the page of the window "main" through WebKit's print
// operation, which lays the page out with its print stylesheet (the UI shows only the rendered
// document there) and hands it to the GTK print dialog, whose "Print to File" gives a PDF.
//
//   print:print          runs the print dialog and waits until the job is handed over;
//                        answers true (printed) or false (cancelled), or "print failed: <why>".
//                        The choices made in the dialog are offered again the next time.
//   print:next_to_file   {path}: only in a session driven by WebKitWebDriver (--automation).
//                        The next print:print skips the dialog and writes a PDF to `path`, an
//                        absolute path ending in ".pdf", so a test can read what was printed.

#include "lib/registry.h"
#include "platform/shell_context.h"

namespace ruvo::platform {

Result<void> register_print_commands(Registry& registry, ShellContext& shell, bool automation);

}  // namespace ruvo::platform
