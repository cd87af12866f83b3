// The sysop's terminal as the local console: the grid drawn with ANSI
// sequences in UTF-8, keys read raw.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <utility>

#include "igm/console.h"
#include "igm/keys.h"
#include "igm/terminal_renderer.h"

namespace igm {
namespace {

// Leaves the alternate screen last, so the program's own screen comes back
// with the attributes and the cursor already normal.
// Each comes after a CAN when bytes the terminal had not taken yet were
// dropped: CAN ends a sequence that it took only part of.
constexpr char kCancelAndEnter[] = "\x18\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J";
constexpr char kCancelAndRestore[] = "\x18\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";
constexpr const char* kEnterBytes = kCancelAndEnter + 1;
constexpr const char* kRestoreBytes = kCancelAndRestore + 1;

// A crash cannot go on, so it gives the terminal back on its way out. The
// stop signals (SIGTERM, SIGINT, SIGQUIT) are not among these: they end the
// visit through the door, with the record saved.
constexpr int kCrashSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGXCPU, SIGXFSZ};
constexpr int kSignalCount = static_cast<int>(std::size(kCrashSignals));

// How long the way back may wait for room on a terminal that is slow.
constexpr int kRestoreWaits = 4;
constexpr int kRestoreWaitMs = 50;

// What a signal handler needs to give the terminal back, in static storage
// because nothing else is safe to reach from there. One terminal console
// is live at a time.
volatile std::sig_atomic_t g_live = 0;
volatile std::sig_atomic_t g_resized = 0;
int g_fds[2] = {-1, -1};
int g_writer = -1;  // never blocks
termios g_saved[2];

extern "C" void on_crash_signal(int sig) {
  if (g_live) {
    g_live = 0;
    const int saved_errno = errno;
    ssize_t ignored = write(g_writer, kCancelAndRestore, sizeof kCancelAndRestore - 1);
    (void)ignored;
    tcsetattr(g_fds[0], TCSANOW, &g_saved[0]);
    tcsetattr(g_fds[1], TCSANOW, &g_saved[1]);
    errno = saved_errno;
  }
  // The handler was installed with SA_RESETHAND: the signal, blocked while
  // we run, takes its default action as soon as we return.
  raise(sig);
}

extern "C" void on_resize(int) { g_resized = 1; }

int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A way onto the terminal for writing without waiting: the device opened
// anew, else the descriptor itself made non-blocking, `shared_flags`
// keeping what to put back.
int open_writer(int fd, int& shared_flags) {
  if (const int own = open_terminal_writer(fd); own >= 0) return own;
  shared_flags = fcntl(fd, F_GETFL);
  if (shared_flags != -1) fcntl(fd, F_SETFL, shared_flags | O_NONBLOCK);
  return fd;
}

struct FunctionKey {
  std::string_view bytes;
  char scan;
};
constexpr FunctionKey kFunctionKeys[] = {
    {"\x1bOP", 59},   {"\x1bOQ", 60},   {"\x1bOR", 61},   {"\x1bOS", 62},
    {"\x1b[11~", 59}, {"\x1b[12~", 60}, {"\x1b[13~", 61}, {"\x1b[14~", 62},
    {"\x1b[[A", 59},  {"\x1b[[B", 60},  {"\x1b[[C", 61},  {"\x1b[[D", 62},
};

class TerminalConsole final : public Console {
 public:
  TerminalConsole(int in_fd, int out_fd, MonotonicMs now_ms)
      : in_fd_(in_fd),
        out_fd_(out_fd),
        writer_(open_writer(out_fd, shared_flags_)),
        now_ms_(now_ms ? std::move(now_ms) : MonotonicMs(steady_ms)) {
    g_fds[0] = in_fd;
    g_fds[1] = out_fd;
    g_writer = writer_;
    tcgetattr(in_fd, &g_saved[0]);
    tcgetattr(out_fd, &g_saved[1]);

    sigset_t all = fatal_set();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &all, &old);
    struct sigaction sa {};
    sa.sa_handler = on_crash_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    for (int k = 0; k < kSignalCount; ++k) sigaction(kCrashSignals[k], &sa, &old_actions_[k]);
    sa.sa_handler = on_resize;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, &old_winch_);
    g_resized = 0;
    g_live = 1;

