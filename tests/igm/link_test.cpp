// The public link factories: the local link, and the serial link that
// becomes the UART or the FOSSIL backend at open.
#include "igm/link.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "igm/signals.h"
#include "tests/igm/link_test_util.h"

namespace igm {
namespace {

using link_test::read_far;
using link_test::receive;
using link_test::write_far;

constexpr int kSendTimeoutMs = 50;

TEST(LocalLink, IsALineWhereNothingHappens) {
  auto link = make_local_link();
  LinkOpen how;
  how.port = 0;
  int irq = 7;
  EXPECT_TRUE(link->open(how, irq).is_ok());
  EXPECT_EQ(irq, 7);
  link->set_carrier_watch(2);
  link->send("dropped");
  EXPECT_FALSE(link->byte_waiting());
  EXPECT_EQ(link->input_fd(), -1);
  link->dtr(0);
  EXPECT_FALSE(link->carrier_lost());
  link->close();
}

TEST(SerialLink, BeforeOpenIsNoLineAtAll) {
  auto link = make_serial_link(Environment{}, kSendTimeoutMs);
  link->set_carrier_watch(2);
  link->send("dropped");
  EXPECT_FALSE(link->byte_waiting());
  EXPECT_FALSE(link->carrier_lost());
  EXPECT_EQ(link->input_fd(), -1);
  link->close();
}

TEST(SerialLink, FossilOffOpensTheComPortsDevice) {
  int master = -1;
  int slave = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  auto link = make_serial_link(Environment({{"ZOZORI_COM2", name}}), kSendTimeoutMs);
  LinkOpen how;
  how.port = 2;
  int irq = 0;
  const Status opened = link->open(how, irq);
  ASSERT_TRUE(opened.is_ok()) << opened.message();
  link->send("hello");
  EXPECT_EQ(read_far(master, 5), "hello");
  write_far(master, "y");
  EXPECT_EQ(receive(*link, 1), "y");
  link->close();
  ::close(master);
  ::close(slave);
}

// Exit codes of the child that runs the door's side on its own stdio.
enum ChildStatus { kChildOk = 0, kChildOpenFailed = 10, kChildWrongIrq, kChildNoByte, kChildLost };

// Runs the FOSSIL backend in a child whose stdin and stdout are `line`, so
// that the test's own stdout stays out of it; `host` is the test's end.
// Returns the child's pid.
pid_t run_fossil_child(int line, int host, bool expect_driver) {
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(host);
    dup2(line, STDIN_FILENO);
    dup2(line, STDOUT_FILENO);
    if (!expect_driver) ::close(STDIN_FILENO);
    auto link = make_serial_link(Environment{}, kSendTimeoutMs);
    LinkOpen how;
    how.port = 1;
    how.fossil = true;
    int irq = 0;
    if (!link->open(how, irq)) _exit(kChildOpenFailed);
    if (!expect_driver) _exit(irq == 0x1954 ? kChildWrongIrq : kChildOk);
    if (irq != 0x1954) _exit(kChildWrongIrq);
    link->set_carrier_watch(2);
    link->send("ready");
    if (receive(*link, 1) != "!") _exit(kChildNoByte);
    // The host hangs up next: the child must see it, not die of it.
    for (int tries = 0; !link->carrier_lost(); ++tries) {
      if (tries == 100) _exit(kChildLost);
      if (!link->byte_waiting()) link_test::wait_readable(link->input_fd());
      link->send("?");
    }
    link->close();
    _exit(kChildOk);
  }
  return pid;
}

int wait_child(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SerialLink, FossilOnUsesStdinAndStdout) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  const pid_t child = run_fossil_child(sv[1], sv[0], true);
  ::close(sv[1]);
  EXPECT_EQ(read_far(sv[0], 5), "ready");
  write_far(sv[0], "!");
  ::close(sv[0]);
  EXPECT_EQ(wait_child(child), kChildOk);
}

TEST(SerialLink, FossilOnWithoutStdinAnswersNoDriver) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  const pid_t child = run_fossil_child(sv[1], sv[0], false);
  ::close(sv[1]);
  EXPECT_EQ(wait_child(child), kChildOk);
  ::close(sv[0]);
}

}  // namespace
}  // namespace igm
