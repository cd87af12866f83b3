// Visits of the real binary in tmux, a terminal of today: UTF-8, its own
// background the user's choice, answering cursor reports as it goes. The
// door runs in tmux's pane as a BBS's stdio door, with no setting of the
// sysop's for the terminal: what it shows it found out by itself. The test
// reads tmux's screen back, glyphs and colours, and types through tmux.
#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "tests/e2e/e2e_util.h"

namespace {

constexpr char kPause[] = "Press enter to continue....";
constexpr char kMenuPrompt[] = "So, where are ya headed to?";
constexpr char kEnded[] = "[door ended ";

// Runs a program and returns what it wrote on stdout.
std::string output_of(const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only stdout leads back: the tmux server that a first command starts
    // stays, and must not hold the pipe open.
    dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    const int null_fd = ::open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  ::close(out[1]);
  std::string text;
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(out[0], chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return text;
}

// The background of a cell in words.
std::string background_name(int sgr) {
  static constexpr std::array<const char*, 8> kNames = {"black", "red",     "green", "yellow",
                                                        "blue",  "magenta", "cyan",  "white"};
  if (sgr >= 40 && sgr <= 47) return kNames[static_cast<std::size_t>(sgr - 40)];
  return "the terminal's own";
}

// A tmux server of the test's own (its socket in the installation), with
// one window of the given size whose pane runs the door as LORD starts it,
// then says how the door ended and waits, so that the screen the door
// left stays to be read.
class TmuxCaller {
 public:
  TmuxCaller(const e2e::Installation& install, int columns, int rows)
      : socket_(install.root + "/tmux.socket") {
    std::vector<std::string> command = {tmux(),         "-u",
                                        "-f",           "/dev/null",
                                        "-S",           socket_,
                                        "new-session",  "-d",
                                        "-s",           "caller",
                                        "-x",           std::to_string(columns),
                                        "-y",           std::to_string(rows),
                                        "-c",           install.lord_dir,
                                        "/usr/bin/env", "-i"};
    for (const std::string& e : e2e::door_environment(install)) {
      if (e.starts_with("ZOZORI_") || e.starts_with("TMPDIR=")) command.push_back(e);
    }
    command.insert(
        command.end(),
        {"/bin/sh", "-c", "\"$0\" \"$@\"; echo \"[door ended $?]\"; sleep 600", VMOTH_BINARY});
    for (const std::string& a : e2e::lord_arguments()) command.push_back(a);
    output_of(command);
  }
  ~TmuxCaller() { output_of({tmux(), "-S", socket_, "kill-server"}); }
  TmuxCaller(const TmuxCaller&) = delete;
  TmuxCaller& operator=(const TmuxCaller&) = delete;

  // The screen's rows as UTF-8, trailing blanks cut.
  std::vector<std::string> rows() const {
    return e2e::lines_of(
        output_of({tmux(), "-u", "-S", socket_, "capture-pane", "-p", "-t", "caller"}));
  }
  std::string row(int r) const {
    const std::vector<std::string> all = rows();
    return r >= 1 && static_cast<std::size_t>(r) <= all.size() ? all[r - 1] : "";
  }
  bool shows(const std::string& text) const {
    for (const std::string& r : rows()) {
      if (r.find(text) != std::string::npos) return true;
    }
    return false;
  }
  int row_of(const std::string& text) const {
    const std::vector<std::string> all = rows();
    for (std::size_t r = 0; r < all.size(); ++r) {
      if (all[r].find(text) != std::string::npos) return static_cast<int>(r) + 1;
    }
    return 0;
  }

  // Each character of row r with its background in words, for the
  // characters that are not blanks. tmux gives each row's colours as
  // changes from the end of the row before.
  std::vector<std::pair<std::string, std::string>> backgrounds(int r) const {
    const std::vector<std::string> lines = e2e::lines_of(
        output_of({tmux(), "-u", "-S", socket_, "capture-pane", "-p", "-e", "-t", "caller"}));
    std::vector<std::pair<std::string, std::string>> cells;
    int background = 49;
    for (int k = 1; k <= r && static_cast<std::size_t>(k) <= lines.size(); ++k) {
      const std::string& line = lines[static_cast<std::size_t>(k - 1)];
      for (std::size_t i = 0; i < line.size();) {
        if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
          const std::size_t end = line.find('m', i);
          const std::string parameters = line.substr(i + 2, end - i - 2);
          for (std::size_t at = 0; at <= parameters.size();) {
            const std::size_t semi = std::min(parameters.find(';', at), parameters.size());
            const int value = semi > at ? std::stoi(parameters.substr(at, semi - at)) : 0;
            if (value == 0 || (value >= 40 && value <= 49)) background = value == 0 ? 49 : value;
            at = semi + 1;
          }
          i = end + 1;
          continue;
        }
        std::size_t length = 1;
        while (i + length < line.size() &&
               (static_cast<unsigned char>(line[i + length]) & 0xC0) == 0x80) {
          ++length;
        }
        if (k == r && line[i] != ' ') {
          cells.emplace_back(line.substr(i, length), background_name(background));
        }
        i += length;
      }
    }
    return cells;
  }

  // The cursor, 1-based row and column.
  std::pair<int, int> cursor() const {
    const std::string at = output_of({tmux(), "-S", socket_, "display-message", "-p", "-t",
                                      "caller", "#{cursor_y} #{cursor_x}"});
    std::istringstream in(at);
    int y = -1, x = -1;
    in >> y >> x;
    return {y + 1, x + 1};
  }

  // Waits, with a bound for a loaded machine, until the screen holds.
  bool until(const std::function<bool()>& done, int bound_ms = 20000) const {
    const auto start = e2e::Clock::now();
    while (!done()) {
      if (e2e::elapsed_ms(start) >= bound_ms) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }
  bool until_shows(const std::string& text) const {
    return until([&] { return shows(text); });
  }

  // Keys as tmux names them ("Enter", "M-b") for the prompt just seen;
  // the pause keeps them from being dropped as typed ahead.
  void press(const std::vector<std::string>& keys) const {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    std::vector<std::string> command = {tmux(), "-S", socket_, "send-keys", "-t", "caller"};
    command.insert(command.end(), keys.begin(), keys.end());
    output_of(command);
  }

 private:
  static std::string tmux() { return VMOTH_TMUX; }
  std::string socket_;
};

class TmuxVisit : public ::testing::Test {
 protected:
  void SetUp() override {
    install.use_line("FOSSIL");
    install.quiet_day();
  }
  e2e::Installation install{VMOTH_SOURCE_DIR};
};

TEST_F(TmuxVisit, FramesAreBoxCharactersOnBlackAltKeysDoNothingAndTheTerminalIsGivenBack) {
  TmuxCaller caller(install, 80, 25);
  ASSERT_TRUE(caller.until_shows(kPause)) << caller.row(1);
  // The title on black, character by character.
  for (int r = 1; r <= 24; ++r) {
    for (const auto& [glyph, background] : caller.backgrounds(r)) {
      ASSERT_EQ("black", background) << "row " << r << ", " << glyph << ": " << caller.row(r);
    }
  }
  caller.press({"Enter"});
  // The next screen's pause (the title's went with the clear).
  ASSERT_TRUE(caller.until(
      [&] { return caller.shows("the small cabin and step inside.") && caller.shows(kPause); }));
  caller.press({"Enter"});
  ASSERT_TRUE(caller.until([&] {
    return caller.shows(kMenuPrompt) && caller.cursor() == std::pair{15, 28};
  })) << caller.row(15);

  // The main menu's frame from row 1, in box characters, on black.
  std::string lower, upper;
  for (int i = 0; i < 78; ++i) lower += "▄";
  for (int i = 0; i < 76; ++i) upper += "▀";
  EXPECT_EQ(lower, caller.row(1));
  EXPECT_EQ("█" + upper + "█", caller.row(3));
  EXPECT_TRUE(caller.row(2).starts_with("█")) << caller.row(2);
  EXPECT_EQ(2, caller.row_of("The Velvet Moth"));
  EXPECT_EQ(15, caller.row_of(kMenuPrompt));
  for (int r = 1; r <= 15; ++r) {
    for (const auto& [glyph, background] : caller.backgrounds(r)) {
      ASSERT_EQ("black", background) << "row " << r << ", " << glyph << ": " << caller.row(r);
    }
  }

  // Alt+B (the brawl's letter), Alt+S and Alt+1 are no keys: the "*" typed
  // behind them shows the stats.
  caller.press({"M-b", "M-B", "M-s", "M-1", "*"});
  ASSERT_TRUE(caller.until_shows("'s stats")) << caller.row(1) << "\n" << caller.row(15);
  EXPECT_EQ(2, caller.row_of("'s stats"));
  ASSERT_TRUE(caller.until_shows(kPause));
  caller.press({"Enter"});
  ASSERT_TRUE(caller.until([&] {
    return caller.shows(kMenuPrompt) && caller.cursor() == std::pair{15, 28};
  }));

  caller.press({"r"});
  ASSERT_TRUE(caller.until_shows(kPause));
  caller.press({"Enter"});
  ASSERT_TRUE(caller.until_shows(kEnded)) << caller.row(24);

  // What runs after the door writes below its farewell, in the terminal's
  // own colours, and the whole screen is its again.
  EXPECT_TRUE(caller.shows("[door ended 0]"));
  const int farewell = caller.row_of("Returning you to the Town Square");
  ASSERT_GT(farewell, 0);
  EXPECT_EQ(farewell + 1, caller.row_of(kEnded));
  for (const auto& [glyph, background] : caller.backgrounds(farewell + 1)) {
    EXPECT_EQ("the terminal's own", background) << glyph;
  }
}

TEST_F(TmuxVisit, ASmallWindowIsToldTheSizeTheGameNeedsAndTheVisitGoesOn) {
  TmuxCaller caller(install, 60, 20);
  ASSERT_TRUE(caller.until_shows("Your window shows 60 columns and 20 rows;")) << caller.row(1);
  ASSERT_TRUE(caller.until_shows(kPause)) << caller.row(1);
  EXPECT_FALSE(caller.shows("Your window shows"));
}

}  // namespace
