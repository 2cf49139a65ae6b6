#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "lib/system_error.h"
#include "lib/unique_fd.h"

namespace ruvo {
namespace {

TEST(SystemErrorText, DescriptionThenNumber) {
  const struct {
    int errnum;
    const char* text;
  } cases[] = {
      {ENOENT, "No such file or directory (os error 2)"},
      {EACCES, "Permission denied (os error 13)"},
      {9999, "Unknown error 9999 (os error 9999)"},  // no description: the number still names it
  };
  for (const auto& c : cases) EXPECT_EQ(system_error_text(c.errnum), c.text);
}

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int fresh_fd() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

// Every way a descriptor leaves a UniqueFd: closed exactly once, or handed over intact.
TEST(UniqueFdTest, ClosesOnceAndHandsOver) {
  const int a = fresh_fd();
  {
    UniqueFd owner(a);
    UniqueFd moved(std::move(owner));
    EXPECT_FALSE(owner);
    EXPECT_EQ(moved.get(), a);
    EXPECT_TRUE(is_open(a));
  }
  EXPECT_FALSE(is_open(a));  // the moved-from owner did not close it twice, the new one closed it

  const int b = fresh_fd();
  const int c = fresh_fd();
  UniqueFd first(b);
  UniqueFd second(c);
  first = std::move(second);  // b closed, c now owned by first
  EXPECT_FALSE(is_open(b));
  EXPECT_EQ(first.get(), c);

  const int released = first.release();
  EXPECT_FALSE(first);
  EXPECT_TRUE(is_open(released));  // the new owner (here the test) closes it
  ::close(released);

  UniqueFd d(fresh_fd());
  EXPECT_EQ(d.close(), 0);
  EXPECT_FALSE(d);
  EXPECT_EQ(d.close(), 0);  // nothing left to close
}

}  // namespace
}  // namespace ruvo
