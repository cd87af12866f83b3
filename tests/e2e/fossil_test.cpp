// Remote visits of the real binary on the FOSSIL backend: the connection
// is the door's stdin and stdout, as a BBS hands it over, and stderr goes
// to the caller too, so any diagnostic would reach the caller's screen.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <regex>

#include "tests/e2e/e2e_util.h"

namespace {

constexpr char kProbe[] = "\x1b[6n";
constexpr char kPause[] = "Press enter to continue....";

std::string without_colours(const std::string& bytes) {
  return std::regex_replace(bytes, std::regex("\x1b\\[[0-9;]*m"), "");
}

class FossilVisit : public ::testing::Test {
 protected:
  void SetUp() override {
    // A write to a door that has just gone must fail, not end the tests.
    old_pipe_ = signal(SIGPIPE, SIG_IGN);
    install.use_line("FOSSIL");
    install.quiet_day();
    install.age("LORD/PLAYER.DAT");
    daily_before = install.read("VMOTH/VMOTH_PD.DAT");
  }
  void TearDown() override { signal(SIGPIPE, old_pipe_); }

  void start_on_socket_pair() {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    caller = std::make_unique<e2e::Far>(pair[0]);
    e2e::start_on(door, VMOTH_BINARY, install, e2e::door_environment(install), pair[1], pair[1],
                  pair[1]);
    ::close(pair[1]);
  }

  void start_on_pipes() {
    caller = e2e::start_on_pipes(door, VMOTH_BINARY, install, e2e::door_environment(install));
  }

  void answer_probe() {
    ASSERT_TRUE(caller->wait_for(kProbe)) << caller->seen;
    caller->send("\x1b[1;1R");
  }

  e2e::Installation install{VMOTH_SOURCE_DIR};
  std::string daily_before;
  e2e::Door door;
  std::unique_ptr<e2e::Far> caller;

