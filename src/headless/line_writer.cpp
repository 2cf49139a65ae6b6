#include "headless/line_writer.h"

#include <cerrno>

#include <unistd.h>

namespace ruvo::headless {

bool LineWriter::write_line(std::string line) {
  line.push_back('\n');
  std::lock_guard lock(mutex_);
  if (broken_) return false;
  if (!write_all(line)) broken_ = true;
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
