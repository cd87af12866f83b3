// Whole-file replacement by rename, through symlinks, owner and mode
// kept; appends in one write.
#include "igm/dosfs_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/dos_tree.h"

namespace igm {
namespace {

namespace fs = std::filesystem;
using testing_support::DosTree;

TEST_F(DosTree, ReplaceRenamesTheNewFileOverTheOld) {
  write("Lord/INFO.1", "old\r\n");
  const std::string target = paths.resolve("C:\\LORD\\INFO.1");
  const std::string temp = paths.resolve("C:\\LORD\\INFO$$$$.1");
  replace_file(files, target, temp, "new\r\n");
  EXPECT_EQ(read("Lord/INFO.1"), "new\r\n");
  EXPECT_FALSE(exists("Lord/INFO$$$$.1"));
  // Written, forced to disk, then renamed: never a moment without the file.
  std::vector<std::string> seen;
  for (const std::string& c : files.calls) {
    if (c.ends_with("INFO.1") || c.ends_with(process_temp_name(files, "INFO$$$$.1")))
      seen.push_back(c.substr(0, c.find(' ')));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"open", "fchown", "fchmod", "write", "fsync", "close",
                                            "rename"}));
}

TEST_F(DosTree, FailedReplaceLeavesTheOldFileWholeAndNoTemporary) {
  const std::pair<const char*, int> faults[] = {
      {"open", EACCES}, {"write", ENOSPC}, {"fsync", EIO}, {"rename", EACCES}, {"rename", EXDEV}};
  for (const auto& [call, error] : faults) {
    SCOPED_TRACE(call);
    write("Lord/INFO.1", "old\r\n");
    files.rule = [c = std::string(call), e = error](const std::string& name, const std::string&) {
      return name == c ? -e : 0;
    };
    const int number = error_of([&] {
      replace_file(files, paths.resolve("C:\\LORD\\INFO.1"), paths.resolve("C:\\LORD\\INFO$$$$.1"),
                   "new\r\n");
    });
    files.rule = nullptr;
    EXPECT_EQ(number, dos_error(Status::system(error)));
    EXPECT_EQ(read("Lord/INFO.1"), "old\r\n");
    EXPECT_FALSE(exists("Lord/INFO$$$$.1"));
  }
}

// A file rewritten as it is read: each piece goes to the disk as it is
// made, and a producer that fails partway (the old file could not be read
// to its end) leaves the old file whole and no temporary behind.
TEST_F(DosTree, AReplaceFromAProducerWritesAsItGoesAndIsAllOrNothing) {
  write("Lord/INFO.1", "old\r\n");
  const std::string target = paths.resolve("C:\\LORD\\INFO.1");
  files.calls.clear();
  replace_file(files, target, "INFO$$$$.1", [&](ReplaceWriter& out) {
    for (const char* piece : {"one\r\n", "two\r\n", "three\r\n"}) out.write(piece);
  });
  EXPECT_EQ(read("Lord/INFO.1"), "one\r\ntwo\r\nthree\r\n");
  int writes = 0;
  for (const std::string& c : files.calls) writes += c.starts_with("write ");
  EXPECT_EQ(writes, 3);

  const int number = error_of([&] {
    replace_file(files, target, "INFO$$$$.1", [&](ReplaceWriter& out) {
      out.write("half of it\r\n");
      throw RuntimeError(kInputPastEnd, target);
    });
  });
  EXPECT_EQ(number, kInputPastEnd);
  EXPECT_EQ(read("Lord/INFO.1"), "one\r\ntwo\r\nthree\r\n");
  for (const auto& e : fs::directory_iterator(root + "/Lord")) {
    EXPECT_EQ(e.path().filename().string().find("INFO$$$$"), std::string::npos) << e.path();
  }
}

