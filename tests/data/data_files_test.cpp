// The files that ship with the game are read by fixed line numbers and shown on an 80-column
// screen, so a stray line, a bare LF or a wide line breaks a visit rather than a build.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kData = std::filesystem::path(VMOTH_SOURCE_DIR) / "data";

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits on CR LF; fails the test on any CR or LF that is not part of a pair, and on a last line
// without its line end.
std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  const std::string bytes = ReadBytes(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << path << ": last line has no CR LF";
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].find_first_of("\r\n"), std::string::npos)
        << path << " line " << i + 1 << ": bare CR or LF";
  }
  return lines;
}

// True when every ESC in the line starts a select-graphic-rendition sequence.
bool OnlyColourSequences(const std::string& line) {
  for (std::size_t at = line.find('\x1b'); at != std::string::npos; at = line.find('\x1b', at)) {
    if (at + 1 >= line.size() || line[at + 1] != '[') return false;
    at += 2;
    while (at < line.size() &&
           (std::isdigit(static_cast<unsigned char>(line[at])) != 0 || line[at] == ';')) {
      ++at;
    }
    if (at >= line.size() || line[at] != 'm') return false;
  }
  return true;
}

// Columns a line takes on screen: colour sequences and backtick codes take none.
std::size_t VisibleWidth(const std::string& line) {
  static const std::regex kCodes("\x1b\\[[0-9;]*m|`.");
  return std::regex_replace(line, kCodes, "").size();
}

struct LineCount {
  const char* file;
  std::size_t lines;
};

TEST(DataFiles, LineCountsAndLineEnds) {
  const LineCount cases[] = {
      {"game/VMOTHB.DAT", 18},    {"game/VMOTHF.DAT", 30},    {"game/vmothw.dat", 20},
      {"sample/ZOZORI.DAT", 6},   {"sample/LORD/INFO.1", 14}, {"sample/LORD/INFO.2", 14},
      {"sample/LORD/INFO.3", 14},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadLines(kData / c.file).size(), c.lines) << c.file;
  }
}

TEST(DataFiles, BathroomWallHoldsNineEntries) {
  const auto lines = ReadLines(kData / "game/VMOTHB.DAT");
  ASSERT_EQ(lines.size(), 18u);
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    const std::string& author = lines[i];
    const std::string& text = lines[i + 1];
    EXPECT_EQ(author.rfind("  `%", 0), 0u) << "line " << i + 1;
    EXPECT_GT(author.size(), 5u) << "line " << i + 1;
    EXPECT_EQ(author.back(), ':') << "line " << i + 1;
    EXPECT_EQ(text.rfind("  `2", 0), 0u) << "line " << i + 2;
    EXPECT_LE(text.size() - 4, 70u) << "line " << i + 2;
  }
}

TEST(DataFiles, BrawlNamesAndItemsPrintCleanly) {
  for (const auto& name : ReadLines(kData / "game/VMOTHF.DAT")) {
    EXPECT_GE(name.size(), 4u) << name;
    EXPECT_LE(name.size(), 25u) << name;
    EXPECT_NE(name.back(), ' ') << name;
  }
  for (const auto& item : ReadLines(kData / "game/vmothw.dat")) {
    ASSERT_FALSE(item.empty());
    EXPECT_NE(item.back(), ' ') << item;
    // These four come from the pick itself and have their own outcomes.
    for (const char* fixed : {"NO", "blade of grass", "penny", "porno"}) {
      EXPECT_NE(item, fixed);
    }
  }
}

struct Screen {
  const char* name;
  std::size_t max_lines;
  bool has_clr;
};

TEST(DataFiles, DisplayFilesFitTheirPlaceOnScreen) {
  const Screen screens[] = {
      {"MAINSCR", 20, true}, {"CABIN", 14, true}, {"DRAG", 12, true},
      {"THEIF", 12, true},   {"BOOK", 12, true},
  };
  for (const auto& s : screens) {
    std::vector<std::string> forms = {std::string(s.name) + ".BBS"};
    if (s.has_clr) forms.push_back(std::string(s.name) + ".CLR");
    for (const auto& form : forms) {
      const auto lines = ReadLines(kData / "game" / form);
      EXPECT_FALSE(lines.empty()) << form;
      EXPECT_LE(lines.size(), s.max_lines) << form;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(VisibleWidth(lines[i]), 79u) << form << " line " << i + 1;
        // Anything but a colour sequence could move the cursor or clear what the game drew.
        EXPECT_TRUE(OnlyColourSequences(lines[i])) << form << " line " << i + 1;
        // UTF-8 lead bytes of box drawing and block elements: art saved in the wrong encoding.
        EXPECT_EQ(lines[i].find("\xE2\x94"), std::string::npos) << form << " line " << i + 1;
        EXPECT_EQ(lines[i].find("\xE2\x95"), std::string::npos) << form << " line " << i + 1;
        EXPECT_EQ(lines[i].find("\xE2\x96"), std::string::npos) << form << " line " << i + 1;
      }
    }
  }
}

TEST(DataFiles, SampleNodesRunLocallyWithTheirPortFiles) {
  for (const char* node : {"1", "2", "3"}) {
    const auto info = ReadLines(kData / "sample/LORD" / (std::string("INFO.") + node));
    ASSERT_EQ(info.size(), 14u) << node;
    EXPECT_EQ(info[8], "0") << "node " << node << " must not open a serial port";
    const auto ports = ReadLines(kData / "sample/LORD" / (std::string("NODE") + node + ".DAT"));
    bool has_port = false;
    for (const auto& line : ports) {
      has_port = has_port || (line.rfind("PORT", 0) == 0 &&
                              std::isdigit(static_cast<unsigned char>(line.back())) != 0);
    }
    EXPECT_TRUE(has_port) << "NODE" << node << ".DAT";
  }
}

}  // namespace
