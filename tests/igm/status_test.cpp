/*
 * Checks what a Status tells its caller after success, a system error and a failure of another
 * kind, and that a Result holds either a value or the failed Status it was made from.
 */
#include "igm/status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace igm {
namespace {

TEST(Status, SuccessSaysNothing) {
  const Status s;
  EXPECT_TRUE(s.is_ok());
  EXPECT_EQ(s.error_number(), 0);
  EXPECT_EQ(s.message(), "");
}

TEST(Status, SystemErrorJoinsDetailAndReason) {
  const Status s = Status::system(ENOENT, "cannot open /srv/bbs/LORD/PLAYER.DAT");
  EXPECT_FALSE(s.is_ok());
  EXPECT_EQ(s.error_number(), ENOENT);
  EXPECT_EQ(s.message(),
            std::string("cannot open /srv/bbs/LORD/PLAYER.DAT: ") + std::strerror(ENOENT));
  // Without a detail the message is the reason alone, with no colon before it.
  EXPECT_EQ(Status::system(EACCES).message(), std::strerror(EACCES));
}

TEST(Status, FailureOfAnotherKindHasNoErrorNumber) {
  const Status s = Status::failure("/dev/pts/9 is not a terminal");
  EXPECT_FALSE(s.is_ok());
  EXPECT_EQ(s.error_number(), 0);
  EXPECT_EQ(s.message(), "/dev/pts/9 is not a terminal");
  // A system call that reported no errno is still a failure.
  EXPECT_FALSE(Status::system(0, "short write").is_ok());
}

TEST(Result, HoldsTheValueOrWhyNot) {
  Result<int> fd = 7;
  ASSERT_TRUE(fd.is_ok());
  EXPECT_EQ(*fd, 7);
  // A failed Status converts straight to a Result, and its error number survives.
  Result<int> refused = Status::system(EAGAIN);
  EXPECT_FALSE(refused.is_ok());
  EXPECT_EQ(refused.status().error_number(), EAGAIN);
}

}  // namespace
}  // namespace igm
