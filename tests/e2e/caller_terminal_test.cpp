// Remote visits of the real binary as callers on today's terminals see
// them: a real terminal emulator (libvterm, 80 by 25) sits on the far side
// of the caller's line, answers the ANSI probe as such a terminal answers
// it, sends its own bytes for Enter, Backspace, arrows and function keys,
// and the test reads what stands on its screen.
#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <thread>

#include "tests/e2e/e2e_util.h"

namespace {

constexpr int kRows = 25, kColumns = 80;
constexpr char kPause[] = "Press enter to continue....";
constexpr char kMenuPrompt[] = "So, where are ya headed to?";
constexpr char kMenuRead[] = "\x1b[15;28H";

// The caller's own terminal. What the door sends is fed in as it arrives;
// what the terminal says on its own (the cursor position report) goes back
// at once, what the caller types goes a moment after the prompt was seen.
class CallerScreen {
 public:
  CallerScreen(e2e::Far& line, bool utf8) : line_(line), vt_(vterm_new(kRows, kColumns)) {
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    vterm_output_set_callback(vt_, &CallerScreen::output, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~CallerScreen() { vterm_free(vt_); }
  CallerScreen(const CallerScreen&) = delete;
  CallerScreen& operator=(const CallerScreen&) = delete;

  // Reads the line until `done` holds of the screen.
  bool shows(const std::function<bool()>& done, int bound_ms = 8000) {
    return line_.wait_until(
        [&] {
          catch_up();
          return done();
        },
        bound_ms);
  }
  bool shows(const std::string& text) {
    return shows([&] { return find(text).row > 0; });
  }

  // Takes in what the line brought since the last look.
  void catch_up() {
    if (fed_ < line_.seen.size()) {
      write(std::string_view(line_.seen).substr(fed_));
      fed_ = line_.seen.size();
    }
  }

  // Feeds bytes as if they came down the line.
  void write(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    line_.send(answer_);
    answer_.clear();
  }

  void key(VTermKey k) { vterm_keyboard_key(vt_, k, VTERM_MOD_NONE); }
  void type(char32_t c) { vterm_keyboard_unichar(vt_, c, VTERM_MOD_NONE); }
  // Sends what was typed since the last press, in one piece.
  void press() {
    line_.press(answer_);
    answer_.clear();
  }

  // Row r (1-based) as UTF-8, trailing blanks cut.
  std::string row(int r) const {
    std::string out;
    for (int c = 1; c <= kColumns; ++c) out += glyph(r, c);
    return out.substr(0, out.find_last_not_of(' ') + 1);
  }

  // The cell's character as UTF-8; a blank for an empty cell.
  std::string glyph(int r, int c) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
    std::string out;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      append_utf8(out, cell.chars[i]);
    }
    return out.empty() ? " " : out;
  }

  struct Place {
    int row = 0, column = 0;  // 1-based; row 0: nowhere
    bool operator==(const Place&) const = default;
    friend void PrintTo(const Place& p, std::ostream* os) {
      *os << "row " << p.row << ", column " << p.column;
    }
  };
  Place find(const std::string& text) const {
    for (int r = 1; r <= kRows; ++r) {
      const std::string line = row(r);
      const size_t at = line.find(text);
      if (at != std::string::npos) return {r, columns_in(line.substr(0, at)) + 1};
    }
    return {};
  }

  // The cell's background in words.
  std::string background(int r, int c) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
    if (VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) return "the terminal's own";
    VTermColor black{};
    vterm_color_indexed(&black, 0);
    vterm_screen_convert_color_to_rgb(screen_, &black);
    VTermColor bg = cell.bg;
    vterm_screen_convert_color_to_rgb(screen_, &bg);
    return vterm_color_is_equal(&bg, &black) ? "black" : "another colour";
  }

  Place cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.row + 1, pos.col + 1};
  }

 private:
  static void output(const char* bytes, size_t len, void* user) {
    static_cast<CallerScreen*>(user)->answer_.append(bytes, len);
  }

  static int columns_in(const std::string& utf8) {
    int n = 0;
    for (char ch : utf8) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return n;
  }

  static void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  e2e::Far& line_;
  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
  std::string answer_;
  std::size_t fed_ = 0;
};

