#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "igm/door.h"
#include "igm/text.h"

namespace igm {
namespace {

// The send time-out: a caller who stops reading for longer than the
// keyboard time-out has gone.
constexpr int kSendTimeoutMs = 3 * 60 * 1000;

bool same_terminal(int fd, const std::string& device) {
  struct stat a {
  }, b{};
  return fstat(fd, &a) == 0 && ::stat(device.c_str(), &b) == 0 && S_ISCHR(a.st_mode) &&
         a.st_rdev == b.st_rdev;
}

// The terminal on the descriptors, or no display with the reason why.
std::unique_ptr<Console> terminal_or_headless(int in, int out, std::string& refusal) {
  Result<std::unique_ptr<Console>> terminal = make_terminal_console(in, out);
  if (terminal) return std::move(terminal).value();
  refusal = terminal.status().message();
  return make_headless_console();
}

std::unique_ptr<Console> choose(const Environment& env, ConsoleRequest& r) {
  const bool stdio_terminal = isatty(0) && isatty(1);
  if (const auto local = env.get("ZOZORI_LOCAL"); local && !r.local_mode && !r.early) {
    if (upper(*local) == "NONE" || local->empty()) return make_headless_console();
    const int fd = ::open(local->c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      r.refusal = "ZOZORI_LOCAL " + *local + " cannot be opened (" + std::strerror(errno) + ").";
      return make_headless_console();
    }
    auto console = terminal_or_headless(fd, fd, r.refusal);
    if (!r.refusal.empty()) {
      ::close(fd);
      r.refusal = "ZOZORI_LOCAL " + *local + ": " + r.refusal;
    }
    return console;
  }
  if (r.early) return make_headless_console();
  if (r.local_mode) {
    return stdio_terminal ? terminal_or_headless(0, 1, r.refusal) : make_headless_console();
  }
  // Remote: stdin/stdout are the sysop's unless they are the caller's line.
  if (r.fossil || !stdio_terminal) return make_headless_console();
  const std::string device =
      env.get("ZOZORI_COM" + decimal(r.comm_port)).value_or("/dev/ttyS" + decimal(r.comm_port - 1));
  if (same_terminal(0, device)) return make_headless_console();
  return terminal_or_headless(0, 1, r.refusal);
}

}  // namespace

Platform system_platform() {
  static SystemClock clock;
  // A one-second wait is a second: the kernel's default slack would add
  // up to 50 microseconds to every sleep, and a door's waits are few.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  Platform p;
  p.clock = &clock;
  p.fs = &posix_file_system();
  p.env = Environment::from_process();
  const Environment env = p.env;
  p.make_console = [env](ConsoleRequest& r) { return choose(env, r); };
  p.make_link = [env] { return make_serial_link(env, kSendTimeoutMs); };
  // A sysop who starts the door by hand with a bad command line or set-up
  // sees why on the terminal; a caller's line never gets more than this.
  // Never waiting for it: a terminal that stopped reading must not hold a
  // door that is ending anyway.
  p.early_notice = [](std::string_view message) {
    const int fd = open_terminal_writer(2);
    if (fd < 0) return;
    const std::string line = std::string(message) + "\n";
    const ssize_t ignored = ::write(fd, line.data(), line.size());
    (void)ignored;
    ::close(fd);
  };
  p.system_log = [](std::string_view message) {
    openlog("vmoth", LOG_PID, LOG_USER);
    syslog(LOG_ERR, "%.*s", static_cast<int>(message.size()), message.data());
    closelog();
  };
  return p;
}

}  // namespace igm
