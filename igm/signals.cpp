#include "igm/signals.h"

#include <atomic>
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

void record_first(int sig) {
  int none = 0;
  g_first.compare_exchange_strong(none, sig);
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

}  // namespace

void install_hangup_handlers() {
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

void reset_hangup_flag() {
  g_hangup = 0;
  g_first = 0;
}

}  // namespace igm
