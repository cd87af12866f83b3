#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "igm/console.h"
#include "tests/support/hang_guard.h"
#include "tests/support/terminal_screen.h"

namespace igm {
namespace {

// The console, or nullptr with the reason in `error`.
std::unique_ptr<Console> terminal_or_null(int in_fd, int out_fd, std::string& error,
                                          MonotonicMs now_ms = {}) {
  Result<std::unique_ptr<Console>> made = make_terminal_console(in_fd, out_fd, std::move(now_ms));
  error = made.status().message();
  return made ? std::move(made).value() : nullptr;
}

// The console drives the slave side of a pseudo-terminal; the test sits
// where the sysop's terminal would be, on the master side.
class TerminalConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { open_pty(80, 25); }
  void TearDown() override {
    console_.reset();
    close_pty();
  }

  void open_pty(int columns, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    char name[128];
    ASSERT_EQ(0, openpty(&master_, &slave_, name, nullptr, &ws));
    // A way onto the terminal of the test's own, which never blocks.
    side_ = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(side_, 0);
  }
  void close_pty() {
    for (int* fd : {&master_, &slave_, &side_}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }

  void start(MonotonicMs now_ms = {}) {
    std::string error;
    console_ = terminal_or_null(slave_, slave_, error, std::move(now_ms));
    ASSERT_NE(nullptr, console_) << error;
  }

  // The sysop's terminal stops reading, as a stalled ssh session does: the
  // kernel's buffer towards it fills up. Returns the bytes it took.
  std::size_t stall() {
    const std::string filler(1024, 'x');
    std::size_t filled = 0;
    // Big pieces first, then single bytes into what room is left. The
    // kernel moves what was written on towards the reader's side a moment
    // later and may free room then: filled again until no room comes.
    do {
      for (std::size_t piece : {filler.size(), std::size_t{1}}) {
        for (ssize_t n; (n = write(side_, filler.data(), piece)) > 0;) {
          filled += static_cast<std::size_t>(n);
        }
      }
      pollfd room{side_, POLLOUT, 0};
      if (poll(&room, 1, 50) <= 0) break;
    } while (true);
    return filled;
  }

  // Everything that reached the terminal since the last call (the test's
  // filler too). A marker written behind it on the same terminal tells
  // where that ends, so no guess at how long to wait is needed; on a full
  // terminal it goes in as room comes free.
  std::string output() {
    static constexpr std::string_view kMarker = "<<end>>";
    std::string got;
    std::size_t marked = 0;
    while (marked < kMarker.size() || !got.ends_with(kMarker)) {
      if (marked < kMarker.size()) {
        const ssize_t n = write(side_, kMarker.data() + marked, kMarker.size() - marked);
        if (n > 0) marked += static_cast<std::size_t>(n);
      }
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) break;  // a safety net only
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_TRUE(got.ends_with(kMarker));
    return got.substr(0, got.size() - std::min(got.size(), kMarker.size()));
  }

  // Types on the sysop's keyboard and waits until the bytes have arrived.
  void type(std::string_view keys) {
    ASSERT_EQ(static_cast<ssize_t>(keys.size()), write(master_, keys.data(), keys.size()));
    int waiting = 0;
    for (int tries = 0; tries < 500 && waiting < static_cast<int>(keys.size()); ++tries) {
      pollfd p{slave_, POLLIN, 0};
      poll(&p, 1, 10);
      ioctl(slave_, FIONREAD, &waiting);
    }
  }

  // Every key until two calls in a row bring none: the second is the call
  // that brings nothing new, which ends a key still half in.
  std::vector<std::string> keys() {
    std::vector<std::string> got;
    for (int empty = 0; empty < 2;) {
      std::string k = console_->read_key();
      if (k.empty()) {
        ++empty;
      } else {
        got.push_back(k);
        empty = 0;
      }
    }
    return got;
  }

  int master_ = -1, slave_ = -1, side_ = -1;
  std::unique_ptr<Console> console_;
};

bool same_termios(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), b.c_cc);
}

TEST_F(TerminalConsoleTest, RawWhileLiveAndGivenBackOnRestore) {
  termios before{};
  ASSERT_EQ(0, tcgetattr(slave_, &before));
  start();
  termios during{};
  tcgetattr(slave_, &during);
  EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(during.c_iflag & ICRNL);
  const std::string entered = output();
  EXPECT_NE(std::string::npos, entered.find("\x1b[?1049h"));
  EXPECT_NE(std::string::npos, entered.find("\x1b[?25l"));

  console_->restore();
  termios after{};
  tcgetattr(slave_, &after);
  EXPECT_TRUE(same_termios(before, after));
  const std::string left = output();
  EXPECT_NE(std::string::npos, left.find("\x1b[?25h"));
  EXPECT_NE(std::string::npos, left.find("\x1b[0m"));
  EXPECT_TRUE(left.ends_with("\x1b[?1049l"));

  console_->restore();
  EXPECT_EQ("", output());
}