    for (int k = 0; k < 2; ++k) {
      termios raw = g_saved[k];
      cfmakeraw(&raw);
      // Reads happen only after poll said there is something.
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      tcsetattr(g_fds[k], TCSANOW, &raw);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    send(kEnterBytes);
  }

  ~TerminalConsole() override { restore(); }

  void present(const Screen& screen) override {
    if (!live_ || dropped_ || hung_up_) return;
    flush();
    if (refused_since_ && now_ms_() - *refused_since_ >= kStalledTerminalDropMs) {
      drop();
      return;
    }
    if (g_resized) {
      g_resized = 0;
      renderer_.forget_screen();
    }
    if (renderer_.knows_screen() && screen.generation() == generation_) return;
    generation_ = screen.generation();
    std::string_view out = renderer_.draw(screen);
    if (backlog_.size() + out.size() > kTerminalBacklogLimit) {
      // The terminal is a screen or more behind, and what it has not taken
      // is out of date anyway: it gets the screen as it stands instead,
      // from the start (it may never have taken even the first bytes).
      backlog_ = kCancelAndEnter;
      renderer_.terminal_reset();
      out = renderer_.draw(screen);
    }
    if (backlog_.empty() && !hung_up_) {
      // Straight from the frame: only what the terminal does not take now
      // is kept.
      out.remove_prefix(write_now(out));
      backlog_ = out;
    } else {
      backlog_ += out;
      flush();
    }
  }

  int input_fd() const override { return dropped_ ? -1 : in_fd_; }

  std::string read_key() override {
    if (dropped_) return {};
    const bool fresh = fill();
    // The rest of a key may still be on its way; give it until a call
    // that brings nothing new. Then it is one key as it stands: a lone ESC
    // is the Escape key, half a sequence no key of ours.
    if (!keys_.has_key() && keys_.partial() && !fresh) keys_.flush();
    if (!keys_.has_key()) return {};
    std::string key = keys_.next_key();
    for (const FunctionKey& f : kFunctionKeys) {
      if (key == f.bytes) return std::string{'\0', f.scan};
    }
    return key;
  }

  bool key_pending() const override { return keys_.partial(); }

  bool behind() const override { return live_ && !dropped_ && !hung_up_ && !backlog_.empty(); }

  void tone(int, int) override {
    if (backlog_.size() < kTerminalBacklogLimit) send("\a");
  }

