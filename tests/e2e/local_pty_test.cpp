// A local visit of the real binary in a pseudo-terminal, as a sysop runs
// it: what it draws is read back through a small terminal of our own, the
// sysop's keys go in as a terminal sends them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <regex>

#include "tests/e2e/e2e_util.h"

namespace {

// Just enough of a terminal for what the console sends: cursor moves,
// erase, colours (SGR 30-37, 90-97, 40-47), modes (ignored) and UTF-8
// text, with wrapping off.
class TerminalModel {
 public:
  struct Cell {
    std::string glyph = " ";
    int fg = 37, bg = 40;
  };

  void feed(std::string_view bytes) {
    for (char ch : bytes) step(static_cast<unsigned char>(ch));
  }

  // Row `r` (1-25) as UTF-8 text.
  std::string row(int r) const {
    std::string out;
    for (const Cell& c : cells_[static_cast<std::size_t>(r - 1)]) out += c.glyph;
    return out;
  }
  const Cell& cell(int r, int c) const {
    return cells_[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
  }

  // Finds `text` in rows 1 to 24 (the window the game draws in).
  bool window_shows(const std::string& text) const {
    for (int r = 1; r <= 24; ++r) {
      if (row(r).find(text) != std::string::npos) return true;
    }
    return false;
  }

  // The number after "TimeLeft:" on the status line, or -1.
  int time_left() const {
    std::smatch m;
    const std::string status = row(25);
    if (!std::regex_search(status, m, std::regex("TimeLeft: (\\d+)"))) return -1;
    return std::stoi(m[1]);
  }

 private:
  void step(unsigned char ch) {
    if (state_ == kEscape) {
      state_ = ch == '[' ? kCsi : kText;
      params_.clear();
      return;
    }
    if (state_ == kCsi) {
      if (ch < 0x40) {
        params_ += static_cast<char>(ch);
        return;
      }
      state_ = kText;
      csi(static_cast<char>(ch));
      return;
    }
    if (ch == 0x1B) {
      state_ = kEscape;
    } else if (ch >= 0x80 && ch < 0xC0) {
      glyph_ += static_cast<char>(ch);  // continuation byte
      if (--pending_ == 0) put();
    } else if (ch >= 0xC0) {
      glyph_ = std::string(1, static_cast<char>(ch));
      pending_ = ch >= 0xF0 ? 3 : ch >= 0xE0 ? 2 : 1;
    } else if (ch >= 0x20) {
      glyph_ = std::string(1, static_cast<char>(ch));
      pending_ = 0;
      put();
    }
  }

  void put() {
    if (row_ >= 1 && row_ <= 25 && column_ >= 1 && column_ <= 80) {
      Cell& c = cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)];
      c.glyph = glyph_;
      c.fg = fg_;
      c.bg = bg_;
    }
    if (column_ <= 80) ++column_;
  }

  std::vector<int> numbers() const {
    std::vector<int> out;
    if (!params_.empty() && params_[0] == '?') return out;
    std::string n;
    for (char ch : params_ + ";") {
      if (ch == ';') {
        out.push_back(n.empty() ? 0 : std::stoi(n));
        n.clear();
      } else {
        n += ch;
      }
    }
    return out;
  }

  void csi(char final) {
    const std::vector<int> p = numbers();
    switch (final) {
      case 'H':  // cursor position
        row_ = p.size() > 0 && p[0] > 0 ? p[0] : 1;
        column_ = p.size() > 1 && p[1] > 0 ? p[1] : 1;
        break;
      case 'J': {  // erase: 0 from the cursor on, 1 up to it, 2 all
        const int mode = p.empty() ? 0 : p[0];
        const int cursor = (row_ - 1) * 80 + (std::min(column_, 80) - 1);
        for (int k = 0; k < 25 * 80; ++k) {
          if (mode == 2 || (mode == 0 && k >= cursor) || (mode == 1 && k <= cursor)) {
            cells_[static_cast<std::size_t>(k / 80)][static_cast<std::size_t>(k % 80)] =
                Cell{" ", fg_, bg_};
          }
        }
        break;
      }
      case 'm':  // colours
        for (int v : p) {
          if (v == 0) {
            fg_ = 37;
            bg_ = 40;
          } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
            fg_ = v;
          } else if (v >= 40 && v <= 47) {
            bg_ = v;
          }
        }
        break;
      default:  // modes: alternate screen, wrap, cursor shown
        break;
    }
  }

  enum State { kText, kEscape, kCsi };
  State state_ = kText;
  std::string params_;
  std::string glyph_;
  int pending_ = 0;
  int row_ = 1, column_ = 1;
  int fg_ = 37, bg_ = 40;
  std::array<std::array<Cell, 80>, 25> cells_{};
};

constexpr char kF1[] = "\x1bOP";
constexpr char kF2[] = "\x1b[12~";  // the other form, as some terminals send it
constexpr char kF3[] = "\x1bOR";