 private:
  void (*old_pipe_)(int) = SIG_DFL;
};

TEST_F(FossilVisit, WholeVisitOnASocketSendsOnlyTheGame) {
  start_on_socket_pair();
  answer_probe();
  ASSERT_TRUE(caller->wait_for(kPause));
  caller->press("\r");
  ASSERT_TRUE(caller->wait_for("the small cabin and step inside."));
  ASSERT_TRUE(caller->wait_for(kPause));
  caller->press("\r");
  ASSERT_TRUE(caller->wait_for("So, where are ya headed to?"));
  EXPECT_NE(caller->seen.find(std::string(78, '\xDC')), std::string::npos);
  caller->press("r");
  ASSERT_TRUE(caller->wait_for(kPause));
  caller->press("\r");
  ASSERT_TRUE(caller->wait_closed()) << "the door kept the connection open";
  ASSERT_TRUE(door.wait(5000));
  EXPECT_EQ(door.status, 0);

  // The first bytes are the door's probe and the last its farewell line
  // (and the colour it leaves behind), then the caller's terminal given
  // back with the cursor below the farewell: nothing of its own went out
  // before or after the game.
  const std::string& seen = caller->seen;
  EXPECT_TRUE(seen.starts_with(kProbe)) << seen.substr(0, 80);
  const std::string farewell = "Returning you to the " + std::string("Town Square") +
                               std::string(19, ' ') + "\r\n" + "\x1b[r\x1b[?6l\x1b[19;1H";
  const std::string plain = without_colours(seen);
  EXPECT_TRUE(plain.ends_with(farewell))
      << plain.substr(plain.size() - std::min<size_t>(plain.size(), 80));

  EXPECT_TRUE(install.written_since_aged("LORD/PLAYER.DAT"));
  EXPECT_EQ(install.read("LORD/PLAYER.DAT"), sample::player_file());
  const auto node = e2e::lines_of(install.read("LORD/INFO.1"));
  ASSERT_EQ(node.size(), 14u);
  EXPECT_EQ(node[11], "FOSSIL");
  // The return to town saves the daily record, in the save's own number
  // form, with today's counters kept.
  const auto daily = e2e::lines_of(install.read("VMOTH/VMOTH_PD.DAT"));
  ASSERT_EQ(daily.size(), 21u);
  EXPECT_EQ(daily[2], e2e::lines_of(daily_before)[2]);
  EXPECT_EQ(daily[10], " 3 ");
  EXPECT_EQ(daily[11], " 3 ");
  EXPECT_FALSE(install.exists("VMOTH/ZOZORI.ERR"));
}

// A caller on a raw socket: a telnet client's negotiation and other bytes
// no key is made of reach the door as they are, and none of them may do
// what only a key does.
TEST_F(FossilVisit, TelnetAndBrokenBytesChangeNothingAtTheMenu) {
  using namespace std::string_literals;
  start_on_socket_pair();
  answer_probe();
  ASSERT_TRUE(caller->wait_for(kPause));
  caller->press("\r");
  ASSERT_TRUE(caller->wait_for(kPause));
  caller->press("\r");
  ASSERT_TRUE(caller->wait_for("So, where are ya headed to?"));
  // The menu's read begins behind its cursor move to the prompt.
  ASSERT_TRUE(caller->wait_for("\x1b[15;28H"));
  const std::size_t mark = caller->seen.rfind("\x1b[15;28H") + 8;
  std::string csi = "\x1b[";
  for (int i = 1; i <= 100; ++i) csi += std::to_string(i) + ";";
  const std::string junk = "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x22\xff\xfd\x27"s +
                           "\xff\xfa\x18\x00XTERM\xff\xf0\xff\xff\xff\xf1"s + csi + "B" +
                           "\x80\xbf\0\xc3\xa9\x1b"s;
  // The ESC that ends the junk and the first "*" are Alt+*: no key either.
  caller->press(junk + "**");
  ASSERT_TRUE(caller->wait_for("'s stats")) << caller->seen.substr(mark);
  EXPECT_TRUE(without_colours(caller->seen.substr(mark)).starts_with("\x1b[2J\x1b[H"))
      << caller->seen.substr(mark, 80);
  ASSERT_TRUE(caller->wait_for(kPause));
  EXPECT_TRUE(door.running());
  caller->hang_up();
  ASSERT_TRUE(door.wait(5000));
  EXPECT_EQ(door.status, 1);
  EXPECT_TRUE(e2e::logged(install, "Carrier Lost!!, Terminating..."));
}

TEST_F(FossilVisit, EndOfInputOnPipesIsALostCarrier) {
  start_on_pipes();
  answer_probe();
  ASSERT_TRUE(caller->wait_for(kPause));
  const std::size_t prompt_end = caller->seen.size();
  caller->hang_up();  // the BBS closes the door's stdin
  ASSERT_TRUE(caller->wait_closed()) << "the door kept its stdout open";
  ASSERT_TRUE(door.wait(5000));
  EXPECT_EQ(door.status, 1);
  EXPECT_TRUE(e2e::logged(install, "Carrier Lost!!, Terminating..."));
  EXPECT_TRUE(install.written_since_aged("LORD/PLAYER.DAT"));
  // The day is saved with the record, counters kept.
  EXPECT_EQ(e2e::day_lines(install.read("VMOTH/VMOTH_PD.DAT")), e2e::day_lines(daily_before, true));

  // After the prompt at most a colour change; no text of the fatal stop
  // and no diagnostics on stdout or stderr.
  EXPECT_TRUE(caller->seen.starts_with(kProbe));
  EXPECT_EQ(without_colours(caller->seen.substr(prompt_end)), "");
}

// A BBS often hands the caller over on a pseudo-terminal. A failure in
// start-up after the node file has said FOSSIL must not put the sysop's
// screen (alternate screen, raw mode, UTF-8) on the caller's line.
TEST_F(FossilVisit, StartUpFailureOnATerminalLineShowsTheCallerNoLocalScreen) {
  install.set_node_line(6, "Somebody Else");
  int master = -1;
  e2e::start_in_terminal(door, VMOTH_BINARY, install, e2e::door_environment(install), master);
  caller = std::make_unique<e2e::Far>(master);
  ASSERT_TRUE(door.wait(5000));
  caller->wait_closed(1000);
  EXPECT_EQ(door.status, 1);
  EXPECT_NE(install.read("LORD/ZOZORI.ERR").find("Lord PLAYER.DAT Corrupt!!!, Terminating..."),
            std::string::npos);
  EXPECT_EQ(caller->seen.find("\x1b[?1049h"), std::string::npos) << caller->seen;
  EXPECT_FALSE(install.written_since_aged("LORD/PLAYER.DAT"));
}

}  // namespace
