// A sysop's window named by ZOZORI_LOCAL that the real door cannot use: a
// device that does not open, a terminal smaller than 80x25. The remote
// caller's visit goes on without a local screen, and the log says why,
// once.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include "tests/e2e/e2e_util.h"

namespace {

constexpr char kPause[] = "Press enter to continue....";

struct UnusableWindow {
  const char* name;
  int columns, rows;   // a terminal of this size; 0 for a device that does not exist
  const char* reason;  // what the log says after "ZOZORI_LOCAL <device>"
};

class UnusableLocalScreen : public ::testing::TestWithParam<UnusableWindow> {};

TEST_P(UnusableLocalScreen, IsLoggedOnceAndTheVisitGoesOn) {
  const UnusableWindow& c = GetParam();
  const auto old_pipe = signal(SIGPIPE, SIG_IGN);
  e2e::Installation install{VMOTH_SOURCE_DIR};
  install.use_line("FOSSIL");
  install.quiet_day();
  install.age("LORD/INFO.1");

  e2e::Terminal window;
  std::string device = "/nonexistent/tty";
  if (c.columns > 0) {
    window = e2e::open_terminal();
    winsize size{};
    size.ws_col = static_cast<unsigned short>(c.columns);
    size.ws_row = static_cast<unsigned short>(c.rows);
    ASSERT_EQ(ioctl(window.master, TIOCSWINSZ, &size), 0);
    device = window.name;
  }

  int to_door[2], from_door[2];
  ASSERT_EQ(pipe(to_door), 0);
  ASSERT_EQ(pipe(from_door), 0);
  e2e::Far caller(from_door[0], to_door[1]);
  e2e::Door door;
  e2e::start_on(door, VMOTH_BINARY, install,
                e2e::door_environment(install, {"ZOZORI_LOCAL=" + device}), to_door[0],
                from_door[1], from_door[1]);
  ::close(to_door[0]);
  ::close(from_door[1]);

  ASSERT_TRUE(caller.wait_for("\x1b[6n")) << caller.seen;
  caller.send("\x1b[1;1R");
  for (const char* key : {"\r", "\r"}) {
    ASSERT_TRUE(caller.wait_for(kPause)) << caller.seen;
    caller.press(key);
  }
  ASSERT_TRUE(caller.wait_for("So, where are ya headed to?"));
  caller.press("r");
  ASSERT_TRUE(caller.wait_for(kPause));
  caller.press("\r");
  ASSERT_TRUE(door.wait(5000));
  EXPECT_EQ(door.status, 0);
  EXPECT_TRUE(install.written_since_aged("LORD/INFO.1"));

  const auto log = e2e::lines_of(install.read("LORD/ZOZORI.ERR"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].substr(19),
            "ZOZORI_LOCAL " + device + c.reason + " The visit goes on without the local screen.");
  EXPECT_FALSE(install.exists("VMOTH/ZOZORI.ERR"));
  if (window.master >= 0) {
    ::close(window.master);
    ::close(window.slave);
  }
  signal(SIGPIPE, old_pipe);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, UnusableLocalScreen,
    ::testing::Values(
        UnusableWindow{"missing_device", 0, 0, " cannot be opened (No such file or directory)."},
        UnusableWindow{"terminal_too_small", 70, 20,
                       ": The local terminal is 70x20; the door needs at least 80x25."}),
    [](const ::testing::TestParamInfo<UnusableWindow>& param) { return param.param.name; });

}  // namespace
