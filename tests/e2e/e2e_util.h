// End-to-end helpers: a fresh installation laid out as the demo lays it
// out, the real door binary started on it (in a pseudo-terminal or on
// descriptors of our choosing), and the far end of its line read with
// bounds, so that a broken run fails instead of hanging.
//
// Header-only, so that the benchmark programs can use it as well.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/sample_tree.h"
#include "tools/sample_players.h"

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

inline int elapsed_ms(Clock::time_point since) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

inline std::string crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// The lines of a CR LF text file, without their ends.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A daily record's lines but its date (a real run may cross midnight);
// with `as_saved`, its numbers as the save writes them back (" 3 ").
inline std::vector<std::string> day_lines(const std::string& daily, bool as_saved = false) {
  std::vector<std::string> lines = lines_of(daily);
  if (lines.size() > 2) lines.erase(lines.begin() + 2);
  for (std::size_t k = 2; as_saved && k < lines.size(); ++k) lines[k] = " " + lines[k] + " ";
  return lines;
}

// A fresh sample installation for a real run; drive C is its root.
class Installation : public testing_support::SampleTree {
 public:
  explicit Installation(const std::string& source_dir) : SampleTree(source_dir, "vmoth-e2e") {}

  // Replaces line `number` (1-based) of node 1's node file.
  void set_node_line(int number, const std::string& text) const {
    std::vector<std::string> lines = lines_of(read("LORD/INFO.1"));
    lines.at(static_cast<std::size_t>(number - 1)) = text;
    write("LORD/INFO.1", crlf(lines));
  }

  // Node 1 on comm port 1 through `driver` ("UART" or "FOSSIL").
  void use_line(const std::string& driver) const {
    set_node_line(9, "1");
    set_node_line(12, driver);
  }

  // A daily record for player 1 that has met every event of today's
  // allowance: the main menu's random event can then never take a key
  // that the script meant for something else.
  void quiet_day() const {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // A door that first looks at the day after midnight starts a new one,
    // with its counters reset and its events back, and the test's script
    // no longer fits. In a day's last minute the test waits for the next.
    const int to_midnight = 24 * 3600 - (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    if (to_midnight <= 60) {
      std::this_thread::sleep_for(std::chrono::seconds(to_midnight + 1));
      now = std::time(nullptr);
      localtime_r(&now, &local);
    }
    char date[16];
    std::strftime(date, sizeof date, "%m-%d-%Y", &local);
    std::vector<std::string> lines = {"+NEW USER+", std::string(sample::players()[0].user_name),
                                      date};
    lines[1].resize(50, ' ');
    for (int field = 1; field <= 18; ++field) lines.push_back(field == 8 || field == 9 ? "3" : "0");
    write("VMOTH/VMOTH_PD.DAT", crlf(lines));
  }

  // Puts a file's modification time far in the past, so that a write-back
  // shows even when it writes the same bytes.
  void age(const std::string& relative) const {
    utimbuf old{946684800, 946684800};  // 2000-01-01
    utime(path(relative).c_str(), &old);
  }
  bool written_since_aged(const std::string& relative) const {
    struct stat st {};
    return ::stat(path(relative).c_str(), &st) == 0 && st.st_mtime > 946684800;
  }
};

// The door's environment: ours without any ZOZORI_ setting, plus drive C
// and the extras.
inline std::vector<std::string> door_environment(const Installation& install,
                                                 const std::vector<std::string>& extras = {}) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "ZOZORI_", 7) != 0) env.emplace_back(*e);
  }
  env.push_back("ZOZORI_DRIVE_C=" + install.root);
  env.insert(env.end(), extras.begin(), extras.end());
  return env;
}

// A running door. Killed, by its own pid, if a test leaves it running.
class Door {
 public:
  Door() = default;
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;
  ~Door() {
    if (running()) {
      kill(pid, SIGKILL);
      wait(5000);
    }
  }

  pid_t pid = -1;
  int status = -1;  // the exit status, or 128 + signal
  rusage usage{};

  bool running() const { return pid > 0 && status < 0; }

