// Text and random files: line ends, open modes, failures as DOS errors.
#include "igm/dosfs_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/dos_tree.h"

namespace igm {
namespace {

using testing_support::DosTree;

// Each line is tested with at_end before it is read, because a read past the end throws. The blank
// line comes from the second of two CR LF pairs in a row, and "last" has no line end of its own:
// Ctrl-Z closes it, and "after" is never seen.
TEST_F(DosTree, TextLinesEndAtCrLfCrOrLfAndAtCtrlZ) {
  // The literal is split after \x1a because a hex escape takes in every hex digit that follows,
  // and "after" begins with two.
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
    // The bound of 65536 leaves room for the longest line here, the letters plus "b"; a smaller
    // one would cut it short.
    for (const std::string& want : c.lines) EXPECT_EQ(f.read_line(first.size() + 1), want);
    EXPECT_TRUE(f.at_end());
  }
}

// A line gives no more than its bound, whatever the file holds, and no
// NUL; the next line begins where the file's does.
TEST_F(DosTree, ALineStopsAtItsBoundAndHasNoNul) {
  // At 196615 bytes the line outlasts three 64 KiB reads, so the part beyond the bound has to be
  // skipped across several of them.
  const std::string huge(3 * 65536 + 7, 'x');
  struct Case {
    const char* name;
    std::string contents;
    std::vector<std::string> lines;
  };
  // The explicit length 8 keeps the bytes after the first NUL, where a plain literal would end. In
  // the last case 20 NULs pass uncounted, ten digits fill the bound and "AB" is dropped.
  const Case cases[] = {
      {"a line past the bound", huge + "\r\nnext\r\n", {huge.substr(0, 10), "next"}},
      {"a line past the bound at the end", "one\r\n" + huge, {"one", huge.substr(0, 10)}},
      {"NULs within a line", std::string("a\0b\0\0c\r\n", 8), {"abc"}},
      {"nothing but NULs", std::string(200000, '\0') + "\nend", {"", "end"}},
      {"NULs not counted against the bound",
       std::string(20, '\0') + "0123456789AB",
       {"0123456789"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("Lord/odd.txt", c.contents);
    DosFile f = DosFile::open(files, paths.resolve("C:\\LORD\\ODD.TXT"), OpenMode::kInput);
    for (const std::string& want : c.lines) EXPECT_EQ(f.read_line(10), want);
    EXPECT_TRUE(f.at_end());
  }
}

TEST_F(DosTree, EmptyFileHasNoLine) {
  write("Lord/empty.txt", "");
  DosFile f = DosFile::open(files, paths.resolve("C:\\LORD\\EMPTY.TXT"), OpenMode::kInput);
  EXPECT_TRUE(f.at_end());
  // An error, not an empty string, tells the end of the file from a blank line.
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
  // Four bytes at offset 4 make the size 8 and leave a gap at 0 to 3.
  r.write_at(4, "wxyz", 4);
  EXPECT_EQ(r.size(), 8);
  char buf[8] = {};
  // Only bytes 2 to 7 exist, so eight asked for gives six, without an error. The first two come
  // from the gap, hence buf + 2 below.
  EXPECT_EQ(r.read_at(2, buf, 8), 6u);
  EXPECT_EQ(std::string(buf + 2, 4), "wxyz");
  r.close();

  struct Refused {
    const char* name;
    const char* dos_path;
    OpenMode mode;
    int number;
  };
  const Refused refused[] = {
      {"missing file to read", "C:\\LORD\\NO.TXT", OpenMode::kInput, kFileNotFound},
      // Random access to a file that must be there: never made anew.
      {"missing record file", "C:\\LORD\\GONE.DAT", OpenMode::kExistingRandom, kFileNotFound},
      {"a directory", "C:\\LORD\\SUBDIR", OpenMode::kInput, kPathFileAccessError},
      {"below a file", "C:\\LORD\\PLAYER.DAT\\X", OpenMode::kOutput, kFileNotFound},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of([&] { DosFile::open(files, paths.resolve(c.dos_path), c.mode); }), c.number);
  }
  // The error number alone would not show that no empty file was left behind.
  EXPECT_FALSE(exists("Lord/GONE.DAT"));
}

TEST_F(DosTree, FailedWriteIsReportedByClose) {
  files.rule = [](const std::string& call, const std::string&) {
    return call == "write" ? -ENOSPC : 0;
  };
  DosFile f = DosFile::open(files, paths.resolve("C:\\LORD\\OUT.TXT"), OpenMode::kOutput);
  // This stands outside error_of, so a throw here would fail the test: the error must wait for
  // close.
  f.write_line("lost");
  EXPECT_EQ(error_of([&] { f.close(); }), kPathFileAccessError);
  // A close that fails still gives up the file.
  EXPECT_FALSE(f.is_open());
}

}  // namespace
}  // namespace igm
