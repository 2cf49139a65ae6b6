#include "headless/line_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ruvo::headless {
namespace {

// Lines longer than a pipe's buffer force partial writes; the lock must still keep them whole
// while several threads write at once.
TEST(LineWriter, LinesFromManyThreadsNeverInterleave) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  LineWriter writer(fds[1]);
  std::string received;
  std::thread reader([&] {
    char buf[65536];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) received.append(buf, static_cast<std::size_t>(n));
  });
  constexpr int kThreads = 4;
  constexpr int kLines = 50;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&writer, t] {
      const std::string line(100000 + t, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) ASSERT_TRUE(writer.write_line(line));
    });
  }
  for (auto& w : writers) w.join();
  close(fds[1]);
  reader.join();
  close(fds[0]);

  std::size_t start = 0;
  int count = 0;
  while (start < received.size()) {
    const std::size_t end = received.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    const std::string_view line(received.data() + start, end - start);
    const int t = line.front() - 'a';
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    EXPECT_EQ(line.size(), 100000u + t);
    EXPECT_EQ(line.find_first_not_of(line.front()), std::string_view::npos);
    ++count;
    start = end + 1;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

TEST(LineWriter, ReportsAGoneReaderWithoutBlocking) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  signal(SIGPIPE, SIG_IGN);
  LineWriter writer(fds[1]);
  EXPECT_FALSE(writer.write_line("lost"));
  EXPECT_FALSE(writer.write_line("lost again"));
  close(fds[1]);
}

// A packet socket keeps each write call as one message, so every received message must be a whole
// line with its newline: a line written in two calls would arrive as two messages.
TEST(LineWriter, WritesEachLineWithItsNewlineInOneCall) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
  LineWriter writer(fds[0]);
  const std::string lines[] = {"", "{\"id\":1,\"ok\":null}", std::string(20000, 'x')};
  for (const auto& line : lines) ASSERT_TRUE(writer.write_line(line));
  for (const auto& line : lines) {
    std::string message(32768, '\0');
    const ssize_t n = recv(fds[1], message.data(), message.size(), 0);
    ASSERT_GT(n, 0);
    message.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(message, line + "\n");
  }
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace ruvo::headless
