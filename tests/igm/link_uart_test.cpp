// The UART backend on a pseudo-terminal: the test holds the master side,
// the caller's end of the line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "igm/link_backends.h"
#include "igm/signals.h"
#include "tests/igm/link_test_util.h"

namespace igm {
namespace {

using link_test::read_far;
using link_test::receive;
using link_test::write_far;

constexpr int kSendTimeoutMs = 50;

// The test keeps its own slave descriptor beside the one the link opens by path. Terminal settings
// belong to the device and not to a descriptor, so slave_ can prepare them before open and see
// what the link made of them.
class UartOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_hangup_flag();
    char name[256] = {};
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    // openpty has written the slave's path into name; this variable makes it the device of port 1,
    // the port that open() below asks for.
    env_.set("ZOZORI_COM1", name);
    link_ = link_detail::make_uart_link(env_, kSendTimeoutMs);
  }
  void TearDown() override {
    link_.reset();
    if (master_ >= 0) ::close(master_);
    ::close(slave_);
    reset_hangup_flag();
  }

  termios slave_termios() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  void set_slave_termios(const termios& t) { ASSERT_EQ(tcsetattr(slave_, TCSANOW, &t), 0); }

  // Keeps the message in error_ so that a failed assertion can print it. It may be called again on
  // the same link after close, as the table tests do.
  bool open(int32_t baud = 0, int handshake = 0) {
    LinkOpen how;
    how.port = 1;
    how.baud = baud;
    how.handshake = handshake;
    int irq = 0;
    const Status opened = link_->open(how, irq);
    error_ = opened.message();
    return opened.is_ok();
  }

  void close_master() {
    ::close(master_);
    // Marks the master as closed so that TearDown does not close the number a second time.
    master_ = -1;
  }

  int master_ = -1;
  int slave_ = -1;
  Environment env_;
  std::unique_ptr<Link> link_;
  std::string error_;
};

TEST_F(UartOnPty, RunsRawEightNoneOneAndPassesEveryByteUnchanged) {
  termios cooked = slave_termios();
  cooked.c_lflag |= ICANON | ECHO | ISIG;
  cooked.c_iflag |= ICRNL | ISTRIP;
  cooked.c_oflag |= OPOST | ONLCR;
  // Seven bits, parity and two stop bits, the reverse of what open must set, so each check below
  // fails if open leaves its flag alone.
  cooked.c_cflag = (cooked.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
  set_slave_termios(cooked);

  ASSERT_TRUE(open()) << error_;
  const termios t = slave_termios();
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | ISTRIP), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);

  // CP437 and control bytes go out as they are: no CR added, no high bit cut.
  const std::string out("A\nB\r\x80\xb3\xff\0\x1b[6n", 12);
  link_->send(out);
  EXPECT_EQ(read_far(master_, out.size()), out);

  // Nor is anything made of them coming in: CR stays CR, ^C is a byte.
  const std::string in("x\r\n\x03\xb3\0\x1b[1;1R", 13);
  write_far(master_, in);
  EXPECT_EQ(receive(*link_, in.size()), in);
  // All 13 bytes, the literal's terminator included, have been taken; anything left would be a
  // byte added on the way in.
  EXPECT_FALSE(link_->byte_waiting());
}

TEST_F(UartOnPty, HandshakeModesSetTheFlowControlFlags) {
  struct Case {
    int handshake;
    bool xon_xoff;
    bool rts_cts;
  };
  for (const Case c :
       {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{3, true, true}}) {
    SCOPED_TRACE(c.handshake);
    // Start from the opposite of what the mode wants, so stale flags show.
    termios before = slave_termios();
    // For handshake 1 this clears IXON and IXOFF and the next line sets CRTSCTS, so open has to
    // switch the one on and the other off.
    before.c_iflag = c.xon_xoff ? before.c_iflag & ~(IXON | IXOFF) : before.c_iflag | IXON | IXOFF;
    before.c_cflag = c.rts_cts ? before.c_cflag & ~CRTSCTS : before.c_cflag | CRTSCTS;
    set_slave_termios(before);

    ASSERT_TRUE(open(0, c.handshake)) << error_;
    const termios t = slave_termios();
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.xon_xoff);
    EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xon_xoff);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rts_cts);
    link_->close();
  }
}

TEST_F(UartOnPty, SpeedZeroKeepsTheDevicesSpeedAndOthersAreSet) {
  struct Case {
    int32_t baud;
    speed_t expected;
  };
  for (const Case c : {Case{0, B2400}, Case{19200, B19200}, Case{115200, B115200}}) {
    SCOPED_TRACE(c.baud);
    termios before = slave_termios();
    // Every round starts at 2400, so speed 0 passes only if open leaves it alone, and the other
    // two only if open changes it.
    cfsetspeed(&before, B2400);
    set_slave_termios(before);
    ASSERT_TRUE(open(c.baud)) << error_;
    const termios t = slave_termios();
    EXPECT_EQ(cfgetospeed(&t), c.expected);
    link_->close();
  }
}