class LocalVisit : public ::testing::Test {
 protected:
  void SetUp() override {
    install.quiet_day();
    install.age("LORD/PLAYER.DAT");
    daily_before = install.read("VMOTH/VMOTH_PD.DAT");
    int master = -1;
    e2e::start_in_terminal(door, VMOTH_BINARY, install, e2e::door_environment(install), master);
    far = std::make_unique<e2e::Far>(master);
  }

  // Reads until the terminal shows what `done` looks for.
  bool shows(const std::function<bool()>& done, int bound_ms = 5000) {
    return far->wait_until(
        [&] {
          model.feed(std::string_view(far->seen).substr(fed_));
          fed_ = far->seen.size();
          return done();
        },
        bound_ms);
  }
  bool shows(const std::string& text) {
    return shows([&] { return model.window_shows(text); });
  }

  e2e::Installation install{VMOTH_SOURCE_DIR};
  std::string daily_before;
  e2e::Door door;
  std::unique_ptr<e2e::Far> far;
  TerminalModel model;

 private:
  std::size_t fed_ = 0;
};

TEST_F(LocalVisit, DrawsTheScreensTakesTheSysopKeysAndReturnsToLordOnF3) {
  // The title screen, in colour, with the status line on row 25.
  ASSERT_TRUE(shows("Press enter to continue")) << far->seen;
  EXPECT_NE(model.row(25).find("JOHN SMITH"), std::string::npos) << model.row(25);
  EXPECT_EQ(model.row(25).substr(30, 21), "The Velvet Moth  v1.5") << model.row(25);
  EXPECT_NE(model.row(25).find("TimeLeft: 60"), std::string::npos) << model.row(25);
  EXPECT_EQ(model.cell(25, 1).bg, 42);  // white on green
  EXPECT_EQ(model.cell(25, 2).fg, 97);
  bool coloured = false;
  for (int c = 1; c <= 80; ++c) coloured = coloured || model.cell(1, c).fg != 37;
  EXPECT_TRUE(coloured) << "the title screen's first row is all grey";

  far->press("\r");
  ASSERT_TRUE(shows("the small cabin and step inside.")) << model.row(1);
  far->press("\r");
  ASSERT_TRUE(shows("So, where are ya headed to?"));
  std::string bar;
  for (int k = 0; k < 78; ++k) bar += "▄";
  EXPECT_EQ(model.row(1).substr(0, bar.size()), bar);
  EXPECT_EQ(model.cell(1, 1).fg, 35);  // magenta box
  EXPECT_EQ(model.row(2).substr(0, 3), "█");
  EXPECT_NE(model.row(2).find("The Velvet Moth"), std::string::npos);
  EXPECT_EQ(model.cell(2, 32).fg, 95);  // the title in bright magenta

  // The clock may tick a minute between two looks: allow one less.
  const int minutes = model.time_left();
  ASSERT_GE(minutes, 59);
  auto shows_minutes = [&](int expected) {
    return shows([&] {
      const int now = model.time_left();
      return now == expected || now == expected - 1;
    });
  };
  far->press(kF1);
  EXPECT_TRUE(shows_minutes(minutes + 5)) << model.row(25);
  far->press(kF2);
  far->press(kF2);
  EXPECT_TRUE(shows_minutes(minutes - 5)) << model.row(25);
  const int left = model.time_left();

  far->press(kF3);
  EXPECT_TRUE(shows("The SysOp is Returning you to LORD!!"));
  ASSERT_TRUE(door.wait(5000)) << "still running after F3";
  EXPECT_EQ(door.status, 0);
  far->wait_closed(1000);
  // The terminal is given back: out of the alternate screen, cursor shown.
  EXPECT_NE(far->seen.rfind("\x1b[?25h"), std::string::npos);
  EXPECT_TRUE(far->seen.ends_with("\x1b[?1049l")) << far->seen.substr(far->seen.size() - 40);

  // The record and the minutes went back to LORD, the daily record first
  // with its counters kept.
  EXPECT_TRUE(install.written_since_aged("LORD/PLAYER.DAT"));
  EXPECT_EQ(install.read("LORD/PLAYER.DAT"), sample::player_file());
  const auto node = e2e::lines_of(install.read("LORD/INFO.1"));
  ASSERT_EQ(node.size(), 14u);
  EXPECT_TRUE(node[4] == std::to_string(left) || node[4] == std::to_string(left - 1)) << node[4];
  EXPECT_EQ(node[3], "FAIRY NO");
  EXPECT_EQ(e2e::day_lines(install.read("VMOTH/VMOTH_PD.DAT")), e2e::day_lines(daily_before, true));
  EXPECT_FALSE(install.exists("VMOTH/ZOZORI.ERR"));
  EXPECT_FALSE(install.exists("LORD/ZOZORI.ERR"));
}

}  // namespace