  // Waits up to `bound_ms` for the door to end; true once it has.
  bool wait(int bound_ms) {
    const auto start = Clock::now();
    while (running()) {
      int raw = 0;
      const pid_t r = wait4(pid, &raw, WNOHANG, &usage);
      if (r == pid) {
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        break;
      }
      if (r < 0 && errno != EINTR) break;
      if (elapsed_ms(start) >= bound_ms) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !running();
  }

  // The door's own user and system time so far, in seconds: from the
  // scheduler's nanosecond count where the kernel keeps one, else from the
  // clock ticks of /proc/<pid>/stat.
  double cpu_seconds_so_far() const {
    std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
    double run_ns = 0;
    if (sched >> run_ns) return run_ns / 1e9;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold blanks; the fields after it are plain.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int k = 3; k <= 15 && rest >> field; ++k) {
      if (k == 14) utime = std::stol(field);
      if (k == 15) stime = std::stol(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

  // The door's minor page faults so far (field 10 of /proc/<pid>/stat).
  long minor_faults_so_far() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int k = 3; k <= 10 && rest >> field; ++k) {
      if (k == 10) return std::stol(field);
    }
    return -1;
  }
};

// LORD's command line for node 1.
inline std::vector<std::string> lord_arguments() { return {"/CPC:\\VMOTH", "/N1"}; }

namespace detail {

[[noreturn]] inline void exec_door(const std::string& binary, const std::vector<std::string>& args,
                                   const std::vector<std::string>& env, const std::string& cwd) {
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // A door starts as a BBS starts it: default signal actions, none blocked.
  signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (chdir(cwd.c_str()) == 0) execve(binary.c_str(), argv.data(), envp.data());
  _exit(127);
}

}  // namespace detail

// A new 80x25 pseudo-terminal. Both sides are close-on-exec.
struct Terminal {
  int master = -1, slave = -1;
  std::string name;  // the slave's device
};
inline Terminal open_terminal() {
  Terminal t;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  char name[128];
  if (openpty(&t.master, &t.slave, name, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  t.name = name;
  fcntl(t.master, F_SETFD, FD_CLOEXEC);
  fcntl(t.slave, F_SETFD, FD_CLOEXEC);
  return t;
}

// Starts the door from LORD's directory with the terminal's slave side as
// its controlling terminal and stdin, stdout and stderr. Closes our copy of
// the slave side; the master stays the caller's.
inline void start_in_terminal(Door& door, const std::string& binary, const Installation& install,
                              const std::vector<std::string>& env, Terminal& terminal) {
  door.pid = fork();
  if (door.pid < 0) throw std::runtime_error("fork failed");
  if (door.pid == 0) {
    if (login_tty(terminal.slave) != 0) _exit(126);
    detail::exec_door(binary, lord_arguments(), env, install.lord_dir);
  }
  ::close(terminal.slave);
  terminal.slave = -1;
}

// The same on a terminal of its own; `master` gets the far side.
inline void start_in_terminal(Door& door, const std::string& binary, const Installation& install,
                              const std::vector<std::string>& env, int& master) {
  Terminal terminal = open_terminal();
  start_in_terminal(door, binary, install, env, terminal);
  master = terminal.master;
}

// Starts the door from LORD's directory, in a session of its own without a
// controlling terminal, on the given descriptors.
inline void start_on(Door& door, const std::string& binary, const Installation& install,
                     const std::vector<std::string>& env, int in, int out, int err) {
  door.pid = fork();
  if (door.pid < 0) throw std::runtime_error("fork failed");
  if (door.pid == 0) {
    setsid();
    const int fds[3] = {in, out, err};
    int copies[3];
    // Copies first: one of the three may sit on a number another needs.
    for (int k = 0; k < 3; ++k) copies[k] = fcntl(fds[k], F_DUPFD_CLOEXEC, 10);
    for (int k = 0; k < 3; ++k) dup2(copies[k], k);
    detail::exec_door(binary, lord_arguments(), env, install.lord_dir);
  }
}

// The far end of the door's line or terminal: what the caller or the sysop
// sees, all of it kept in `seen`.
class Far {
 public:
  // The door must not inherit our side: it would hold the line up.
  explicit Far(int fd) : Far(fd, fd) {}
  // Two one-way descriptors, as with a pair of pipes.
  Far(int read_fd, int write_fd) : fd_(read_fd), write_fd_(write_fd) {
    fcntl(fd_, F_SETFD, FD_CLOEXEC);
    fcntl(write_fd_, F_SETFD, FD_CLOEXEC);
  }
  ~Far() {
    hang_up();
    if (fd_ >= 0) ::close(fd_);
  }
  Far(const Far&) = delete;
  Far& operator=(const Far&) = delete;

  std::string seen;
  bool closed = false;  // the door's side went away

  int fd() const { return fd_; }

  // Takes what has arrived, waiting up to `wait_ms` for the first bytes.
  void pump(int wait_ms) {
    if (fd_ < 0 || closed) return;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) return;
    char chunk[4096];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      seen.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      closed = true;  // EOF, or EIO on a terminal whose other side closed
    }
  }

  // Reads until `done` holds or `bound_ms` passes.
  bool wait_until(const std::function<bool()>& done, int bound_ms = 5000) {
    const auto start = Clock::now();
    while (!done()) {
      const int left = bound_ms - elapsed_ms(start);
      if (left <= 0 || closed) return done();
      pump(std::min(left, 100));
    }
    return true;
  }

  // Reads until `text` shows up after the mark; the mark then moves past it.
  bool wait_for(const std::string& text, int bound_ms = 5000) {
    std::size_t at = std::string::npos;
    const bool found = wait_until(
        [&] {
          at = seen.find(text, mark_);
          return at != std::string::npos;
        },
        bound_ms);
    if (found) mark_ = at + text.size();
    return found;
  }

  // Reads to the end of the door's side.
  bool wait_closed(int bound_ms = 5000) {
    return wait_until([&] { return closed; }, bound_ms);
  }

  void send(const std::string& bytes) {
    if (write_fd_ >= 0) {
      const ssize_t n = ::write(write_fd_, bytes.data(), bytes.size());
      (void)n;
    }
  }

  // One key for the prompt that was just seen. The door drops whatever the
  // caller typed ahead as a key read begins, and its prompt reaches us just
  // before that read starts: a short pause keeps the key from being
  // typed-ahead.
  void press(const std::string& key) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    send(key);
  }

