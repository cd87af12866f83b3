// DOS-style names on a Linux directory tree, DOS error numbers, text and
// random files, whole-file replacement, appends and locks between nodes.
#include "igm/dosfs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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
  // The CR LF straddles the kit's 64 KiB read.
  const std::string first(65535, 'a');
  write("Lord/big.txt", first + "\r\nsecond\r\n");
  DosFile f = DosFile::open(files, paths.resolve("C:\\LORD\\BIG.TXT"), OpenMode::kInput);
  EXPECT_EQ(f.read_line(), first);
  EXPECT_EQ(f.read_line(), "second");
  EXPECT_TRUE(f.at_end());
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
    if (c.ends_with("INFO.1") || c.ends_with("INFO$$$$.1"))
      seen.push_back(c.substr(0, c.find(' ')));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"open", "write", "fsync", "close", "rename"}));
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
  const int r = posix_file_system().lock(fd, true, false);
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
