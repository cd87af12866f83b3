// Ends of a visit of the real binary that must keep the player's record:
// a sysop's terminal that stops reading (a stalled ssh session), the
// signals a BBS or an init system stops a door with, and a caller who
// closes the connection while the door waits to send. Each must end the
// run as a lost carrier: logged, the day and the record saved, the line
// given back. Every run prints how long the door took to end;
// scripts/hangups.sh repeats them for the figures.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <termios.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <random>

#include "igm/player.h"
#include "tests/e2e/e2e_util.h"
#include "tests/support/terminal_screen.h"

namespace {

namespace fs = std::filesystem;

constexpr char kProbe[] = "\x1b[6n";
constexpr char kPause[] = "Press enter to continue....";
constexpr char kMenuPrompt[] = "So, where are ya headed to?";
constexpr char kCarrierLost[] = "Carrier Lost!!, Terminating...";
constexpr int kExitFatal = 1;
// Far more than an end may take, far less than the send time-out.
constexpr int kBoundMs = 8000;

std::string stopped_by(const std::string& signal) {
  return "Stopped by " + signal + "!!, Terminating...";
}

// A terminal whose reader stopped: the kernel's buffer towards it is full.
// Filled through a descriptor of its own, so nothing of ours blocks on it.
class StalledTerminal {
 public:
  explicit StalledTerminal(const std::string& device)
      : fd_(::open(device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    const std::string filler(1024, 'x');
    // Big pieces first, then single bytes into what room is left.
    for (std::size_t piece : {filler.size(), std::size_t{1}}) {
      while (fd_ >= 0 && ::write(fd_, filler.data(), piece) > 0) {
      }
    }
  }
  ~StalledTerminal() {
    if (fd_ >= 0) ::close(fd_);
  }
  StalledTerminal(const StalledTerminal&) = delete;
  StalledTerminal& operator=(const StalledTerminal&) = delete;
  bool stalled() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Fills the door's side of a connection towards a caller who reads
// nothing, through a copy of the door's own descriptor.
void fill_towards_caller(int door_side) {
  const int fd = fcntl(door_side, F_DUPFD_CLOEXEC, 10);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  const std::string filler(4096, 'x');
  while (::write(fd, filler.data(), filler.size()) > 0) {
  }
  ::close(fd);
}

// The long form (scripts/hangups.sh) sets VMOTH_HANGUP_JITTER_MS, so that
// its runs strike the door at other moments of the visit: a pause of up to
// that long before the blow. The quick form strikes at once.
void jitter() {
  static const int most = [] {
    const char* text = std::getenv("VMOTH_HANGUP_JITTER_MS");
    return text == nullptr ? 0 : std::atoi(text);
  }();
  if (most <= 0) return;
  static std::mt19937 random{std::random_device{}()};
  const int ms = std::uniform_int_distribution<int>(0, most)(random);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Waits until the door has come up: its last step of start-up makes the
// game directory current. A door held by its terminal never gets there.
bool started_up(pid_t pid, const e2e::Installation& install) {
  const auto start = e2e::Clock::now();
  std::error_code ec;
  const auto game_dir = fs::canonical(install.game_dir, ec);
  while (e2e::elapsed_ms(start) < kBoundMs) {
    if (fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec) == game_dir) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

class Hangup : public ::testing::Test {
 protected:
  void SetUp() override {
    // A write to a door that has just gone must fail, not end the tests.
    old_pipe_ = signal(SIGPIPE, SIG_IGN);
    install.quiet_day();
    install.age("LORD/PLAYER.DAT");
    daily_before = install.read("VMOTH/VMOTH_PD.DAT");
  }
  void TearDown() override { signal(SIGPIPE, old_pipe_); }

  // The caller on one end of a socket pair, the door on the other.
  void start_on_socket(const std::vector<std::string>& env = {}) {
    install.use_line("FOSSIL");
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    caller = std::make_unique<e2e::Far>(pair[0]);
    e2e::start_on(door, VMOTH_BINARY, install, e2e::door_environment(install, env), pair[1],
                  pair[1], pair[1]);
    door_side = pair[1];
  }

  // The caller on a pair of pipes, as a BBS may hand them over.
  void start_on_pipes() {
    install.use_line("FOSSIL");
    caller = e2e::start_on_pipes(door, VMOTH_BINARY, install, e2e::door_environment(install),
                                 &door_side);
  }

  // Closes the test's copy of the door's side, once the test is done with it.
  void let_go_of_door_side() {
    if (door_side >= 0) ::close(door_side);
    door_side = -1;
  }

  // From the ANSI probe through the two title screens to the main menu.
  void reach_main_menu() {
    ASSERT_TRUE(caller->wait_for(kProbe)) << caller->seen;
    caller->send("\x1b[1;1R");
    ASSERT_TRUE(caller->wait_for(kPause)) << caller->seen;
    caller->press("\r");
    ASSERT_TRUE(caller->wait_for(kPause));
    caller->press("\r");
    ASSERT_TRUE(caller->wait_for(kMenuPrompt)) << caller->seen;
  }

  // Waits for the end that `since` set off; says how long it took.
  void expect_ended_saved(const std::string& what, const std::string& logged,
                          e2e::Clock::time_point since) {
    const bool ended = door.wait(kBoundMs);
    const int took = e2e::elapsed_ms(since);
    ASSERT_TRUE(ended) << what << ": still running after " << took << " ms";
    EXPECT_EQ(door.status, kExitFatal) << what;
    EXPECT_TRUE(e2e::logged(install, logged)) << install.read("VMOTH/ZOZORI.ERR");
    const bool saved =
        install.written_since_aged("LORD/PLAYER.DAT") &&
        install.read("LORD/PLAYER.DAT") == sample::player_file() &&
        e2e::lines_of(install.read("LORD/INFO.1")).size() == 14 &&
        e2e::day_lines(install.read("VMOTH/VMOTH_PD.DAT")) == e2e::day_lines(daily_before, true);
    EXPECT_TRUE(saved) << what << ": the day, the record or the node file was not written back";
    std::cout << "[ hang-up  ] " << what << ": " << (saved ? "saved" : "NOT SAVED") << ", ended "
              << took << " ms after\n";
  }

  e2e::Installation install{VMOTH_SOURCE_DIR};
  std::string daily_before;
  e2e::Door door;
  std::unique_ptr<e2e::Far> caller;
  int door_side = -1;

 private:
  void (*old_pipe_)(int) = SIG_DFL;
};

// The sysop's terminal named by ZOZORI_LOCAL stops reading before the door
// even starts. The caller's visit goes on as if it were not there, and the
// terminal shows the visit as it stands once it reads again.
TEST_F(Hangup, FrozenSysopTerminalNeverHoldsTheCallersVisit) {
  e2e::Terminal sysop = e2e::open_terminal();
  StalledTerminal frozen(sysop.name);
  ASSERT_TRUE(frozen.stalled());
  start_on_socket({"ZOZORI_LOCAL=" + sysop.name});
  let_go_of_door_side();
  reach_main_menu();
  caller->press("*");
  ASSERT_TRUE(caller->wait_for("'s stats")) << "the door waited on the sysop's terminal";
  ASSERT_TRUE(caller->wait_for(kPause));

  e2e::Far reader(sysop.master);
  testing_support::TerminalScreen screen;
  std::size_t fed = 0;
  const bool caught_up = reader.wait_until([&] {
    screen.feed(std::string_view(reader.seen).substr(fed));
    fed = reader.seen.size();
    return screen.shows("'s stats") && screen.shows("The Velvet Moth");
  });
  EXPECT_TRUE(caught_up) << "the sysop's terminal shows\n"
                         << screen.row(1) << "\n"
                         << screen.row(2) << "\n"
                         << screen.row(25);

  jitter();
  caller->hang_up();
  expect_ended_saved("frozen sysop terminal, caller hangs up", kCarrierLost, e2e::Clock::now());
  EXPECT_TRUE(reader.wait_until([&] { return reader.seen.ends_with("\x1b[?1049l"); }, 2000))
      << "the sysop's terminal was not given back";
  ::close(sysop.slave);
}

struct FrozenCase {
  const char* name;
  const char* what;
  bool local;  // the frozen terminal is the door's own (comm port 0)
  int sig;
  const char* logged;
};

class FrozenTerminalSignal : public Hangup, public ::testing::WithParamInterface<FrozenCase> {};

// With the terminal frozen, a hang-up or a stop still ends the run at once
// with everything saved; a local run has no caller, but its record counts.
TEST_P(FrozenTerminalSignal, EndsTheRunSaved) {
  const FrozenCase& c = GetParam();
  e2e::Terminal sysop = e2e::open_terminal();
  termios before{};
  ASSERT_EQ(tcgetattr(sysop.slave, &before), 0);
  const int kept = fcntl(sysop.slave, F_DUPFD_CLOEXEC, 10);
  StalledTerminal frozen(sysop.name);
  ASSERT_TRUE(frozen.stalled());
  if (c.local) {
    e2e::start_in_terminal(door, VMOTH_BINARY, install, e2e::door_environment(install), sysop);
  } else {
    start_on_socket({"ZOZORI_LOCAL=" + sysop.name});
    let_go_of_door_side();
    reach_main_menu();
  }
  ASSERT_TRUE(started_up(door.pid, install)) << "the door is held by its frozen terminal";
  jitter();
  const auto sent = e2e::Clock::now();
  ASSERT_EQ(kill(door.pid, c.sig), 0);
  expect_ended_saved(c.what, c.logged, sent);

  termios after{};
  ASSERT_EQ(tcgetattr(kept, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag) << "the terminal was left raw";
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  ::close(kept);
  ::close(sysop.master);
  if (sysop.slave >= 0) ::close(sysop.slave);
}

INSTANTIATE_TEST_SUITE_P(
    Hangups, FrozenTerminalSignal,
    ::testing::Values(
        FrozenCase{"local_sighup", "frozen local terminal, SIGHUP", true, SIGHUP, kCarrierLost},
        FrozenCase{"local_sigterm", "frozen local terminal, SIGTERM", true, SIGTERM,
                   "Stopped by SIGTERM!!, Terminating..."},
        FrozenCase{"remote_sighup", "frozen sysop terminal, SIGHUP", false, SIGHUP, kCarrierLost},
        FrozenCase{"remote_sigterm", "frozen sysop terminal, SIGTERM", false, SIGTERM,
                   "Stopped by SIGTERM!!, Terminating..."}),
    [](const ::testing::TestParamInfo<FrozenCase>& p) { return std::string(p.param.name); });

// A stop before the node file has told where the sysop watches goes to
// the terminal on stderr, when there is one: a frozen one must not hold
// the door, which then has nothing to save and only has to end.
TEST_F(Hangup, StartUpFailureOnAFrozenTerminalStillEnds) {
  install.remove("LORD/INFO.1");
  for (const bool frozen : {false, true}) {
    SCOPED_TRACE(frozen ? "frozen" : "reading");
    e2e::Terminal sysop = e2e::open_terminal();
    std::unique_ptr<StalledTerminal> stall;
    if (frozen) stall = std::make_unique<StalledTerminal>(sysop.name);
    e2e::Door failing;
    e2e::start_in_terminal(failing, VMOTH_BINARY, install, e2e::door_environment(install), sysop);
    ASSERT_TRUE(failing.wait(kBoundMs)) << "the door waited on its terminal";
    EXPECT_EQ(failing.status, kExitFatal);
    e2e::Far reader(sysop.master);
    reader.wait_closed(2000);
    if (!frozen) {
      EXPECT_NE(reader.seen.find("INFO.1 NOT FOUND!!!, Terminating..."), std::string::npos)
          << reader.seen;
    }
  }
}

class StopSignal : public Hangup, public ::testing::WithParamInterface<const char*> {};

// A stop signal on a FOSSIL line that is a terminal: the visit ends as a
// lost carrier of its own name, and the host gets its line back as it
// handed it over, neither raw nor non-blocking.
TEST_P(StopSignal, SavesAndGivesTheLineBack) {
  const std::string name = GetParam();
  const int sig = name == "SIGTERM" ? SIGTERM : name == "SIGINT" ? SIGINT : SIGQUIT;
  install.use_line("FOSSIL");
  e2e::Terminal line = e2e::open_terminal();
  termios before{};
  ASSERT_EQ(tcgetattr(line.slave, &before), 0);
  const int kept = fcntl(line.slave, F_DUPFD_CLOEXEC, 10);
  const int flags_before = fcntl(kept, F_GETFL);
  e2e::start_in_terminal(door, VMOTH_BINARY, install, e2e::door_environment(install), line);
  caller = std::make_unique<e2e::Far>(line.master);
  reach_main_menu();
  jitter();
  const auto sent = e2e::Clock::now();
  ASSERT_EQ(kill(door.pid, sig), 0);
  expect_ended_saved("terminal line, " + name, stopped_by(name), sent);
  termios after{};
  ASSERT_EQ(tcgetattr(kept, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag) << "the line was left raw";
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(fcntl(kept, F_GETFL), flags_before) << "the line was left non-blocking";
  ::close(kept);
}

INSTANTIATE_TEST_SUITE_P(Hangups, StopSignal, ::testing::Values("SIGTERM", "SIGINT", "SIGQUIT"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param);
                         });

class LockWait : public Hangup, public ::testing::WithParamInterface<const char*> {};

// The caller's line closes, without a SIGHUP, while the door waits for a
// file that another node holds (the news, while the look around tells of
// the gold found): a hang-up, noticed during the wait, not a file error
// once the waits run out.
TEST_P(LockWait, EndsAsALostCarrierWhileItWaits) {
  const std::string kind = GetParam();
  if (kind == "pipes") {
    start_on_pipes();
  } else {
    start_on_socket();
  }
  let_go_of_door_side();
  reach_main_menu();
  const e2e::HeldLock news(install.path("LORD/LOGNOW.TXT"));
  ASSERT_TRUE(e2e::look_around_into_the_news_wait(*caller, news)) << caller->seen;
  jitter();
  const auto closed = e2e::Clock::now();
  caller->hang_up();
  const bool ended = door.wait(kBoundMs);
  const int took = e2e::elapsed_ms(closed);
  ASSERT_TRUE(ended) << "still running after " << took << " ms";
  EXPECT_EQ(door.status, kExitFatal);
  const std::string log = install.read("VMOTH/ZOZORI.ERR");
  EXPECT_NE(log.find(kCarrierLost), std::string::npos) << log;
  EXPECT_EQ(log.find("#70"), std::string::npos) << log;
  // The gold was the player's before the wait began.
  std::array<uint8_t, igm::kPlayerRecordSize> bytes{};
  const std::string players = install.read("LORD/PLAYER.DAT");
  std::copy_n(players.begin(), bytes.size(), bytes.begin());
  const bool saved =
      igm::decode_player(bytes).gold > sample::players()[0].gold &&
      e2e::day_lines(install.read("VMOTH/VMOTH_PD.DAT")) == e2e::day_lines(daily_before, true);
  EXPECT_TRUE(saved) << "the day or the record was not written back";
  std::cout << "[ hang-up  ] lock wait, " << kind << " closed: " << (saved ? "saved" : "NOT SAVED")
            << ", ended " << took << " ms after\n";
}

INSTANTIATE_TEST_SUITE_P(Hangups, LockWait, ::testing::Values("pipes", "socket"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param);
                         });

class HalfClosedLine : public Hangup, public ::testing::WithParamInterface<const char*> {};

// The caller reads nothing more, the door's send waits on a full line, and
// then the caller's side closes its way towards the door: the door must
// take that as the hang-up it is, not wait out the send time-out.
TEST_P(HalfClosedLine, DuringAWaitingSendIsALostCarrierAtOnce) {
  const std::string kind = GetParam();
  if (kind == "pipes") {
    start_on_pipes();
  } else {
    start_on_socket();
  }
  reach_main_menu();
  fill_towards_caller(door_side);
  let_go_of_door_side();
  caller->press("*");  // its screen waits for room on the line
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  jitter();
  const auto closed = e2e::Clock::now();
  if (kind == "pipes") {
    caller->hang_up();
  } else {
    ASSERT_EQ(shutdown(caller->fd(), SHUT_WR), 0);
  }
  expect_ended_saved("send waiting, " + kind + " half-closed", kCarrierLost, closed);
}

INSTANTIATE_TEST_SUITE_P(Hangups, HalfClosedLine, ::testing::Values("pipes", "socket"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param);
                         });

}  // namespace