// A line told after the display was given back stays on the sysop's own
// screen: it comes after the switch back from the door's screen.
TEST_F(TerminalConsoleTest, ALineToldAfterRestoreStaysOnTheSysopsScreen) {
  start();
  output();
  console_->restore();
  console_->tell("Carrier Lost!!, Terminating... (not in /srv/ZOZORI.ERR)");
  const std::string left = output();
  EXPECT_TRUE(
      left.ends_with("\x1b[?1049lCarrier Lost!!, Terminating... (not in /srv/ZOZORI.ERR)\r\n"))
      << left;
}

TEST_F(TerminalConsoleTest, DestructorRestoresToo) {
  termios before{};
  tcgetattr(slave_, &before);
  start();
  console_.reset();
  termios after{};
  tcgetattr(slave_, &after);
  EXPECT_TRUE(same_termios(before, after));
}

TEST_F(TerminalConsoleTest, FunctionKeysBackspaceAndEscape) {
  struct Case {
    std::string_view typed;
    std::vector<std::string> keys;
  };
  const std::string f1{'\0', 59}, f2{'\0', 60}, f3{'\0', 61}, f4{'\0', 62};
  const Case cases[] = {
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {f1, f2, f3, f4}},
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {f1, f2, f3, f4}},
      {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D", {f1, f2, f3, f4}},
      {"a\x7f"
       "b\b",
       {"a", "\b", "b", "\b"}},
      {"\x1b", {"\x1b"}},
      {"\x1bOSq\r", {f4, "q", "\r"}},
      // Not keys of ours, but each one key all the same: arrows, F5, PgUp,
      // Alt and a key, a UTF-8 character.
      {"\x1b[A\x1bOB\x1b[15~\x1b[5~", {"\x1b[A", "\x1bOB", "\x1b[15~", "\x1b[5~"}},
      {"\x1bx\x1b;", {"\x1bx", "\x1b;"}},
      {"\xc3\xa9q", {"\xc3\xa9", "q"}},
  };
  start();
  for (const Case& c : cases) {
    type(c.typed);
    EXPECT_EQ(c.keys, keys()) << testing::PrintToString(c.typed);
  }
}

TEST_F(TerminalConsoleTest, AStartedFunctionKeyWaitsOneCallForItsRest) {
  start();
  type("\x1b[1");
  EXPECT_EQ("", console_->read_key());
  type("2~");
  EXPECT_EQ(std::string({'\0', 60}), console_->read_key());

  type("\x1b[1");
  EXPECT_EQ("", console_->read_key());
  EXPECT_EQ(std::vector<std::string>{"\x1b[1"}, keys());  // nothing more came: one key
}

TEST_F(TerminalConsoleTest, RedrawsOnlyWhatChanged) {
  start();
  output();
  Screen screen;
  screen.echo("\x1b[1;33;44mHi");
  screen.put_text(25, 1, "\xDB", 0x2F);
  console_->present(screen);
  const std::string first = output();
  EXPECT_NE(std::string::npos, first.find("\x1b[0;93;44mHi"));
  EXPECT_NE(std::string::npos, first.find("\x1b[25;1H\x1b[0;97;42m█"));

  console_->present(screen);
  EXPECT_EQ("", output());

  screen.put_text(3, 10, "Z", 0x84);
  console_->present(screen);
  EXPECT_EQ("\x1b[3;10H\x1b[0;31;40;5mZ", output());

  screen.set_cursor_visible(true);
  screen.set_cursor(5, 7);
  console_->present(screen);
  EXPECT_EQ("\x1b[5;7H\x1b[?25h", output());
  console_->present(screen);
  EXPECT_EQ("", output());
  screen.set_cursor_visible(false);
  console_->present(screen);
  EXPECT_EQ("\x1b[?25l", output());
}

TEST_F(TerminalConsoleTest, WindowChangeRedrawsEverything) {
  start();
  Screen screen;
  screen.echo("Hello");
  console_->present(screen);
  output();
  raise(SIGWINCH);
  console_->present(screen);
  const std::string again = output();
  EXPECT_NE(std::string::npos, again.find("\x1b[2J"));
  EXPECT_NE(std::string::npos, again.find("Hello"));
}

TEST_F(TerminalConsoleTest, NoticesWhenTheTerminalGoesAway) {
  start();
  EXPECT_FALSE(console_->hung_up());
  close(master_);
  master_ = -1;
  EXPECT_EQ("", console_->read_key());
  EXPECT_TRUE(console_->hung_up());
}

