// The lock between nodes: held for its scope, taken again on a file
// replaced while it waited.
#include "igm/dosfs_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/dos_tree.h"

namespace igm {
namespace {

namespace fs = std::filesystem;
using testing_support::DosTree;

// Whether another node could take the lock on `host_path` right now.
bool lock_is_free(const std::string& host_path) {
  const int fd = ::open(host_path.c_str(), O_RDWR);
  if (fd < 0) return true;
  const bool locked = posix_file_system().lock(fd, true).is_ok();
  ::close(fd);
  return locked;
}

TEST_F(DosTree, LockIsHeldForItsScope) {
  const std::string path = paths.resolve("C:\\LORD\\VMOTH_PD.DAT");
  {
    FileLock lock(files, path);
    EXPECT_TRUE(exists("Lord/VMOTH_PD.DAT"));  // created empty when missing
    EXPECT_FALSE(lock_is_free(path));
  }
  EXPECT_TRUE(lock_is_free(path));
}

TEST_F(DosTree, LockFollowsAFileReplacedWhileWaiting) {
  const std::string path = paths.resolve("C:\\LORD\\VMOTHB.DAT");
  write("Lord/VMOTHB.DAT", "old");
  write("Lord/new.tmp", "new");
  // Another node renames its new file over the name while we wait.
  bool replaced = false;
  files.rule = [&](const std::string& call, const std::string&) {
    if (call == "lock" && !replaced) {
      replaced = true;
      fs::rename(root + "/Lord/new.tmp", path);
    }
    return 0;
  };
  FileLock lock(files, path);
  EXPECT_TRUE(replaced);
  EXPECT_EQ(read("Lord/VMOTHB.DAT"), "new");
  EXPECT_FALSE(lock_is_free(path));
}

TEST_F(DosTree, LockRefusedIsAnError) {
  files.rule = [](const std::string& call, const std::string&) {
    return call == "lock" ? -ENOLCK : 0;
  };
  EXPECT_EQ(error_of([&] { FileLock lock(files, paths.resolve("C:\\LORD\\X.DAT")); }),
            kPathFileAccessError);
}

// Either refusal POSIX allows for a lock held elsewhere is another node's
// lock, to be waited for; a permission to stop on it is not.
TEST_F(DosTree, LockHeldElsewhereIsALockWhicheverErrorSaysSo) {
  for (const int error : {EAGAIN, EACCES}) {
    SCOPED_TRACE(std::strerror(error));
    files.rule = [error](const std::string& call, const std::string&) {
      return call == "lock" ? -error : 0;
    };
    try {
      FileLock lock(files, paths.resolve("C:\\LORD\\X.DAT"));
      ADD_FAILURE() << "the lock was granted";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), kPermissionDenied);
      EXPECT_TRUE(e.lock_held());
    }
  }
}

}  // namespace
}  // namespace igm
