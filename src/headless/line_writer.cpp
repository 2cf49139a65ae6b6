#include "headless/line_writer.h"

#include <cerrno>

#include <unistd.h>

namespace ruvo::headless {

bool LineWriter::write_line(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (broken_) return false;
  if (!write_all(line) || !write_all("\n")) broken_ = true;
  return !broken_;
}

bool LineWriter::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace ruvo::headless
