/*
 * Sends a line and its newline as one gathered write under a lock, resuming after short writes
 * until both parts are out. The first failure is remembered, and every later line is refused
 * without touching the descriptor.
 */
#include "headless/line_writer.h"

#include <cerrno>

#include <sys/uio.h>
#include <unistd.h>

namespace ruvo::headless {

bool LineWriter::write_line(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (broken_) return false;
  // A failed write may have left half a line behind, so nothing more may follow it.
  if (!write_all(line)) broken_ = true;
  return !broken_;
}

bool LineWriter::write_all(std::string_view line) {
  static constexpr char kNewline = '\n';
  iovec parts[2] = {{const_cast<char*>(line.data()), line.size()},
                    {const_cast<char*>(&kNewline), 1}};
  iovec* next = parts;
  int count = 2;
  while (count > 0) {
    const ssize_t n = ::writev(fd_, next, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Skip what went out: whole parts first, then the written front of the current one.
    auto written = static_cast<std::size_t>(n);
    // If a 10-byte line goes out without its newline, this drops the first part and leaves one
    // byte to send; an empty line's part is skipped too.
    while (count > 0 && written >= next->iov_len) {
      written -= next->iov_len;
      ++next;
      --count;
    }
    if (count > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + written;
      next->iov_len -= written;
    }
  }
  return true;
}

}  // namespace ruvo::headless
