// Remote visits of the real binary on the UART backend: a pseudo-terminal
// stands in for COM1, the test plays the caller on its master side. The
// door's own stdin and stdout are not terminals, so its local console is
// headless.
#include <gtest/gtest.h>

#include <iostream>
#include <regex>

#include "tests/e2e/e2e_util.h"

namespace {

constexpr char kProbe[] = "\x1b[6n";
constexpr char kPause[] = "Press enter to continue....";
constexpr char kMenuPrompt[] = "So, where are ya headed to?";
constexpr char kCarrierLost[] = "Carrier Lost!!, Terminating...";
constexpr int kExitFatal = 1;

class SerialVisit : public ::testing::Test {
 protected:
  void SetUp() override {
    install.use_line("UART");
    install.quiet_day();
    install.age("LORD/PLAYER.DAT");
    daily_before = install.read("VMOTH/VMOTH_PD.DAT");
    int master = -1, slave = -1;
    char name[128];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    // Kept open for the whole run: a master without any open slave reads
    // as hung up. The door gets the hang-up all the same when the master
    // goes, and must not inherit either side.
    slave_ = slave;
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    caller = std::make_unique<e2e::Far>(master);
    const int null_fd = ::open("/dev/null", O_RDWR);
    const int log_fd = ::open(install.path("door.stderr").c_str(), O_WRONLY | O_CREAT, 0644);
    e2e::start_on(door, VMOTH_BINARY, install,
                  e2e::door_environment(install, {"ZOZORI_COM1=" + std::string(name)}), null_fd,
                  null_fd, log_fd);
    ::close(null_fd);
    ::close(log_fd);
  }

  void TearDown() override {
    door.wait(5000);
    ::close(slave_);
    const std::string diagnostics = install.read("door.stderr");
    EXPECT_EQ(diagnostics, "") << "the door wrote to stderr";
  }

  // Answers the probe as an ANSI terminal does, then takes the caller
  // through the two title screens to the main menu.
  void reach_main_menu() {
    ASSERT_TRUE(caller->wait_for(kProbe)) << caller->seen;
    caller->send("\x1b[1;1R");
    ASSERT_TRUE(caller->wait_for(kPause));
    caller->press("\r");
    ASSERT_TRUE(caller->wait_for("the small cabin and step inside."));
    ASSERT_TRUE(caller->wait_for(kPause));
    caller->press("\r");
    ASSERT_TRUE(caller->wait_for(kMenuPrompt)) << caller->seen;
  }

  // A run that ended as a lost carrier: logged in the game directory,
  // the daily record, the player record and the node file written back.
  void expect_ended_as_carrier_loss() {
    ASSERT_TRUE(door.wait(5000)) << "the door is still running";
    EXPECT_EQ(door.status, kExitFatal);
    EXPECT_TRUE(e2e::logged(install, kCarrierLost)) << install.read("VMOTH/ZOZORI.ERR");
    EXPECT_FALSE(install.exists("LORD/ZOZORI.ERR"));
    EXPECT_TRUE(install.written_since_aged("LORD/PLAYER.DAT"));
    EXPECT_EQ(install.read("LORD/PLAYER.DAT"), sample::player_file());
    const auto node = e2e::lines_of(install.read("LORD/INFO.1"));
    ASSERT_EQ(node.size(), 14u);
    EXPECT_TRUE(node[4] == "60" || node[4] == "59") << node[4];
    EXPECT_EQ(node[8], "1");
    EXPECT_EQ(node[11], "UART");
    EXPECT_EQ(e2e::day_lines(install.read("VMOTH/VMOTH_PD.DAT")),
              e2e::day_lines(daily_before, true));
  }

  e2e::Installation install{VMOTH_SOURCE_DIR};
  std::string daily_before;
  e2e::Door door;
  std::unique_ptr<e2e::Far> caller;

