#include "igm/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace igm {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGQUIT};

// Lock-free, so that a handler may touch it.
static_assert(std::atomic<int>::is_always_lock_free);
volatile std::sig_atomic_t g_hangup = 0;
// The first ending signal that came: the log names a stop only when the
// line had not gone before it.
std::atomic<int> g_first{0};
int g_wake[2] = {-1, -1};

// Records the signal and wakes any wait.
void record_first(int sig) {
  int none = 0;
  g_first.compare_exchange_strong(none, sig);
  if (g_wake[1] >= 0) {
    const int saved_errno = errno;
    const ssize_t ignored = write(g_wake[1], "h", 1);  // a full pipe is awake already
    (void)ignored;
    errno = saved_errno;
  }
}

extern "C" void on_hangup(int sig) {
  g_hangup = 1;
  record_first(sig);
}

extern "C" void on_stop(int sig) { record_first(sig); }

void install(int sig, void (*handler)(int), struct sigaction* old) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a blocking poll or write must return so that the door
  // notices the signal at once.
  sa.sa_flags = 0;
  sigaction(sig, &sa, old);
}

// The pipe's ends go above 2: a door started with stdin, stdout or stderr
// closed must not find its wake-up pipe where its caller's line belongs.
void open_wake_pipe() {
  if (g_wake[0] >= 0) return;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  if (ends[0] > 2 && ends[1] > 2) {
    g_wake[1] = ends[1];
    g_wake[0] = ends[0];
    return;
  }
  // Both moved before either is closed, so neither lands on the other's number.
  const int read_end = fcntl(ends[0], F_DUPFD_CLOEXEC, 3);
  const int write_end = fcntl(ends[1], F_DUPFD_CLOEXEC, 3);
  ::close(ends[0]);
  ::close(ends[1]);
  if (read_end < 0 || write_end < 0) {
    if (read_end >= 0) ::close(read_end);
    if (write_end >= 0) ::close(write_end);
    return;
  }
  g_wake[1] = write_end;
  g_wake[0] = read_end;
}

}  // namespace

void install_hangup_handlers() {
  // The kit installs them first thing, and the line again as it opens.
  static bool installed = false;
  if (installed) return;
  installed = true;
  open_wake_pipe();
  install(SIGHUP, on_hangup, nullptr);
  install(SIGPIPE, on_hangup, nullptr);
}

bool hangup_signalled() { return g_hangup != 0; }

StopSignals::StopSignals() {
  for (int k = 0; k < 3; ++k) install(kStopSignals[k], on_stop, &old_[k]);
}

StopSignals::~StopSignals() {
  for (int k = 0; k < 3; ++k) sigaction(kStopSignals[k], &old_[k], nullptr);
}

int stop_signal() {
  const int sig = g_first.load();
  return sig == SIGHUP || sig == SIGPIPE ? 0 : sig;
}

std::string_view signal_name(int sig) {
  switch (sig) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGHUP:
      return "SIGHUP";
    case SIGPIPE:
      return "SIGPIPE";
    default:
      return "a signal";
  }
}

int hangup_wake_fd() { return g_wake[0]; }

void reset_hangup_flag() {
  g_hangup = 0;
  g_first = 0;
  char drained[64];
  while (g_wake[0] >= 0 && read(g_wake[0], drained, sizeof drained) > 0) {
  }
}

}  // namespace igm
