// DOS-style names on a Linux directory tree, DOS error numbers, text and
// random files, whole-file replacement, appends and locks between nodes.
#include "igm/dosfs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "igm/errors.h"
#include "tests/support/fakes.h"

namespace igm {
namespace {

namespace fs = std::filesystem;

class DosTree : public ::testing::Test {
 protected:
  DosTree() : paths(files, env) {
    char templ[] = "/tmp/vmoth-dosfs-XXXXXX";
    root = mkdtemp(templ);
    env.set("ZOZORI_DRIVE_C", root);
    fs::create_directories(root + "/Lord");
    write("Lord/player.dat", "players");
    fs::create_directories(root + "/Lord/SubDir");
  }
  ~DosTree() override { fs::remove_all(root); }

  void write(const std::string& rel, const std::string& text) const {
    std::ofstream(root + "/" + rel, std::ios::binary) << text;
  }
  std::string read(const std::string& rel) const {
    std::ifstream in(root + "/" + rel, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& rel) const { return fs::exists(root + "/" + rel); }

  // The DOS number of what `f` throws, 0 when it throws nothing.
  template <class F>
  static int error_of(F&& f) {
    try {
      f();
    } catch (const RuntimeError& e) {
      return e.number();
    }
    return 0;
  }

  std::string root;
  Environment env;
  testing_support::FaultFs files;
  DosPaths paths;
};

TEST(DosErrors, ErrnoToDosNumber) {
  const std::pair<int, int> cases[] = {
      {ENOENT, 53}, {ENOTDIR, 53}, {EACCES, 70}, {EPERM, 70}, {EBUSY, 70},  {ETXTBSY, 70},
      {EAGAIN, 70}, {ENOSPC, 75},  {EROFS, 75},  {EIO, 75},   {EISDIR, 75}, {EEXIST, 75},
  };
  for (const auto& [e, dos] : cases) EXPECT_EQ(dos_error_from_errno(-e), dos) << e;
}

TEST_F(DosTree, NamesResolveWithoutRegardToCase) {
  const std::pair<const char*, std::string> cases[] = {
      {"C:\\LORD\\PLAYER.DAT", "/Lord/player.dat"},
      {"c:\\lord\\player.dat", "/Lord/player.dat"},
      {"C:/LORD/Player.Dat", "/Lord/player.dat"},
      {"C:\\LORD\\\\SUBDIR\\", "/Lord/SubDir"},
      {"C:\\LORD\\.\\PLAYER.DAT", "/Lord/player.dat"},
      // A file being created takes the existing spelling of its directory
      // and its own as given.
      {"C:\\LORD\\ZOZORI.ERR", "/Lord/ZOZORI.ERR"},
      {"C:\\LORD\\NEW\\Sub\\x.txt", "/Lord/NEW/Sub/x.txt"},
      {"C:", ""},
      {"C:\\", ""},
  };
  for (const auto& [dos, host] : cases) EXPECT_EQ(paths.resolve(dos), root + host) << dos;
  // Host paths are used as they are, and matched the same way.
  EXPECT_EQ(paths.resolve(root + "/LORD/PLAYER.DAT"), root + "/Lord/player.dat");
}

TEST_F(DosTree, ExactNameWinsOverOtherSpellings) {
  write("Lord/PLAYER.DAT", "upper");
  EXPECT_EQ(paths.resolve("C:\\Lord\\PLAYER.DAT"), root + "/Lord/PLAYER.DAT");
  EXPECT_EQ(paths.resolve("C:\\Lord\\player.dat"), root + "/Lord/player.dat");
}

TEST_F(DosTree, EachDirectoryIsLookedUpOnceARun) {
  write("Lord/INFO.1", "node");
  write("Lord/NODE1.DAT", "port");
  // "Lord" is in neither capitals nor lower case: its directory is listed.
  EXPECT_EQ(paths.resolve("C:\\LORD\\PLAYER.DAT"), root + "/Lord/player.dat");
  EXPECT_EQ(files.lists, 1);
  const int stats = files.stats;
  EXPECT_EQ(paths.resolve("C:\\LORD\\INFO.1"), root + "/Lord/INFO.1");
  EXPECT_EQ(paths.resolve("c:/lord/node1.dat"), root + "/Lord/NODE1.DAT");
  EXPECT_EQ(paths.resolve("C:\\LORD\\SUBDIR\\X.TXT"), root + "/Lord/SubDir/X.TXT");
  EXPECT_EQ(files.lists, 3) << "SubDir once, and the missing X.TXT";
  EXPECT_EQ(paths.resolve("C:\\LORD\\SUBDIR\\Y.TXT"), root + "/Lord/SubDir/Y.TXT");
  EXPECT_EQ(files.lists, 4) << "only the missing name";
  // INFO.1 in one stat, node1.dat in two (then its capitals); SUBDIR in
  // two (its lower case too) and one for what its listing found; X.TXT and
  // Y.TXT in two each before their listing.
  EXPECT_EQ(files.stats - stats, 1 + 2 + 3 + 2 + 2);
}

TEST_F(DosTree, FilesAreLookedForAfreshEachTime) {
  EXPECT_EQ(paths.resolve("C:\\LORD\\NEW.TXT"), root + "/Lord/NEW.TXT");
  write("Lord/new.txt", "made by another node");
  EXPECT_EQ(paths.resolve("C:\\LORD\\NEW.TXT"), root + "/Lord/new.txt");
  fs::remove(root + "/Lord/new.txt");
  write("Lord/New.Txt", "and again");
  EXPECT_EQ(paths.resolve("C:\\LORD\\NEW.TXT"), root + "/Lord/New.Txt");
}

TEST_F(DosTree, AFileTestedForOpensWithoutASecondLook) {
  ASSERT_TRUE(paths.file_exists("C:\\LORD\\PLAYER.DAT"));
  const int stats = files.stats;
  EXPECT_EQ(paths.resolve("C:\\LORD\\PLAYER.DAT"), root + "/Lord/player.dat");
  EXPECT_EQ(files.stats, stats);
  // Only the very next look is spared: later ones see the file as it is.
  fs::rename(root + "/Lord/player.dat", root + "/Lord/PLAYER.DAT");
  EXPECT_EQ(paths.resolve("C:\\LORD\\PLAYER.DAT"), root + "/Lord/PLAYER.DAT");
  ASSERT_TRUE(paths.file_exists("C:\\LORD\\PLAYER.DAT"));
  EXPECT_EQ(paths.resolve("C:\\LORD\\INFO.1"), root + "/Lord/INFO.1");
  fs::rename(root + "/Lord/PLAYER.DAT", root + "/Lord/Player.Dat");
  EXPECT_EQ(paths.resolve("C:\\LORD\\PLAYER.DAT"), root + "/Lord/Player.Dat");
}

TEST_F(DosTree, RelativeNamesResolveInTheCurrentDirectory) {
  const std::string saved = fs::current_path();
  fs::current_path(root + "/Lord");
  EXPECT_EQ(paths.resolve("PLAYER.DAT"), "player.dat");
  EXPECT_EQ(paths.resolve("subdir\\NEW.TXT"), "SubDir/NEW.TXT");
  EXPECT_TRUE(paths.file_exists("Player.Dat"));
  fs::current_path(saved);
}

TEST_F(DosTree, UnmappedDriveIsAPathThatDoesNotExist) {
  EXPECT_FALSE(paths.file_exists("D:\\LORD\\PLAYER.DAT"));
  EXPECT_EQ(error_of([&] { DosFile::open(files, paths.resolve("D:\\X.TXT"), OpenMode::kOutput); }),
            kFileNotFound);
  EXPECT_EQ(paths.missing_drive_setting("d:\\LORD\\PLAYER.DAT"), "ZOZORI_DRIVE_D");
  env.set("ZOZORI_DRIVE_D", "");
  EXPECT_FALSE(paths.file_exists("D:\\LORD\\PLAYER.DAT"));
  EXPECT_EQ(paths.missing_drive_setting("D:\\"), "ZOZORI_DRIVE_D");
  // Mapped drives and paths without a drive lack nothing.
  for (const char* path : {"C:\\LORD\\PLAYER.DAT", "c:", "/srv/bbs/LORD", "LORD\\X", ""}) {
    EXPECT_EQ(paths.missing_drive_setting(path), "") << path;
  }
}

TEST_F(DosTree, FileExistsMatchesRegularFilesOnly) {
  EXPECT_TRUE(paths.file_exists("C:\\LORD\\PLAYER.DAT"));
  EXPECT_FALSE(paths.file_exists("C:\\LORD\\SUBDIR"));
  EXPECT_FALSE(paths.file_exists("C:\\LORD"));
  EXPECT_FALSE(paths.file_exists("C:\\LORD\\INFO.1"));
  EXPECT_FALSE(paths.file_exists("C:\\NOWHERE\\PLAYER.DAT"));
  fs::create_symlink(root + "/Lord/player.dat", root + "/Lord/link.dat");
  EXPECT_TRUE(paths.file_exists("C:\\LORD\\LINK.DAT"));
}

TEST_F(DosTree, TextLinesEndAtCrLfCrOrLfAndAtCtrlZ) {
  write("Lord/t.txt",
        "one\r\ntwo\nthree\rfour\r\n\r\nlast\x1a"
        "after");
  DosFile f = DosFile::open(files, paths.resolve("C:\\LORD\\T.TXT"), OpenMode::kInput);
  for (const char* want : {"one", "two", "three", "four", "", "last"}) {
    ASSERT_FALSE(f.at_end()) << want;
    EXPECT_EQ(f.read_line(), want);
  }
  EXPECT_TRUE(f.at_end());
  EXPECT_EQ(error_of([&] { f.read_line(); }), kInputPastEnd);
}

TEST_F(DosTree, LineEndSplitAcrossReadsIsOneLineEnd) {
  // The line end straddles the kit's 64 KiB read, or a CR ends that read.
  const std::string first(65535, 'a');
  struct Case {
    const char* name;
    std::string contents;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF across the read", first + "\r\nsecond\r\n", {first, "second"}},
      {"a CR alone at the read's end", first + "\rsecond", {first, "second"}},
      {"a CR alone at the file's end", first + "\r", {first}},
      {"no line end at all", first + "b", {first + "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("Lord/big.txt", c.contents);
    DosFile f = DosFile::open(files, paths.resolve("C:\\LORD\\BIG.TXT"), OpenMode::kInput);
    for (const std::string& want : c.lines) EXPECT_EQ(f.read_line(), want);
    EXPECT_TRUE(f.at_end());
  }
}

TEST_F(DosTree, EmptyFileHasNoLine) {
  write("Lord/empty.txt", "");
  DosFile f = DosFile::open(files, paths.resolve("C:\\LORD\\EMPTY.TXT"), OpenMode::kInput);
  EXPECT_TRUE(f.at_end());
  EXPECT_EQ(error_of([&] { f.read_line(); }), kInputPastEnd);
}

TEST_F(DosTree, OpenModes) {
  const std::string t = paths.resolve("C:\\LORD\\OUT.TXT");
  {
    DosFile f = DosFile::open(files, t, OpenMode::kOutput);
    f.write_line("first");
    f.close();
  }
  EXPECT_EQ(read("Lord/OUT.TXT"), "first\r\n");
  {
    DosFile f = DosFile::open(files, t, OpenMode::kAppend);
    f.write_line("second");
    f.close();
  }
  EXPECT_EQ(read("Lord/OUT.TXT"), "first\r\nsecond\r\n");
  {
    DosFile f = DosFile::open(files, t, OpenMode::kOutput);  // empties it
    f.close();
  }
  EXPECT_EQ(read("Lord/OUT.TXT"), "");

  // Random access: created when missing, records anywhere.
  DosFile r = DosFile::open(files, paths.resolve("C:\\LORD\\REC.DAT"), OpenMode::kRandom);
  r.write_at(4, "wxyz", 4);
  EXPECT_EQ(r.size(), 8);
  char buf[8] = {};
  EXPECT_EQ(r.read_at(2, buf, 8), 6u);
  EXPECT_EQ(std::string(buf + 2, 4), "wxyz");
  r.close();

  EXPECT_EQ(
      error_of([&] { DosFile::open(files, paths.resolve("C:\\LORD\\NO.TXT"), OpenMode::kInput); }),
      kFileNotFound);
  // Random access to a file that must be there: never made anew.
  EXPECT_EQ(error_of([&] {
              DosFile::open(files, paths.resolve("C:\\LORD\\GONE.DAT"), OpenMode::kExistingRandom);
            }),
            kFileNotFound);
  EXPECT_FALSE(exists("Lord/GONE.DAT"));
  EXPECT_EQ(
      error_of([&] { DosFile::open(files, paths.resolve("C:\\LORD\\SUBDIR"), OpenMode::kInput); }),
      kPathFileAccessError);
  EXPECT_EQ(error_of([&] {
              DosFile::open(files, paths.resolve("C:\\LORD\\PLAYER.DAT\\X"), OpenMode::kOutput);
            }),
            kFileNotFound);
}

TEST_F(DosTree, FailedWriteIsReportedByClose) {
  files.rule = [](const std::string& call, const std::string&) {
    return call == "write" ? -ENOSPC : 0;
  };
  DosFile f = DosFile::open(files, paths.resolve("C:\\LORD\\OUT.TXT"), OpenMode::kOutput);
  f.write_line("lost");
  EXPECT_EQ(error_of([&] { f.close(); }), kPathFileAccessError);
  EXPECT_FALSE(f.is_open());
}

// -- Replacing a whole file --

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
    if (c.ends_with("INFO.1") || c.ends_with(process_temp_name("INFO$$$$.1")))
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
    EXPECT_EQ(number, dos_error_from_errno(-error));
    EXPECT_EQ(read("Lord/INFO.1"), "old\r\n");
    EXPECT_FALSE(exists("Lord/INFO$$$$.1"));
  }
}

// Anyone who can write to LORD's or the game's directory can plant a
// symlink where the temporary file goes. It must not redirect the write.
TEST_F(DosTree, PlantedSymlinkAtTheTemporaryNameRedirectsNothing) {
  // The temporary name without a process in it, and this process's own,
  // as a later process with the same number would find it.
  const std::string planted[] = {"INFO$$$$.1", process_temp_name("INFO$$$$.1")};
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
  const std::string leftover = root + "/Lord/" + process_temp_name("INFO$$$$.1");
  const std::string target = paths.resolve("C:\\LORD\\INFO.1");
  write("Lord/INFO.1", "old\r\n");
  write("Lord/" + process_temp_name("INFO$$$$.1"), "half a file");
  replace_file(files, target, "INFO$$$$.1", "new\r\n");
  EXPECT_EQ(read("Lord/INFO.1"), "new\r\n");
  EXPECT_FALSE(fs::exists(leftover));

  if (geteuid() != 0) GTEST_SKIP() << "another user's file needs root to make";
  write("Lord/" + process_temp_name("INFO$$$$.1"), "someone else's");
  ASSERT_EQ(::chown(leftover.c_str(), 65534, 65534), 0);
  replace_file(files, target, "INFO$$$$.1", "newer\r\n");
  EXPECT_EQ(read("Lord/INFO.1"), "newer\r\n");
  EXPECT_EQ(read("Lord/" + process_temp_name("INFO$$$$.1")), "someone else's");
}

// A save killed midway leaves its temporary file; the next save on this
// machine removes it once its process is gone, and leaves those of live
// processes and of other machines alone.
TEST_F(DosTree, TemporaryFilesOfDeadProcessesGo) {
  const std::string mine = process_temp_name("INFO$$$$.1");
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

// -- Locks between nodes --

// Whether another node could take the lock on `host_path` right now.
bool lock_is_free(const std::string& host_path) {
  const int fd = ::open(host_path.c_str(), O_RDWR);
  if (fd < 0) return true;
  const int r = posix_file_system().lock(fd, true);
  ::close(fd);
  return r == 0;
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

}  // namespace
}  // namespace igm
