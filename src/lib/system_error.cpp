/*
 * Joins the C library's description of an errno value with its number, with a fallback for values
 * it does not know.
 */
#include "lib/system_error.h"

#include <cstring>

namespace ruvo {

std::string system_error_text(int errnum) {
  const char* description = ::strerrordesc_np(errnum);
  std::string text = description != nullptr ? description : "Unknown error " + std::to_string(errnum);
  return text + " (os error " + std::to_string(errnum) + ")";
}

}  // namespace ruvo