  void restore() override {
    if (!live_) return;
    live_ = false;
    sigset_t all = fatal_set();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &all, &old);
    g_live = 0;
    // What the terminal has not taken yet belongs to a screen that is
    // going: only the way back matters now.
    const bool cut = dropped_ || !backlog_.empty();
    backlog_ = cut ? kCancelAndRestore : kRestoreBytes;
    for (int k = 0; k < kRestoreWaits && (flush(), !backlog_.empty()) && !hung_up_; ++k) {
      pollfd p{writer_, POLLOUT, 0};
      poll(&p, 1, kRestoreWaitMs);
    }
    backlog_.clear();
    tcsetattr(in_fd_, TCSANOW, &g_saved[0]);
    tcsetattr(out_fd_, TCSANOW, &g_saved[1]);
    if (writer_ != out_fd_) {
      ::close(writer_);
    } else if (shared_flags_ != -1) {
      fcntl(out_fd_, F_SETFL, shared_flags_);
    }
    g_writer = -1;
    for (int k = 0; k < kSignalCount; ++k) sigaction(kCrashSignals[k], &old_actions_[k], nullptr);
    sigaction(SIGWINCH, &old_winch_, nullptr);
    sigprocmask(SIG_SETMASK, &old, nullptr);
  }

  bool hung_up() const override { return hung_up_; }

  void tell(std::string_view line) override {
    if (hung_up_) return;
    const int fd = open_terminal_writer(out_fd_);
    if (fd < 0) return;
    const std::string text = std::string(line) + (live_ ? "\r\n" : "\n");
    const ssize_t ignored = ::write(fd, text.data(), text.size());
    (void)ignored;
    ::close(fd);
  }

  std::string take_notice() override { return std::exchange(notice_, {}); }

 private:
  static sigset_t fatal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kCrashSignals) sigaddset(&set, sig);
    sigaddset(&set, SIGWINCH);
    return set;
  }

  // Reads whatever is waiting. True when new bytes arrived.
  bool fill() {
    bool got = false;
    while (!hung_up_) {
      pollfd p{in_fd_, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) break;
      char buf[256];
      const ssize_t n = read(in_fd_, buf, sizeof buf);
      if (n > 0) {
        for (ssize_t k = 0; k < n; ++k) keys_.feed(static_cast<uint8_t>(buf[k]));
        got = true;
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        hung_up_ = true;  // the sysop's window is gone
      }
    }
    return got;
  }

  void send(std::string_view bytes) {
    if (dropped_ || hung_up_) return;
    backlog_ += bytes;
    flush();
  }

  // Writes what the terminal takes now; never waits for it.
  void flush() {
    if (!backlog_.empty() && !hung_up_) backlog_.erase(0, write_now(backlog_));
  }

  // Writes what the terminal takes of `bytes` now, never waiting for it:
  // how many are done with, all of them once the window is gone.
  std::size_t write_now(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(writer_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        refused_since_.reset();
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
        if (!refused_since_) refused_since_ = now_ms_();
        break;
      } else {
        hung_up_ = true;  // the sysop's window is gone
        return bytes.size();
      }
    }
    return done;
  }

  void drop() {
    dropped_ = true;
    backlog_.clear();
    notice_ = "Local terminal not reading for " + std::to_string(kStalledTerminalDropMs / 1000) +
              " seconds, local screen dropped";
  }

  int in_fd_;
  int out_fd_;
  int shared_flags_ = -1;  // out_fd's status flags, when writer_ is out_fd
  int writer_;
  MonotonicMs now_ms_;
  bool live_ = true;
  bool hung_up_ = false;
  bool dropped_ = false;                  // took nothing for too long: no longer drawn on
  std::string backlog_;                   // what the terminal has not taken yet
  std::optional<int64_t> refused_since_;  // first refusal since it last took bytes
  std::string notice_;
  TerminalRenderer renderer_;
  uint64_t generation_ = 0;  // of the grid last drawn
  // The sysop's terminal shows UTF-8, so it types UTF-8 too.
  KeyDecoder keys_{{.charset = Charset::kUtf8, .alt_keys = true}};
  struct sigaction old_actions_[kSignalCount] {};
  struct sigaction old_winch_ {};
};

}  // namespace

int open_terminal_writer(int fd) {
  char name[256];
  if (ttyname_r(fd, name, sizeof name) != 0) return -1;
  return ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

Result<std::unique_ptr<Console>> make_terminal_console(int in_fd, int out_fd, MonotonicMs now_ms) {
  termios t;
  if (tcgetattr(in_fd, &t) != 0 || tcgetattr(out_fd, &t) != 0) {
    return Status::failure("The local console is not a terminal.");
  }
  if (g_live) return Status::failure("The local terminal is already in use.");
  winsize ws{};
  // A size of 0x0 (or none at all) is what some terminals report: trust them.
  if (ioctl(out_fd, TIOCGWINSZ, &ws) == 0 && !(ws.ws_col == 0 && ws.ws_row == 0) &&
      (ws.ws_col < Screen::kColumns || ws.ws_row < Screen::kRows)) {
    return Status::failure("The local terminal is " + std::to_string(ws.ws_col) + "x" +
                           std::to_string(ws.ws_row) + "; the door needs at least 80x25.");
  }
  return std::unique_ptr<Console>(
      std::make_unique<TerminalConsole>(in_fd, out_fd, std::move(now_ms)));
}

}  // namespace igm
