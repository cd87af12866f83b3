// A failed file call as a DOS error number.
#include "igm/dosfs_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

namespace igm {
namespace {

TEST(DosErrors, ErrnoToDosNumber) {
  const std::pair<int, int> cases[] = {
      {ENOENT, 53}, {ENOTDIR, 53}, {EACCES, 70}, {EPERM, 70}, {EBUSY, 70},  {ETXTBSY, 70},
      {EAGAIN, 70}, {ENOSPC, 75},  {EROFS, 75},  {EIO, 75},   {EISDIR, 75}, {EEXIST, 75},
  };
  for (const auto& [e, dos] : cases) EXPECT_EQ(dos_error(Status::system(e)), dos) << e;
}

}  // namespace
}  // namespace igm
