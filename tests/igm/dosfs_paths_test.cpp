// DOS-style names on a Linux directory tree: drives, case, the look-ups
// a run saves.
#include "igm/dosfs_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/dos_tree.h"

namespace igm {
namespace {

namespace fs = std::filesystem;
using testing_support::DosTree;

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

}  // namespace
}  // namespace igm
