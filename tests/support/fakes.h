// Fakes of the door's surroundings, in one place: a clock that advances
// when the program waits, a console with scripted keys that records what
// was shown, a caller's line with scripted bytes that records what was
// sent, and a file layer that fails where a test says so.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "igm/clock.h"
#include "igm/console.h"
#include "igm/door.h"
#include "igm/fs.h"
#include "igm/link.h"

namespace testing_support {

// Starts on 12-21-2026 at 10:00:00 unless told otherwise. Sleeping and
// waiting advance it; nothing waits for real. A wait for input ends, as a
// real one does, when scripted input is due: the scripts say when.
class FakeClock final : public igm::Clock {
 public:
  FakeClock();
  igm::LocalTime now() override;
  void sleep_ms(int ms) override;
  int64_t steady_ns() override { return now_ms_ * 1'000'000; }
  // A sleep of the whole milliseconds left, as sleep_ms records it.
  void sleep_until_ns(int64_t ns) override;
  void wait_readable(std::span<const int> fds, int timeout_ms) override;

  void set(int year, int month, int day, int hour, int minute, int second, int ms = 0);
  void advance_ms(int64_t ms) { now_ms_ += ms; }
  int64_t now_ms() const { return now_ms_; }  // since the start of 2000-01-01

  int64_t slept_ms = 0;     // total of sleep_ms calls
  std::vector<int> sleeps;  // every sleep_ms call, in order
  int waits = 0;            // wait_readable calls
  // Called as each sleep or wait begins, before the clock moves.
  std::function<void()> on_wait;
  // Each tells when its next input is due (the clock's ms), or -1.
  std::vector<std::function<int64_t()>> wakers;

 private:
  int64_t now_ms_ = 0;
};

// An item of a script: a key (or bytes) to deliver, or a pause before the
// next one.
struct Pause {
  int ms;
};
using ScriptItem = std::variant<std::string, Pause>;

// Keys are delivered one per read; a Pause holds back the rest until the
// clock has moved on by its length. The hotkey read drops one waiting key
// only on a console with a real keyboard, so scripted keys are never
// dropped: script.keys("LR") gives L, then R.
class Script {
 public:
  explicit Script(FakeClock& clock) : clock_(clock) {}
  // When the next item is due (the clock's ms), or -1 when none is left.
  int64_t next_due() const;
  // Items are built in place: a variant moved out of a temporary makes
  // g++ 12 at -O3 warn that its other alternative is uninitialised.
  void key(std::string k) { items_.emplace_back(std::in_place_type<std::string>, std::move(k)); }
  void keys(std::string_view ks);  // one key per character
  void pause(int ms) { items_.emplace_back(std::in_place_type<Pause>, ms); }
  // The next key due now, or "".
  std::string next();
  bool has_due();
  bool empty() const { return items_.empty(); }

 private:
  FakeClock& clock_;
  std::deque<ScriptItem> items_;
  int64_t pause_until_ = -1;
};

class ScriptedConsole final : public igm::Console {
 public:
  explicit ScriptedConsole(FakeClock& clock) : script(clock) {
    clock.wakers.push_back([this] { return script.next_due(); });
  }
  void present(const igm::Screen& screen) override;
  int input_fd() const override { return -1; }
  std::string read_key() override { return script.next(); }
  void tone(int hertz, int ticks) override { tones.push_back({hertz, ticks}); }
  void restore() override { ++restores; }
  void tell(std::string_view line) override {
    told.emplace_back(line);
    told_after_restores = restores;
  }
  std::string take_notice() override { return std::exchange(notice, {}); }

  Script script;
  std::string notice;  // given once to the door, as a terminal dropped says why
  // Off, nothing is recorded: a fuzz run presents thousands of screens.
  bool record_frames = true;
  std::vector<std::string> frames;  // each changed screen presented, as text
  std::string last_frame;
  std::vector<std::pair<int, int>> tones;
  int restores = 0;
  std::vector<std::string> told;  // lines left for the sysop after the door
  int told_after_restores = -1;   // how many restores came before the last one
  uint64_t last_generation_ = ~uint64_t{0};

  // Every frame joined, for "did the player see X" checks.
  std::string all_frames() const;
};

class FakeLink final : public igm::Link {
 public:
  explicit FakeLink(FakeClock& clock) : incoming(clock) {
    clock.wakers.push_back([this, &clock]() -> int64_t {
      // A carrier that drops when the script ends wakes the wait then.
      if (!lost && drop_carrier_when_script_ends && incoming.empty()) return clock.now_ms();
      return incoming.next_due();
    });
  }
  igm::Status open(const igm::LinkOpen& how, int& irq) override;
  void set_carrier_watch(int mode) override { watch = mode; }
  bool byte_waiting() override;
  uint8_t read_byte() override;
  void send(std::string_view bytes) override;
  size_t send_ready(std::string_view bytes) override;
  void dtr(int level) override;
  void close() override { ++closes; }
  bool carrier_lost() const override { return lost; }
  int input_fd() const override { return -1; }