  // Closes our side; with two descriptors only the one towards the door,
  // so that what it still writes can be read.
  void hang_up() {
    if (write_fd_ >= 0) ::close(write_fd_);
    if (fd_ == write_fd_) fd_ = -1;
    write_fd_ = -1;
  }

 private:
  int fd_;
  int write_fd_;
  std::size_t mark_ = 0;
};

// Starts the door on a pair of pipes, as a BBS may hand them over, and
// returns the caller's ends. With `door_out`, the test keeps a copy of the
// door's stdout there, to close when done with it.
inline std::unique_ptr<Far> start_on_pipes(Door& door, const std::string& binary,
                                           const Installation& install,
                                           const std::vector<std::string>& env,
                                           int* door_out = nullptr) {
  int to_door[2], from_door[2];
  if (pipe(to_door) != 0 || pipe(from_door) != 0) throw std::runtime_error("pipe failed");
  auto caller = std::make_unique<Far>(from_door[0], to_door[1]);
  start_on(door, binary, install, env, to_door[0], from_door[1], from_door[1]);
  ::close(to_door[0]);
  if (door_out != nullptr) {
    *door_out = from_door[1];
  } else {
    ::close(from_door[1]);
  }
  return caller;
}

// A file's lock held as another node holds it while it writes, until this
// goes.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    held_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &whole) == 0;
  }
  ~HeldLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

// Has the caller look around, which tells LORD's news of the gold found,
// while `news` holds the news file, and waits until the door is in its wait
// for it. False when the look around never showed.
inline bool look_around_into_the_news_wait(Far& caller, const HeldLock& news) {
  if (!news.held()) return false;
  caller.press("L");
  if (!caller.wait_for("gold pieces!")) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return true;
}

// The door's log line for a lost carrier, as it lies in the game directory.
inline bool logged(const Installation& install, const std::string& text) {
  return install.read("VMOTH/ZOZORI.ERR").find(text) != std::string::npos;
}

}  // namespace e2e