TEST_F(UartOnPty, ASpeedNoDeviceCanDoIsRefusedAndLeavesTheDeviceAlone) {
  termios before = slave_termios();
  before.c_lflag |= ICANON;
  set_slave_termios(before);

  EXPECT_FALSE(open(12345));
  EXPECT_NE(error_.find("12345"), std::string::npos) << error_;
  EXPECT_NE(error_.find("COM1"), std::string::npos) << error_;
  // Canonical mode is still on, so the speed was refused before the device was switched to raw.
  EXPECT_NE(slave_termios().c_lflag & ICANON, 0u);
  EXPECT_EQ(link_->input_fd(), -1);
}

TEST_F(UartOnPty, CloseRestoresTheDeviceButNeverArmsTheHangUp) {
  termios before = slave_termios();
  before.c_lflag |= ICANON | ECHO;
  before.c_iflag |= ICRNL | IXON;
  before.c_cflag |= HUPCL;
  cfsetspeed(&before, B2400);
  set_slave_termios(before);
  before = slave_termios();

  // A new speed and both kinds of flow control, so that close has more than the raw mode to undo.
  ASSERT_TRUE(open(38400, 3)) << error_;
  link_->close();
  const termios after = slave_termios();
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  // The one flag not given back. With HUPCL set, the last close of the device drops the modem
  // lines, which would cut off a caller who is meant to return to the BBS.
  EXPECT_EQ(after.c_cflag, before.c_cflag & ~HUPCL);
  EXPECT_EQ(cfgetospeed(&after), B2400);
  EXPECT_EQ(link_->input_fd(), -1);
}

TEST_F(UartOnPty, OtherSidesHangUpIsCarrierLossOnlyOnceWatched) {
  ASSERT_TRUE(open()) << error_;
  close_master();
  // Closing the master hangs up the slave. Reading and sending on the dead line must both return
  // quietly while the watch is off, and the loss must still be known when it is turned on.
  EXPECT_FALSE(link_->byte_waiting());
  EXPECT_FALSE(link_->carrier_lost());
  link_->send("nobody hears this");
  link_->set_carrier_watch(2);
  EXPECT_TRUE(link_->carrier_lost());
  EXPECT_FALSE(link_->byte_waiting());
}

TEST_F(UartOnPty, ALineThatTakesNothingGivesUpAfterTheSendTimeout) {
  ASSERT_TRUE(open()) << error_;
  link_->set_carrier_watch(2);
  // The master never reads: the pty's buffer fills and stays full.
  link_->send(std::string(1 << 20, 'x'));
  // The master is still open, so this loss comes from the time-out and not from a hang-up.
  EXPECT_TRUE(link_->carrier_lost());
}

TEST_F(UartOnPty, DtrZeroWithoutModemLinesStopsUsingTheLine) {
  ASSERT_TRUE(open()) << error_;
  link_->set_carrier_watch(2);
  link_->dtr(0);
  EXPECT_TRUE(link_->carrier_lost());
  // A pseudo-terminal has no DTR to drop, so the link lets go of the device instead, and later
  // sends and input no longer pass through it.
  EXPECT_EQ(link_->input_fd(), -1);
  link_->send("dropped");
  write_far(master_, "k");
  EXPECT_FALSE(link_->byte_waiting());
  link_->close();
  // FIONREAD on the master counts what the slave side has written and nobody has read; 0 shows
  // that the dropped text never reached the line. Starting at -1 keeps an unfilled value from
  // passing.
  int pending = -1;
  ASSERT_EQ(ioctl(master_, FIONREAD, &pending), 0);
  EXPECT_EQ(pending, 0);
}

TEST_F(UartOnPty, SighupIsCarrierLossNotDeath) {
  ASSERT_TRUE(open()) << error_;
  link_->set_carrier_watch(2);
  EXPECT_FALSE(link_->carrier_lost());
  // raise returns only after the handler has run, so the next line can check the result without
  // waiting.
  raise(SIGHUP);
  EXPECT_TRUE(link_->carrier_lost());
  EXPECT_FALSE(link_->byte_waiting());
  // A wait that begins after the signal still ends at once: the door's
  // key wait sleeps up to a minute.
  ASSERT_GE(hangup_wake_fd(), 3) << "never on the caller's stdin, stdout or stderr";
  pollfd woken{hangup_wake_fd(), POLLIN, 0};
  // With a wait of 0, poll returns 1 only if the descriptor is readable already.
  EXPECT_EQ(poll(&woken, 1, 0), 1);
}

TEST(UartDevice, ADeviceThatCannotBeOpenedIsAClearError) {
  struct Case {
    const char* com1;  // nullptr: no ZOZORI_COM1
    int port;
    const char* mentions;
  };
  // Three ways to fail: a path that does not exist, a device that opens but is no terminal, and a
  // port without a variable, which falls back to /dev/ttyS with the port number less one, so 99
  // gives ttyS98.
  for (const Case c : {Case{"/nonexistent/ttyX", 1, "/nonexistent/ttyX"},
                       Case{"/dev/null", 1, "not a terminal"}, Case{nullptr, 99, "/dev/ttyS98"}}) {
    SCOPED_TRACE(c.mentions);
    Environment env;
    if (c.com1) env.set("ZOZORI_COM1", c.com1);
    auto link = link_detail::make_uart_link(env, kSendTimeoutMs);
    LinkOpen how;
    how.port = c.port;
    int irq = 0;
    const Status opened = link->open(how, irq);
    const std::string error = opened.message();
    EXPECT_FALSE(opened.is_ok());
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace igm