std::string repeated(const std::string& glyph, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += glyph;
  return out;
}

std::string without_colours(const std::string& bytes) {
  return std::regex_replace(bytes, std::regex("\x1b\\[[0-9;]*m"), "");
}

struct Caller {
  const char* name;
  bool utf8;  // the terminal's; the door finds it out by itself
  friend void PrintTo(const Caller& c, std::ostream* os) { *os << c.name; }
};

class TodaysTerminal : public ::testing::TestWithParam<Caller> {
 protected:
  void SetUp() override {
    install.use_line("UART");
    install.quiet_day();
    int master = -1;
    char name[128];
    ASSERT_EQ(openpty(&master, &slave_, name, nullptr, nullptr), 0);
    // Ours for the whole run, so that the line does not read as hung up
    // between two opens; the door must not inherit it.
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    line = std::make_unique<e2e::Far>(master);
    terminal = std::make_unique<CallerScreen>(*line, GetParam().utf8);
    std::vector<std::string> extras = {"ZOZORI_COM1=" + std::string(name)};
    const int null_fd = ::open("/dev/null", O_RDWR);
    e2e::start_on(door, VMOTH_BINARY, install, e2e::door_environment(install, extras), null_fd,
                  null_fd, null_fd);
    ::close(null_fd);
  }
  void TearDown() override {
    door.wait(5000);
    ::close(slave_);
  }

  // The glyph the terminal shows for a CP437 box character: its own on a
  // UTF-8 terminal; on an 8-bit one, whatever that terminal makes of the
  // byte, the same in every cell.
  std::string box(const std::string& utf8, int r, int c) const {
    return GetParam().utf8 ? utf8 : terminal->glyph(r, c);
  }

  // The menu is whole once its read has begun: the cursor sent to the
  // prompt's end, row 15, column 28. Returns where in the line that was.
  std::size_t expect_main_menu_on_rows_1_to_8() {
    EXPECT_TRUE(line->wait_for(kMenuRead)) << terminal->row(1);
    terminal->catch_up();
    EXPECT_EQ(15, terminal->find(kMenuPrompt).row);
    EXPECT_EQ((CallerScreen::Place{15, 28}), terminal->cursor());
    const std::string lower = box("▄", 1, 1), upper = box("▀", 3, 2), full = box("█", 2, 1);
    EXPECT_NE(" ", lower);
    EXPECT_EQ(repeated(lower, 78), terminal->row(1));
    EXPECT_EQ(full, terminal->glyph(2, 1));
    EXPECT_EQ(32, terminal->find("The Velvet Moth").column);
    EXPECT_EQ(2, terminal->find("The Velvet Moth").row);
    EXPECT_EQ(full + repeated(upper, 76) + full, terminal->row(3));
    EXPECT_EQ(4, terminal->find("You shuffle inside").row);
    EXPECT_EQ(7, terminal->find("some tables.").row);
    EXPECT_EQ(repeated(upper, 78), terminal->row(8));
    EXPECT_EQ(10, terminal->find("Sit at the bar").row);
    const std::size_t read_began = line->seen.rfind(kMenuRead) + std::strlen(kMenuRead);
    const std::string sent = line->seen.substr(0, read_began);
    if (GetParam().utf8) {
      // Found out as UTF-8: the frame is on black, whatever the terminal's
      // own background.
      for (int r = 1; r <= 8; ++r) EXPECT_EQ("black", terminal->background(r, 1)) << "row " << r;
      EXPECT_EQ(std::string::npos, sent.find('\xDC'));
    } else {
      // Found out as a terminal that counts bytes: the stream is CP437, as
      // the door always sent it, colour sequences and all.
      EXPECT_LE(78, std::count(sent.begin(), sent.end(), '\xDC'));
      EXPECT_EQ(std::string::npos, sent.find("\xE2\x96\x84"));
      EXPECT_EQ(std::string::npos, sent.find(";40m"));
      EXPECT_EQ("the terminal's own", terminal->background(1, 1));
    }
    // What the character set's test printed is gone.
    EXPECT_EQ(repeated(lower, 78), terminal->row(1));
    return read_began;
  }

