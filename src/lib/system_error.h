#pragma once
// How every command reports a failed system call.

#include <string>

namespace ruvo {

// The system's untranslated description of an errno value and the number:
// "No such file or directory (os error 2)". Untranslated so that texts never depend on the
// process's locale.
std::string system_error_text(int errnum);

}  // namespace ruvo
