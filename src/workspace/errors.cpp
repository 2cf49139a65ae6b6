#include "workspace/errors.h"

#include <cstring>

namespace ruvo::workspace {

std::string os_text(int errnum) {
  // The untranslated description: the UI shows details as they are, and they must not depend on
  // the process's locale.
  const char* description = strerrordesc_np(errnum);
  std::string text = description ? description : "Unknown error " + std::to_string(errnum);
  return text + " (os error " + std::to_string(errnum) + ")";
}

}  // namespace ruvo::workspace