  Script incoming;      // bytes from the caller, one item at a time
  std::string pending;  // bytes of the current item not yet read
  std::string sent;     // everything sent to the caller
  bool lost = false;
  bool drop_carrier_when_script_ends = false;
  bool sends_fail = false;  // the line is gone: a send loses the carrier
  // The most a send without waiting takes: a line that is nearly full.
  size_t ready_room = std::string::npos;
  int sends = 0;  // send calls with bytes
  int fossil_answer = 0x1954;
  bool open_fails = false;
  std::string open_error = "COM1 cannot be opened";
  igm::LinkOpen opened;
  int opens = 0, closes = 0, watch = 0;
  std::vector<int> dtr_calls;
  std::string sent_before_dtr;  // what the caller had when DTR last changed
};

// The real file calls, with failures injected by a rule: given the call's
// name ("open", "write", "rename", ...) and the path, return 0 to let it
// through or -errno to fail it (for "write" and "pwrite", a count above 0
// lets that many bytes through). Who the process is can be told apart from
// the real one: another user, another machine, processes gone.
class FaultFs final : public igm::FileSystem {
 public:
  using Rule = std::function<int(const std::string& call, const std::string& path)>;
  Rule rule;
  // Names that open as a read-only file does: an open for writing is
  // refused (EACCES), whoever runs the tests.
  std::function<bool(const std::string& path)> read_only;
  std::vector<std::string> calls;  // "call path" of every call made
  int stats = 0, lists = 0;        // name look-ups, not in `calls`
  size_t largest_read = 0;         // the most one read or pread asked for
  // This process as the file layer is told of it; the real one to start.
  std::string host;
  pid_t pid;
  uid_t euid;
  // Whether a process runs; unset, the system is asked.
  std::function<bool(pid_t)> alive;

  FaultFs();
  // Open files are known by their paths, for the rule and the record.
  igm::Result<int> open(const std::string& path, int flags, mode_t mode) override;
  igm::Status close(int fd) override;
  // A count above 0 from the rule lets that many bytes through.
  igm::Result<size_t> write(int fd, const void* buf, size_t n) override;
  igm::Result<size_t> pwrite(int fd, const void* buf, size_t n, off_t at) override;

  igm::Result<size_t> read(int fd, void* buf, size_t n) override {
    largest_read = std::max(largest_read, n);
    return through("read", paths_[fd], [&] { return real().read(fd, buf, n); });
  }
  igm::Result<size_t> pread(int fd, void* buf, size_t n, off_t at) override {
    largest_read = std::max(largest_read, n);
    return through("pread", paths_[fd], [&] { return real().pread(fd, buf, n, at); });
  }
  igm::Status fsync(int fd) override {
    return through("fsync", paths_[fd], [&] { return real().fsync(fd); });
  }
  igm::Status fchmod(int fd, mode_t mode) override {
    return through("fchmod", paths_[fd], [&] { return real().fchmod(fd, mode); });
  }
  igm::Status fchown(int fd, uid_t uid, gid_t gid) override {
    return through("fchown", paths_[fd], [&] { return real().fchown(fd, uid, gid); });
  }
  igm::Status ftruncate(int fd, off_t length) override {
    return through("ftruncate", paths_[fd], [&] { return real().ftruncate(fd, length); });
  }
  // A rename is known by the name it replaces.
  igm::Status rename(const std::string& from, const std::string& to) override {
    return through("rename", to, [&] { return real().rename(from, to); });
  }
  igm::Status unlink(const std::string& path) override {
    return through("unlink", path, [&] { return real().unlink(path); });
  }
  igm::Status chdir(const std::string& path) override {
    return through("chdir", path, [&] { return real().chdir(path); });
  }
  igm::Status lock(int fd, bool exclusive) override {
    return through("lock", paths_[fd], [&] { return real().lock(fd, exclusive); });
  }

  // Never failed, and not in `calls`.
  igm::Status stat(const std::string& path, struct stat* st) override {
    ++stats;
    return real().stat(path, st);
  }
  igm::Result<std::vector<std::string>> list(const std::string& dir) override {
    ++lists;
    return real().list(dir);
  }
  igm::Status fstat(int fd, struct stat* st) override { return real().fstat(fd, st); }
  igm::Status lstat(const std::string& path, struct stat* st) override {
    return real().lstat(path, st);
  }
  igm::Result<std::string> readlink(const std::string& path) override {
    return real().readlink(path);
  }
  igm::Result<std::string> getcwd() override { return real().getcwd(); }
  igm::Status unlock(int fd) override { return real().unlock(fd); }

  std::string host_name() override { return host; }
  pid_t process_id() override { return pid; }
  bool process_alive(pid_t p) override { return alive ? alive(p) : real().process_alive(p); }
  uid_t effective_uid() override { return euid; }

 private:
  static igm::FileSystem& real() { return igm::posix_file_system(); }
  // The rule's answer for the call, recorded: 0 to go on, else -errno.
  int check(const std::string& call, const std::string& path);
  // The real call, unless the rule fails it.
  template <class Call>
  auto through(const char* call, const std::string& path, Call real_call) -> decltype(real_call()) {
    if (const int e = check(call, path)) return igm::Status::system(-e);
    return real_call();
  }
  std::map<int, std::string> paths_;
};

}  // namespace testing_support