TEST_F(TerminalConsoleTest, TooSmallTerminalsAreRefused) {
  struct Case {
    int columns, rows;
    bool usable;
  };
  const Case cases[] = {{70, 20, false}, {79, 25, false}, {80, 24, false},
                        {0, 0, true},    {80, 25, true},  {132, 50, true}};
  for (const Case& c : cases) {
    close_pty();
    open_pty(c.columns, c.rows);
    std::string error;
    auto console = terminal_or_null(slave_, slave_, error);
    EXPECT_EQ(c.usable, console != nullptr) << c.columns << "x" << c.rows;
    if (!c.usable) {
      EXPECT_EQ("The local terminal is " + std::to_string(c.columns) + "x" +
                    std::to_string(c.rows) + "; the door needs at least 80x25.",
                error);
    }
  }
  close_pty();
  open_pty(80, 25);
  int pipe_fds[2];
  ASSERT_EQ(0, pipe(pipe_fds));
  std::string error;
  EXPECT_EQ(nullptr, terminal_or_null(pipe_fds[0], pipe_fds[1], error));
  EXPECT_FALSE(error.empty());
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

// A crash cannot go on; it gives the terminal back on its way out.
TEST_F(TerminalConsoleTest, ACrashRestoresTheTerminalAndStillKills) {
  termios before{};
  tcgetattr(slave_, &before);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto console = make_terminal_console(slave_, slave_);
    raise(SIGABRT);
    _exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(SIGABRT, WTERMSIG(status));
  termios after{};
  tcgetattr(slave_, &after);
  EXPECT_TRUE(same_termios(before, after));
  EXPECT_TRUE(output().ends_with("\x1b[?1049l"));
}

// SIGTERM, SIGINT and SIGQUIT end a visit with the record saved: the
// door's flags take them, never the console.
TEST_F(TerminalConsoleTest, LeavesTheStopSignalsToTheDoor) {
  struct sigaction before[3]{};
  const int stops[3] = {SIGTERM, SIGINT, SIGQUIT};
  for (int k = 0; k < 3; ++k) sigaction(stops[k], nullptr, &before[k]);
  start();
  for (int k = 0; k < 3; ++k) {
    struct sigaction now {};
    sigaction(stops[k], nullptr, &now);
    EXPECT_EQ(before[k].sa_handler, now.sa_handler) << strsignal(stops[k]);
  }
}

// The terminal of a stalled ssh session: the door draws on, never waiting
// for it, and keeps no more than one screen for it. Once it reads again it
// shows the grid as it stands.
TEST_F(TerminalConsoleTest, AStalledTerminalNeverHoldsTheDoorAndCatchesUpWhole) {
  const testing_support::HangGuard guard;
  start();
  testing_support::TerminalScreen shown;
  shown.feed(output());
  const std::size_t filled = stall();
  Screen screen;
  for (int k = 0; k < 60; ++k) {
    // Every cell new, each in a colour of its own: the most a screen makes.
    for (int r = 1; r <= Screen::kRows; ++r) {
      for (int c = 1; c <= Screen::kColumns; ++c) {
        const char ch = static_cast<char>('A' + (k + r + c) % 26);
        screen.put_text(r, c, std::string(1, ch), static_cast<uint8_t>((k + r * 3 + c) % 255 + 1));
      }
    }
    console_->present(screen);
  }

  std::size_t arrived = 0;
  for (std::string got = output(); !got.empty(); got = output()) {
    arrived += got.size();
    shown.feed(got);
    console_->present(screen);  // nothing new: only what waits goes out
  }
  EXPECT_LE(arrived - filled, kTerminalBacklogLimit);
  for (int r = 1; r <= Screen::kRows; ++r)
    EXPECT_EQ(screen.row_text(r), shown.row(r)) << "row " << r;
}

TEST_F(TerminalConsoleTest, ATerminalThatTakesNothingForAWhileIsDroppedAndSaysSo) {
  const testing_support::HangGuard guard;
  termios before{};
  tcgetattr(slave_, &before);
  int64_t now = 0;
  start([&] { return now; });
  output();
  Screen screen;
  auto change = [&](char c) {
    screen.put_text(1, 1, std::string(1, c), 7);
    console_->present(screen);
  };
  stall();
  change('a');  // refused: the wait begins
  now += kStalledTerminalDropMs - 1;
  change('b');
  EXPECT_EQ("", console_->take_notice());

  // A terminal that takes what waits is slow, not gone: its next refusal
  // starts the wait anew.
  output();
  change('c');
  stall();
  change('d');
  now += kStalledTerminalDropMs - 1;
  change('e');
  EXPECT_EQ("", console_->take_notice());
  now += 1;
  change('f');
  EXPECT_EQ("Local terminal not reading for 60 seconds, local screen dropped",
            console_->take_notice());
  EXPECT_EQ("", console_->take_notice());
  EXPECT_EQ(-1, console_->input_fd());
  EXPECT_EQ("", console_->read_key());

  output();
  change('g');
  EXPECT_EQ("", output());  // nothing is drawn any more
  console_->restore();
  termios after{};
  tcgetattr(slave_, &after);
  EXPECT_TRUE(same_termios(before, after));
  EXPECT_TRUE(output().ends_with("\x1b[?1049l"));
}

}  // namespace
}  // namespace igm
