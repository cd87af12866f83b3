// A save's temporary files: never written through a planted link, and
// leftovers removed only when they are this user's and their process is
// gone.
#include "igm/dosfs_temp.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/dos_tree.h"

namespace igm {
namespace {

namespace fs = std::filesystem;
using testing_support::DosTree;

// Anyone who can write to LORD's or the game's directory can plant a
// symlink where the temporary file goes. It must not redirect the write.
TEST_F(DosTree, PlantedSymlinkAtTheTemporaryNameRedirectsNothing) {
  // The temporary name without a process in it, and this process's own,
  // as a later process with the same number would find it.
  const std::string planted[] = {"INFO$$$$.1", process_temp_name(files, "INFO$$$$.1")};
  for (const std::string& name : planted) {
    SCOPED_TRACE(name);
    write("Lord/INFO.1", "old\r\n");
    fs::create_symlink(root + "/Lord/player.dat", root + "/Lord/" + name);
    replace_file(files, paths.resolve("C:\\LORD\\INFO.1"), paths.resolve("C:\\LORD\\INFO$$$$.1"),
                 "new\r\n");
    EXPECT_EQ(read("Lord/player.dat"), "players");
    EXPECT_EQ(read("Lord/INFO.1"), "new\r\n");
    EXPECT_FALSE(fs::is_symlink(root + "/Lord/INFO.1"));
    // Not ours to remove.
    EXPECT_TRUE(fs::is_symlink(root + "/Lord/" + name));
    fs::remove(root + "/Lord/" + name);
  }
}

// What a killed save left behind under this process's name goes; what
// another user put there stays, and the save takes another name.
TEST_F(DosTree, LeftoverTemporaryFileIsRemovedOnlyWhenItIsOurs) {
  const std::string leftover = root + "/Lord/" + process_temp_name(files, "INFO$$$$.1");
  const std::string target = paths.resolve("C:\\LORD\\INFO.1");
  write("Lord/INFO.1", "old\r\n");
  write("Lord/" + process_temp_name(files, "INFO$$$$.1"), "half a file");
  replace_file(files, target, "INFO$$$$.1", "new\r\n");
  EXPECT_EQ(read("Lord/INFO.1"), "new\r\n");
  EXPECT_FALSE(fs::exists(leftover));

  if (geteuid() != 0) GTEST_SKIP() << "another user's file needs root to make";
  write("Lord/" + process_temp_name(files, "INFO$$$$.1"), "someone else's");
  ASSERT_EQ(::chown(leftover.c_str(), 65534, 65534), 0);
  replace_file(files, target, "INFO$$$$.1", "newer\r\n");
  EXPECT_EQ(read("Lord/INFO.1"), "newer\r\n");
  EXPECT_EQ(read("Lord/" + process_temp_name(files, "INFO$$$$.1")), "someone else's");
}

// The directory would let any node's user remove a file at a temporary
// name; only this user's go. The fake tells the file layer that this
// process is another user, so that no second account is needed.
TEST_F(DosTree, AnotherUsersFileAtATemporaryNameStays) {
  constexpr pid_t kGone = 4242;
  files.pid = 1000;
  files.alive = [](pid_t) { return false; };
  const std::string mine = process_temp_name(files, "INFO$$$$.1");
  const std::string dead = mine.substr(0, mine.rfind('.') + 1) + std::to_string(kGone);
  const uid_t me = files.euid;
  struct Case {
    const char* name;
    std::string leftover;
    uid_t user;  // who the process is told it is; the file is `me`'s
    bool stays;
  };
  const Case cases[] = {
      {"this process's name, ours", mine, me, false},
      {"this process's name, another user's", mine, me + 1, true},
      {"a dead process's name, ours", dead, me, false},
      {"a dead process's name, another user's", dead, me + 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("Lord/INFO.1", "old\r\n");
    write("Lord/" + c.leftover, "left");
    // Each case a run of its own: leftovers are looked for once a run.
    testing_support::FaultFs run;
    run.pid = files.pid;
    run.alive = files.alive;
    run.euid = c.user;
    replace_file(run, paths.resolve("C:\\LORD\\INFO.1"), "INFO$$$$.1", "new\r\n");
    EXPECT_EQ(read("Lord/INFO.1"), "new\r\n");
    EXPECT_EQ(read("Lord/" + c.leftover), c.stays ? "left" : "");
    fs::remove(root + "/Lord/" + c.leftover);
  }
}

// A save killed midway leaves its temporary file; the next save on this
// machine removes it once its process is gone, and leaves those of live
// processes and of other machines alone.
TEST_F(DosTree, TemporaryFilesOfDeadProcessesGo) {
  const std::string mine = process_temp_name(files, "INFO$$$$.1");
  const std::string host_part = mine.substr(0, mine.rfind('.') + 1);  // "INFO$$$$.1.<host>."
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const std::string killed = host_part + std::to_string(dead);
  const std::string killed_second_name = host_part + std::to_string(dead) + "-1";
  const std::string live = host_part + std::to_string(getppid());
  const std::string elsewhere = "INFO$$$$.1.another-machine." + std::to_string(dead);
  for (const std::string& name : {killed, killed_second_name, live, elsewhere}) {
    write("Lord/" + name, "left");
  }
  write("Lord/INFO.1", "old\r\n");
  replace_file(files, paths.resolve("C:\\LORD\\INFO.1"), "INFO$$$$.1", "new\r\n");
  EXPECT_FALSE(exists("Lord/" + killed));
  EXPECT_FALSE(exists("Lord/" + killed_second_name));
  EXPECT_TRUE(exists("Lord/" + live));
  EXPECT_TRUE(exists("Lord/" + elsewhere));
  EXPECT_EQ(read("Lord/INFO.1"), "new\r\n");
}

// Listing a large directory costs more than a save: a run looks for
// leftovers once. What is left while it runs waits for the next run.
TEST_F(DosTree, LeftoversAreLookedForOnceARun) {
  files.alive = [](pid_t) { return false; };
  const std::string mine = process_temp_name(files, "INFO$$$$.1");
  const std::string dead = mine.substr(0, mine.rfind('.') + 1) + "4242";
  const std::string target = paths.resolve("C:\\LORD\\INFO.1");
  write("Lord/INFO.1", "old\r\n");
  write("Lord/" + dead, "left");
  replace_file(files, target, "INFO$$$$.1", "new\r\n");
  EXPECT_FALSE(exists("Lord/" + dead));

  write("Lord/" + dead, "left");
  const int lists = files.lists;
  replace_file(files, target, "INFO$$$$.1", "newer\r\n");
  EXPECT_EQ(files.lists, lists);
  EXPECT_TRUE(exists("Lord/" + dead));

  testing_support::FaultFs next_run;
  next_run.alive = files.alive;
  replace_file(next_run, target, "INFO$$$$.1", "newest\r\n");
  EXPECT_FALSE(exists("Lord/" + dead));
  EXPECT_EQ(read("Lord/INFO.1"), "newest\r\n");
}

}  // namespace
}  // namespace igm
