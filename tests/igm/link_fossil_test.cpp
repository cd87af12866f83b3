// The FOSSIL backend on the connections a host hands over: a socket, a pair
// of pipes, a pseudo-terminal. The test holds the host's ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "igm/link_backends.h"
#include "igm/signals.h"
#include "tests/igm/link_test_util.h"
#include "tests/support/hang_guard.h"

namespace igm {
namespace {

using link_test::read_far;
using link_test::receive;
using link_test::write_far;

// Short, because a test whose peer never reads has to sit this wait out before send gives up.
constexpr int kSendTimeoutMs = 50;
// What open leaves in irq when both handles are usable; for unusable ones the tests only ask for
// some other value.
constexpr int kDriverPresent = 0x1954;

// The door's descriptors and the host's ends of one connection.
struct Connection {
  // On a socket or a terminal both door fields hold one number, and so do both host fields. Code
  // that closes must therefore treat equal numbers as a single descriptor.
  int door_in = -1;
  int door_out = -1;
  int host_reads = -1;   // what the door sends arrives here
  int host_writes = -1;  // what is written here arrives at the door

  static Connection socket() {
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    return {sv[0], sv[0], sv[1], sv[1]};
  }
  // pipe() puts the read end at [0] and the write end at [1], so the two pipes are crossed: the
  // door reads to_door[0], which the host fills through to_door[1], and from_door runs the other
  // way.
  static Connection pipes() {
    int to_door[2], from_door[2];
    EXPECT_EQ(pipe(to_door), 0);
    EXPECT_EQ(pipe(from_door), 0);
    return {to_door[0], from_door[1], from_door[0], to_door[1]};
  }
  // On a socket this ends both directions, since host_writes holds the same number and becomes -1
  // with it.
  void close_host_reads() { close_fd(host_reads); }
  void close_host_writes() { close_fd(host_writes); }
  void close_all() {
    for (int* fd : {&door_in, &door_out, &host_reads, &host_writes}) close_fd(*fd);
  }

 private:
  // Clears every field that shares the number, then closes it once: {5, 5, 6, 6} becomes {-1, -1,
  // 6, 6} with a single close of 5. A second close could hit an unrelated descriptor that had been
  // given the number since. The copy in `was` is needed because fd is itself one of the fields the
  // loop resets.
  void close_fd(int& fd) {
    const int was = fd;
    for (int* each : {&door_in, &door_out, &host_reads, &host_writes}) {
      if (*each == was) *each = -1;
    }
    if (was >= 0) ::close(was);
  }
};

struct Kind {
  const char* name;
  std::function<Connection()> make;
};
const Kind kKinds[] = {{"socket", Connection::socket}, {"pipes", Connection::pipes}};

// A descriptor number that is not open.
int closed_fd() {
  // dup hands out the lowest free number, so this is a plausible descriptor rather than -1. It
  // stays unopened only until something else takes the number, so use it straight away.
  const int fd = dup(STDERR_FILENO);
  ::close(fd);
  return fd;
}

class FossilTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_hangup_flag(); }
  void TearDown() override {
    // The link goes before its descriptors, so that whatever it still does to them meets open ones
    // and not numbers already reused.
    link_.reset();
    line_.close_all();
    reset_hangup_flag();
  }

  // Opens the backend on a fresh connection; returns the driver's answer.
  int open_on(Connection line, int also_fd = -1, int32_t baud = 0,
              int send_timeout_ms = kSendTimeoutMs) {
    // Lets a test call this in a loop: the previous link and line are torn down first, in
    // TearDown's order. From here line_ owns the descriptors passed in, but also_fd stays the
    // caller's to close.
    link_.reset();
    line_.close_all();
    line_ = line;
    link_ = link_detail::make_fossil_link(line_.door_in, line_.door_out, also_fd, send_timeout_ms);
    LinkOpen how;
    how.port = 1;
    how.fossil = true;
    how.baud = baud;
    int irq = 0;
    const Status opened = link_->open(how, irq);
    EXPECT_TRUE(opened.is_ok()) << opened.message();
    return irq;
  }

  Connection line_;
  std::unique_ptr<Link> link_;
};

