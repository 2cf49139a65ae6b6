#pragma once
// Whole lines to one file descriptor, from any thread. Answers, channel messages and events share
// standard output; the lock keeps every line in one piece.

#include <mutex>
#include <string_view>

namespace ruvo::headless {

class LineWriter {
 public:
  explicit LineWriter(int fd) : fd_(fd) {}

  // Writes `line` and its newline in one system call (gathered, so a large line is not copied to
  // append the newline); only a reader that takes less than the whole line costs more calls.
  // Returns false once the reader has gone (the pipe is closed); later calls return false at once
  // and never block.
  bool write_line(std::string_view line);

 private:
  bool write_all(std::string_view line);

  std::mutex mutex_;
  const int fd_;
  bool broken_ = false;
};

}  // namespace ruvo::headless
