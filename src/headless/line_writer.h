#pragma once
// Whole lines to one file descriptor, from any thread. Answers, channel messages and events share
// standard output; the lock keeps every line in one piece.

#include <mutex>
#include <string>
#include <string_view>

namespace ruvo::headless {

class LineWriter {
 public:
  explicit LineWriter(int fd) : fd_(fd) {}

  // Writes `line` and a newline as one unit (the line is taken so that the newline can join it
  // without a copy). Returns false once the reader has gone (the pipe is closed); later calls
  // return false at once and never block.
  bool write_line(std::string line);

 private:
  bool write_all(std::string_view bytes);

  std::mutex mutex_;
  const int fd_;
  bool broken_ = false;
};

}  // namespace ruvo::headless