TEST_F(FossilTest, UsableHandlesAnswerTheDriverAndCarryBytesBothWays) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    EXPECT_EQ(open_on(kind.make()), kDriverPresent);
    link_->set_carrier_watch(2);
    // The length is given because the string holds NULs: nine bytes are written out here, and the
    // literal's own terminator is the tenth.
    const std::string out("\x1b[6n\xb3\xdb\r\n\0", 10);
    link_->send(out);
    EXPECT_EQ(read_far(line_.host_reads, out.size()), out);
    const std::string in("\x1b[24;80R\xff\0", 10);
    write_far(line_.host_writes, in);
    EXPECT_EQ(receive(*link_, in.size()), in);
    EXPECT_FALSE(link_->carrier_lost());
  }
}

TEST_F(FossilTest, UnusableHandlesAnswerNoDriver) {
  struct Case {
    const char* name;
    // Takes a copy of a good pair of pipes and returns only door ends. The original keeps all four
    // descriptors and remains the one that closes them.
    std::function<Connection(Connection)> spoil;
  };
  const Case cases[] = {
      {"stdin write-only",
       [](Connection c) {
         return Connection{c.door_out, c.door_out, -1, -1};
       }},
      {"stdout read-only",
       [](Connection c) {
         return Connection{c.door_in, c.door_in, -1, -1};
       }},
      {"stdin closed",
       [](Connection c) {
         return Connection{closed_fd(), c.door_out, -1, -1};
       }},
      {"stdout closed",
       [](Connection c) {
         return Connection{c.door_in, closed_fd(), -1, -1};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Connection real = Connection::pipes();
    Connection spoiled = c.spoil(real);
    // Built by hand instead of through open_on: line_ would take over the spoiled numbers and
    // close descriptors that `real` closes too.
    link_ = link_detail::make_fossil_link(spoiled.door_in, spoiled.door_out, -1, kSendTimeoutMs);
    LinkOpen how;
    how.fossil = true;
    int irq = 0;
    // Bad handles are not an error of open. The refusal shows only in irq, and the link must then
    // behave as a line that drops output and has no input.
    EXPECT_TRUE(link_->open(how, irq).is_ok());
    EXPECT_NE(irq, kDriverPresent);
    link_->send("nothing");
    EXPECT_FALSE(link_->byte_waiting());
    link_->close();
    link_.reset();
    real.close_all();
  }
}

TEST_F(FossilTest, EndOfInputIsCarrierLossOnlyOnceWatched) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    open_on(kind.make());
    write_far(line_.host_writes, "b");
    line_.close_host_writes();
    // What arrived before the hang-up is still read.
    EXPECT_EQ(receive(*link_, 1), "b");
    // The byte is gone, so this call meets the end of input while nobody watches. The loss must
    // not show yet, but must be reported once the watch is turned on.
    EXPECT_FALSE(link_->byte_waiting());
    EXPECT_FALSE(link_->carrier_lost());
    link_->set_carrier_watch(2);
    EXPECT_TRUE(link_->carrier_lost());
  }
}

TEST_F(FossilTest, AVanishedReaderIsCarrierLossAndSigpipeDoesNotKill) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    open_on(kind.make());
    link_->set_carrier_watch(2);
    line_.close_host_reads();
    // Writing to a pipe or socket with no reader raises SIGPIPE, which by default ends the
    // process, so getting past this line is half of the test.
    link_->send("anyone there?");
    EXPECT_TRUE(link_->carrier_lost());
  }
}

