// The sysop's terminal as the local console: the grid drawn with ANSI
// sequences in UTF-8, keys read raw.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "igm/console.h"
#include "igm/cp437.h"
#include "igm/keys.h"

namespace igm {
namespace {

// Leaves the alternate screen last, so the program's own screen comes back
// with the attributes and the cursor already normal.
constexpr char kEnterBytes[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J";
constexpr char kRestoreBytes[] = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGABRT, SIGSEGV,
                                 SIGBUS, SIGFPE,  SIGILL,  SIGXCPU, SIGXFSZ};
constexpr int kSignalCount = static_cast<int>(std::size(kFatalSignals));

// What a signal handler needs to give the terminal back, in static storage
// because nothing else is safe to reach from there. One terminal console
// is live at a time.
volatile std::sig_atomic_t g_live = 0;
volatile std::sig_atomic_t g_resized = 0;
int g_fds[2] = {-1, -1};
termios g_saved[2];

extern "C" void on_fatal_signal(int sig) {
  if (g_live) {
    g_live = 0;
    const int saved_errno = errno;
    ssize_t ignored = write(g_fds[1], kRestoreBytes, sizeof kRestoreBytes - 1);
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

struct FunctionKey {
  std::string_view bytes;
  char scan;
};
constexpr FunctionKey kFunctionKeys[] = {
    {"\x1bOP", 59},   {"\x1bOQ", 60},   {"\x1bOR", 61},   {"\x1bOS", 62},
    {"\x1b[11~", 59}, {"\x1b[12~", 60}, {"\x1b[13~", 61}, {"\x1b[14~", 62},
    {"\x1b[[A", 59},  {"\x1b[[B", 60},  {"\x1b[[C", 61},  {"\x1b[[D", 62},
};

// PC colour number to ANSI colour number: the same swap of blue and red,
// of cyan and brown, in both directions.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_number(std::string& out, int n) {
  if (n >= 10) out += static_cast<char>('0' + n / 10);
  out += static_cast<char>('0' + n % 10);
}

void append_move(std::string& out, int row, int column) {
  out += "\x1b[";
  append_number(out, row);
  out += ';';
  append_number(out, column);
  out += 'H';
}

void append_attribute(std::string& out, uint8_t attr) {
  const int fg = kPcToAnsi[attr & 7];
  out += "\x1b[0;";
  append_number(out, (attr & 0x08) ? 90 + fg : 30 + fg);
  out += ';';
  append_number(out, 40 + kPcToAnsi[(attr >> 4) & 7]);
  if (attr & 0x80) out += ";5";
  out += 'm';
}

class TerminalConsole final : public Console {
 public:
  TerminalConsole(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {
    g_fds[0] = in_fd;
    g_fds[1] = out_fd;
    tcgetattr(in_fd, &g_saved[0]);
    tcgetattr(out_fd, &g_saved[1]);

    sigset_t all = fatal_set();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &all, &old);
    struct sigaction sa {};
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    for (int k = 0; k < kSignalCount; ++k) sigaction(kFatalSignals[k], &sa, &old_actions_[k]);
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
    if (!live_) return;
    const bool full = !drawn_ || g_resized;
    if (!full && screen.generation() == generation_) return;
    g_resized = 0;
    generation_ = screen.generation();

    std::string out;
    if (full) {
      out += "\x1b[0m\x1b[2J";
      attr_ = -1;
    }
    int at_row = -1, at_column = -1;  // where the terminal's cursor is, if known
    for (int r = 1; r <= Screen::kRows; ++r) {
      for (int c = 1; c <= Screen::kColumns; ++c) {
        const Cell& cell = screen.cell(r, c);
        Cell& shown = shown_[static_cast<std::size_t>((r - 1) * Screen::kColumns + (c - 1))];
        if (!full && cell == shown) continue;
        if (r != at_row || c != at_column) append_move(out, r, c);
        if (cell.attr != attr_) {
          append_attribute(out, cell.attr);
          attr_ = cell.attr;
        }
        append_utf8(out, cell.ch == 0 ? U' ' : cp437_to_unicode(cell.ch));
        shown = cell;
        at_row = r;
        at_column = c + 1;  // past column 80 with wrap off: not a real place
      }
    }

    const bool drew = !out.empty();
    if (screen.cursor_visible()) {
      if (drew || !cursor_shown_ || screen.row() != cursor_row_ ||
          screen.column() != cursor_column_) {
        append_move(out, screen.row(), screen.column());
      }
      if (!cursor_shown_) out += "\x1b[?25h";
      cursor_shown_ = true;
      cursor_row_ = screen.row();
      cursor_column_ = screen.column();
    } else if (cursor_shown_) {
      out += "\x1b[?25l";
      cursor_shown_ = false;
    }
    drawn_ = true;
    send(out);
  }

  int input_fd() const override { return in_fd_; }

  std::string read_key() override {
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

  void tone(int, int) override { send("\a"); }

  void restore() override {
    if (!live_) return;
    live_ = false;
    sigset_t all = fatal_set();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &all, &old);
    g_live = 0;
    send(kRestoreBytes);
    tcsetattr(in_fd_, TCSANOW, &g_saved[0]);
    tcsetattr(out_fd_, TCSANOW, &g_saved[1]);
    for (int k = 0; k < kSignalCount; ++k) sigaction(kFatalSignals[k], &old_actions_[k], nullptr);
    sigaction(SIGWINCH, &old_winch_, nullptr);
    sigprocmask(SIG_SETMASK, &old, nullptr);
  }

  bool hung_up() const override { return hung_up_; }

 private:
  static sigset_t fatal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kFatalSignals) sigaddset(&set, sig);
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
    while (!bytes.empty() && !hung_up_) {
      const ssize_t n = write(out_fd_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
        hung_up_ = true;
      }
    }
  }

  int in_fd_;
  int out_fd_;
  bool live_ = true;
  bool hung_up_ = false;
  bool drawn_ = false;
  uint64_t generation_ = 0;
  int attr_ = -1;  // attribute the terminal is set to, -1 unknown
  bool cursor_shown_ = false;
  int cursor_row_ = 0, cursor_column_ = 0;
  std::array<Cell, Screen::kColumns * Screen::kRows> shown_{};
  // The sysop's terminal shows UTF-8, so it types UTF-8 too.
  KeyDecoder keys_{{.charset = Charset::kUtf8, .alt_keys = true}};
  struct sigaction old_actions_[kSignalCount] {};
  struct sigaction old_winch_ {};
};

}  // namespace

std::unique_ptr<Console> make_terminal_console(int in_fd, int out_fd, std::string* error) {
  auto fail = [error](std::string text) -> std::unique_ptr<Console> {
    if (error) *error = std::move(text);
    return nullptr;
  };
  termios t;
  if (tcgetattr(in_fd, &t) != 0 || tcgetattr(out_fd, &t) != 0) {
    return fail("The local console is not a terminal.");
  }
  if (g_live) return fail("The local terminal is already in use.");
  winsize ws{};
  // A size of 0x0 (or none at all) is what some terminals report: trust them.
  if (ioctl(out_fd, TIOCGWINSZ, &ws) == 0 && !(ws.ws_col == 0 && ws.ws_row == 0) &&
      (ws.ws_col < Screen::kColumns || ws.ws_row < Screen::kRows)) {
    return fail("The local terminal is " + std::to_string(ws.ws_col) + "x" +
                std::to_string(ws.ws_row) + "; the door needs at least 80x25.");
  }
  return std::make_unique<TerminalConsole>(in_fd, out_fd);
}

}  // namespace igm