// A symlinked file stays a symlink: its target is replaced, through a
// temporary file in the target's own directory (a rename cannot cross
// file systems).
TEST_F(DosTree, ReplaceWritesThroughSymlinksInTheTargetsDirectory) {
  fs::create_directories(root + "/Shared/deeper");
  struct Case {
    const char* name;
    std::string link;    // what Lord/INFO.1 points to
    std::string second;  // a second link in the chain, when not empty
    std::string target;  // the file that is replaced, relative to the root
  };
  const Case cases[] = {
      {"relative", "../Shared/info.real", "", "Shared/info.real"},
      {"absolute", root + "/Shared/info.real", "", "Shared/info.real"},
      {"chain", "../Shared/hop", "deeper/info.real", "Shared/deeper/info.real"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(c.target, "old\r\n");
    fs::create_symlink(c.link, root + "/Lord/INFO.1");
    if (!c.second.empty()) fs::create_symlink(c.second, root + "/Shared/hop");
    files.calls.clear();
    replace_file(files, paths.resolve("C:\\LORD\\INFO.1"), paths.resolve("C:\\LORD\\INFO$$$$.1"),
                 "new\r\n");
    EXPECT_TRUE(fs::is_symlink(root + "/Lord/INFO.1"));
    EXPECT_EQ(fs::read_symlink(root + "/Lord/INFO.1"), c.link);
    EXPECT_EQ(read(c.target), "new\r\n");
    EXPECT_EQ(read("Lord/INFO.1"), "new\r\n");
    // Made and renamed in the target's directory.
    std::vector<std::string> dirs;
    for (const std::string& call : files.calls) {
      if ((call.starts_with("open ") && call.find("INFO$$$$") != std::string::npos) ||
          call.starts_with("rename ")) {
        dirs.push_back(
            fs::weakly_canonical(fs::path(call.substr(call.find(' ') + 1))).parent_path().string());
      }
    }
    const std::string target_dir = fs::path(root + "/" + c.target).parent_path().string();
    EXPECT_EQ(dirs, std::vector<std::string>({target_dir, target_dir}))
        << testing::PrintToString(files.calls);
    // No temporary file left anywhere.
    for (const std::string& dir : {root + "/Lord", root + "/Shared", root + "/Shared/deeper"}) {
      for (const auto& e : fs::directory_iterator(dir)) {
        EXPECT_EQ(e.path().filename().string().find("INFO$$$$"), std::string::npos) << e.path();
      }
    }
    fs::remove(root + "/Lord/INFO.1");
    fs::remove(root + "/Shared/hop");
  }
}

TEST_F(DosTree, ReplaceKeepsTheOldFilesModeOwnerAndGroup) {
  write("Lord/INFO.1", "old\r\n");
  const std::string target = root + "/Lord/INFO.1";
  ASSERT_EQ(::chmod(target.c_str(), 0660), 0);  // not what the umask gives
  // Another owner can be given only by root; the group by its members.
  if (geteuid() == 0) {
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
  }
  struct stat before {};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);
  replace_file(files, paths.resolve("C:\\LORD\\INFO.1"), paths.resolve("C:\\LORD\\INFO$$$$.1"),
               "new\r\n");
  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file
  EXPECT_EQ(after.st_mode & 07777, 0660u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(read("Lord/INFO.1"), "new\r\n");
}

TEST_F(DosTree, AppendIsOneWriteAndCreatesTheFile) {
  const std::string log = paths.resolve("C:\\LORD\\ZOZORI.ERR");
  append_whole(files, log, "line one\r\n");
  append_whole(files, log, "line two\r\n");
  EXPECT_EQ(read("Lord/ZOZORI.ERR"), "line one\r\nline two\r\n");
  int writes = 0;
  for (const std::string& c : files.calls) writes += c.starts_with("write ");
  EXPECT_EQ(writes, 2);
  files.rule = [](const std::string& call, const std::string&) {
    return call == "write" ? -ENOSPC : 0;
  };
  EXPECT_EQ(error_of([&] { append_whole(files, log, "x"); }), kPathFileAccessError);
}

}  // namespace
}  // namespace igm