 private:
  int slave_ = -1;
};

TEST_F(SerialVisit, AnsiCallerGetsCp437ColourAndHangingUpSavesTheRecord) {
  reach_main_menu();
  const std::string& seen = caller->seen;
  // The probe's answer kept ANSI on: scrolling region and origin mode.
  EXPECT_NE(seen.find("\x1b[1;24r\x1b[?6h"), std::string::npos);
  EXPECT_NE(seen.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(seen.find('\f'), std::string::npos);
  // The main menu's box in CP437, the title in bright magenta.
  EXPECT_NE(seen.find(std::string(78, '\xDC')), std::string::npos);
  EXPECT_NE(seen.find("\xDB\x1b[1;35m" + std::string(30, ' ') + "The Velvet Moth"),
            std::string::npos);
  EXPECT_NE(seen.find("\x1b[0;35m"), std::string::npos);
  EXPECT_EQ(seen.find("\xE2\x96"), std::string::npos) << "UTF-8 block glyphs on the line";

  caller->hang_up();
  expect_ended_as_carrier_loss();
}

TEST_F(SerialVisit, SilentTerminalGetsPlainTextWithFormFeeds) {
  const auto start = e2e::Clock::now();
  ASSERT_TRUE(caller->wait_for(kProbe));
  ASSERT_TRUE(caller->wait_for(kPause, 8000)) << caller->seen;
  std::cout << "[ probe    ] a silent terminal reached the first prompt after "
            << e2e::elapsed_ms(start) << " ms\n";
  // Cursor positioning goes out whatever the mode; nothing else may.
  const std::string after_probe = std::regex_replace(
      caller->seen.substr(caller->seen.find(kProbe) + 4), std::regex("\x1b\\[\\d+;\\d+H"), "");
  EXPECT_EQ(after_probe.find('\x1b'), std::string::npos) << "an ANSI sequence without ANSI";
  EXPECT_NE(after_probe.find('\f'), std::string::npos);

  caller->hang_up();
  expect_ended_as_carrier_loss();
}

// The caller's side of the line closes (no SIGHUP reaches a door that the
// line is no controlling terminal of) while the door waits for the news,
// which another node holds: a hang-up, not the news file's error.
TEST_F(SerialVisit, LineClosedDuringALockWaitIsALostCarrier) {
  reach_main_menu();
  const e2e::HeldLock news(install.path("LORD/LOGNOW.TXT"));
  ASSERT_TRUE(e2e::look_around_into_the_news_wait(*caller, news)) << caller->seen;
  caller->hang_up();
  ASSERT_TRUE(door.wait(8000)) << "the door is still running";
  EXPECT_EQ(door.status, kExitFatal);
  const std::string log = install.read("VMOTH/ZOZORI.ERR");
  EXPECT_NE(log.find(kCarrierLost), std::string::npos) << log;
  EXPECT_EQ(log.find("#70"), std::string::npos) << log;
  EXPECT_TRUE(install.written_since_aged("LORD/PLAYER.DAT"));
}

// A BBS kills a door some ten seconds after SIGHUP; the record must be
// saved well before that.
TEST_F(SerialVisit, SighupSavesAndEndsTheRunPromptly) {
  reach_main_menu();
  const auto sent = e2e::Clock::now();
  ASSERT_EQ(kill(door.pid, SIGHUP), 0);
  ASSERT_TRUE(door.wait(8000)) << "the door is still running after SIGHUP";
  const int took = e2e::elapsed_ms(sent);
  std::cout << "[ sighup   ] the door ended " << took << " ms after SIGHUP\n";
  RecordProperty("sighup_to_exit_ms", took);
  expect_ended_as_carrier_loss();
}

// A BBS that hands its serial line over as the door's stdio: the line
// named as COM1 is the door's own terminal, which the sysop never sees.
TEST(SerialLineOnStdio, CallerGetsNoLocalScreen) {
  e2e::Installation install{VMOTH_SOURCE_DIR};
  install.use_line("UART");
  install.quiet_day();
  e2e::Terminal line = e2e::open_terminal();
  e2e::Door door;
  e2e::start_in_terminal(door, VMOTH_BINARY, install,
                         e2e::door_environment(install, {"ZOZORI_COM1=" + line.name}), line);
  e2e::Far caller(line.master);
  ASSERT_TRUE(caller.wait_for(kProbe)) << caller.seen;
  caller.send("\x1b[1;1R");
  ASSERT_TRUE(caller.wait_for(kPause));
  EXPECT_TRUE(caller.seen.starts_with(kProbe)) << caller.seen.substr(0, 80);
  EXPECT_EQ(caller.seen.find("\x1b[?1049h"), std::string::npos) << "the local screen went out";
  EXPECT_EQ(caller.seen.find("\xE2\x96"), std::string::npos) << "UTF-8 on the line";
  caller.hang_up();
  ASSERT_TRUE(door.wait(5000));
  EXPECT_EQ(door.status, kExitFatal);
  EXPECT_TRUE(e2e::logged(install, kCarrierLost));
}

}  // namespace