  e2e::Installation install{VMOTH_SOURCE_DIR};
  e2e::Door door;
  std::unique_ptr<e2e::Far> line;
  std::unique_ptr<CallerScreen> terminal;

 private:
  int slave_ = -1;
};

TEST_P(TodaysTerminal, ScreensStandOnTheirRowsKeysDoWhatTheySayAndTheTerminalIsGivenBack) {
  // The terminal answered the probe by itself: colour.
  ASSERT_TRUE(terminal->shows(kPause)) << line->seen.substr(0, 200);
  // A terminal that sends a lone LF for Enter gets past a pause.
  line->press("\n");
  ASSERT_TRUE(terminal->shows("the small cabin and step inside."));
  ASSERT_TRUE(terminal->shows([&] { return terminal->find(kPause).row > 0; }));
  terminal->key(VTERM_KEY_ENTER);
  terminal->press();
  const std::size_t read_began = expect_main_menu_on_rows_1_to_8();

  // Arrows, Home, End, PgDn, F5 and a character above "z" change nothing
  // at a menu (Down was B, the brawl); the key typed behind them in the
  // same packet is the menu's next key.
  for (VTermKey k :
       {VTERM_KEY_UP, VTERM_KEY_DOWN, VTERM_KEY_LEFT, VTERM_KEY_RIGHT, VTERM_KEY_HOME,
        VTERM_KEY_END, VTERM_KEY_PAGEDOWN, static_cast<VTermKey>(VTERM_KEY_FUNCTION(5))}) {
    terminal->key(k);
  }
  terminal->type(U'é');
  terminal->type(U'*');
  terminal->press();
  ASSERT_TRUE(terminal->shows("'s stats")) << terminal->row(1);
  const std::string after_keys = line->seen.substr(read_began);
  EXPECT_TRUE(without_colours(after_keys).starts_with("\x1b[2J\x1b[H"))
      << "the keys did something before the stats: " << after_keys.substr(0, 80);

  // The stats screen on its rows, from the top.
  ASSERT_TRUE(terminal->shows(kPause));
  EXPECT_EQ("", terminal->row(1));
  EXPECT_EQ(2, terminal->find("'s stats").row);
  EXPECT_TRUE(terminal->row(3).starts_with("=-=-=-")) << terminal->row(3);
  EXPECT_EQ((CallerScreen::Place{4, 1}), terminal->find("Experience   :"));
  EXPECT_EQ((CallerScreen::Place{4, 41}), terminal->find("Hitpoints        :"));
  EXPECT_EQ((CallerScreen::Place{10, 1}), terminal->find("Charm        :"));
  terminal->key(VTERM_KEY_ENTER);
  terminal->press();
  expect_main_menu_on_rows_1_to_8();

  terminal->type(U'r');
  terminal->press();
  ASSERT_TRUE(terminal->shows([&] { return terminal->find(kPause).row > 0; }));
  terminal->key(VTERM_KEY_ENTER);
  terminal->press();
  ASSERT_TRUE(door.wait(8000)) << "the door is still running";
  EXPECT_EQ(0, door.status);
  // Door exit's last bytes: the resets and the cursor put back.
  ASSERT_TRUE(line->wait_until([&] {
    const std::size_t at = line->seen.rfind("\x1b[?6l");
    return at != std::string::npos && line->seen.find('H', at) != std::string::npos;
  })) << line->seen.substr(line->seen.size() - std::min<std::size_t>(line->seen.size(), 60));
  terminal->catch_up();

  // Given back below the farewell, and whole: no scrolling region, no
  // origin mode, so what runs next reaches row 25.
  const CallerScreen::Place farewell = terminal->find("Returning you to the Town Square");
  ASSERT_GT(farewell.row, 0);
  EXPECT_EQ((CallerScreen::Place{farewell.row + 1, 1}), terminal->cursor());
  terminal->write("\x1b[25;1HLORD");
  EXPECT_EQ("LORD", terminal->row(25));
}

INSTANTIATE_TEST_SUITE_P(Callers, TodaysTerminal,
                         ::testing::Values(Caller{"vt100_8bit", false}, Caller{"utf8", true}),
                         [](const ::testing::TestParamInfo<Caller>& p) { return p.param.name; });

}  // namespace