TEST_F(FossilTest, APeerThatStopsReadingMakesSendGiveUp) {
  open_on(Connection::socket());
  const int small = 4096;
  // Small buffers on both sides keep the 1 MiB sent below from fitting in the line. The peer stays
  // open, so only the time-out can end that send.
  setsockopt(line_.door_out, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  setsockopt(line_.host_reads, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  link_->set_carrier_watch(2);
  link_->send(std::string(1 << 20, 'x'));
  EXPECT_TRUE(link_->carrier_lost());
  // Later sends are dropped at once: nothing more reaches the peer.
  char drain[1 << 16];
  // Empties the line so that there is room again; otherwise a late send could fail to arrive
  // merely because the buffers were full. The -1 expected afterwards means no data, where 0 would
  // mean a closed peer.
  while (::recv(line_.host_reads, drain, sizeof drain, MSG_DONTWAIT) > 0) {
  }
  link_->send("late");
  EXPECT_EQ(::recv(line_.host_reads, drain, sizeof drain, MSG_DONTWAIT), -1);
}

// A caller who stopped reading and then closed the way towards the door
// (a pipe closed, a socket shut for writing) has hung up: a send waiting
// for room on the line must see that at once, not at its time-out.
TEST_F(FossilTest, AHalfClosedLineEndsAWaitingSendAtOnce) {
  const testing_support::HangGuard guard;
  // So long that a send returning promptly can only have noticed the half-closed line.
  constexpr int kTenMinutes = 10 * 60 * 1000;
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    open_on(kind.make(), -1, 0, kTenMinutes);
    link_->set_carrier_watch(2);
    // Equal numbers mean a socket. Closing it would also remove the reader, which is a different
    // case, so only its write direction is shut; with pipes the two ends close separately.
    if (line_.host_writes == line_.host_reads) {
      ASSERT_EQ(shutdown(line_.host_writes, SHUT_WR), 0);
    } else {
      line_.close_host_writes();
    }
    link_->send(std::string(1 << 22, 'x'));  // more than any line holds
    EXPECT_TRUE(link_->carrier_lost());
  }
}

TEST_F(FossilTest, DtrZeroShutsASocketDown) {
  open_on(Connection::socket());
  link_->set_carrier_watch(2);
  link_->dtr(0);
  EXPECT_TRUE(link_->carrier_lost());
  char byte;
  ASSERT_TRUE(link_test::wait_readable(line_.host_reads));
  // A read of 0 is end of stream, and it comes although the test has not closed the door's
  // descriptor.
  EXPECT_EQ(::read(line_.host_reads, &byte, 1), 0);
}

TEST_F(FossilTest, DtrZeroLetsGoOfPipesIncludingAStderrOnTheSameLine) {
  Connection line = Connection::pipes();
  // A pipe's reader sees the end only when every copy of the write end is gone. If dtr let go of
  // door_out alone, this copy would keep the line up and the wait below would run out.
  const int stderr_on_line = dup(line.door_out);
  open_on(line, stderr_on_line);
  link_->set_carrier_watch(2);
  link_->dtr(0);
  EXPECT_TRUE(link_->carrier_lost());
  EXPECT_EQ(link_->input_fd(), -1);
  // The host sees the door gone; the door's descriptor numbers stay taken.
  char byte;
  ASSERT_TRUE(link_test::wait_readable(line_.host_reads));
  EXPECT_EQ(::read(line_.host_reads, &byte, 1), 0);
  // F_GETFL fails on a closed number. A number given up here could be handed to the next file
  // opened, and output meant for the line would then land in that file.
  EXPECT_NE(fcntl(line_.door_in, F_GETFL), -1);
  EXPECT_NE(fcntl(stderr_on_line, F_GETFL), -1);
  link_->close();
  ::close(stderr_on_line);
}

TEST_F(FossilTest, CloseGivesBackTheDescriptorFlags) {
  Connection line = Connection::pipes();
  const int in_flags = fcntl(line.door_in, F_GETFL);
  const int out_flags = fcntl(line.door_out, F_GETFL);
  open_on(line);
  // Shows that open really changed the flags, so that the comparison after close proves a restore
  // and not just that nothing happened.
  EXPECT_NE(fcntl(line_.door_in, F_GETFL) & O_NONBLOCK, 0);
  link_->close();
  EXPECT_EQ(fcntl(line_.door_in, F_GETFL), in_flags);
  EXPECT_EQ(fcntl(line_.door_out, F_GETFL), out_flags);
}

TEST_F(FossilTest, ATerminalOnStdinIsRawWhileOpenAndAnySpeedIsFine) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  tcgetattr(slave, &before);
  before.c_lflag |= ICANON | ECHO;
  before.c_oflag |= OPOST | ONLCR;
  tcsetattr(slave, TCSANOW, &before);
  // Read back because tcsetattr reports success even if only some of the changes were taken; the
  // later comparison needs what the terminal really holds.
  tcgetattr(slave, &before);

  EXPECT_EQ(open_on(Connection{slave, slave, master, master}, -1, 19200), kDriverPresent);
  termios raw{};
  tcgetattr(slave, &raw);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  link_->send("a\n");
  // With output processing still on, the newline would arrive as CR LF and the first two bytes
  // would be "a\r".
  EXPECT_EQ(read_far(master, 2), "a\n");

  link_->close();
  termios after{};
  tcgetattr(slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

}  // namespace
}  // namespace igm
