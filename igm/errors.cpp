#include "igm/errors.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "igm/door_kit.h"
#include "igm/output.h"
#include "igm/text.h"

namespace igm {

bool is_file_error(int number) {
  return number == kFileNotFound || number == kPermissionDenied || number == kPathFileAccessError;
}

void show_file_wait(Door& door, int count, int number) {
  // Black on white, outside the window, where only the sysop looks.
  constexpr uint8_t kBlackOnWhite = 0x70;
  door.screen.fill_row(25, kBlackOnWhite);
  door.screen.put_text(25, 1,
                       "Waiting for file access # " + decimal(count) + " (" + decimal(number) + ")",
                       kBlackOnWhite);
  kit(door).present();
}

namespace {

// How often a lock held by another node is tried again: nodes hold their
// locks for a few milliseconds.
constexpr int kLockPollMs = 20;
constexpr int kWaitMs = 1000;

std::string file_access_message(int number, std::string_view file) {
  std::string message = "File access error #" + decimal(number);
  const size_t slash = file.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? file : file.substr(slash + 1);
  if (!name.empty()) message += " (" + std::string(name) + ")";
  return message;
}

constexpr std::string_view kNotify = "Program ERROR, please notify the SysOp ...";

// A file that could not be used ends the run; once the door is open, what
// the visit did is still saved, everywhere but in the failing file.
[[noreturn]] void file_access_stop(Door& door, const RuntimeError& e) {
  print_colour(door, 2, 0, 0, kNotify, true);
  kit(door).set_stop_file(e.file());
  fatal_stop(door, with_detail(file_access_message(e.number(), e.file()), error_detail(door, e)),
             kit(door).is_open() ? Save::kYes : Save::kNo);
}

[[noreturn]] void program_error_stop(Door& door, const RuntimeError& e) {
  print_colour(door, 2, 0, 0, kNotify, true);
  fatal_stop(door,
             with_detail("Program error #" + decimal(e.number()) + ", Terminating...",
                         error_detail(door, e)),
             Save::kNo);
}

}  // namespace

bool may_pass(Door& door, const RuntimeError& e) {
  switch (e.system_error()) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENAMETOOLONG:
    case ELOOP:
    case ENOTDIR:
    case EISDIR:
    case ENXIO:  // a FIFO or a device where a file should be
      return false;
    case ENOENT: {
      // A file may yet come; a directory is the sysop's to make.
      struct stat st {};
      return door.fs().stat(parent_dir(e.file()), &st).is_ok() && S_ISDIR(st.st_mode);
    }
    default:
      return true;
  }
}

std::string error_detail(Door& door, const RuntimeError& e) {
  std::string detail;
  if (!e.file().empty()) detail = kit(door).absolute(e.file());
  if (const std::string reason = e.reason(); !reason.empty()) {
    detail += detail.empty() ? reason : ": " + reason;
  }
  if (e.file().empty()) return detail;
  if (const std::string origin = kit(door).origins().of(kit(door).absolute(e.file()));
      !origin.empty()) {
    detail += " (" + origin + ")";
  }
  return detail;
}

std::string with_detail(std::string_view words, std::string_view detail) {
  std::string message(words);
  if (!detail.empty()) {
    message += ' ';
    message += detail;
  }
  return message;
}

// One of the kit's operations tried again: the waits its refusals cost in
// a row. The door knows the innermost one, so that the error trap called
// inside it counts there.
class Retry {
 public:
  explicit Retry(Door& door) : door_(door), outer_(kit(door).retry()) { kit(door).retry() = this; }
  ~Retry() { kit(door_).retry() = outer_; }
  Retry(const Retry&) = delete;
  Retry& operator=(const Retry&) = delete;

  // The trap; `waited` says that the second was already spent trying again.
  void trap(const RuntimeError& e, bool waited) {
    if (waits_ >= kFileWaits) file_access_stop(door_, e);
    if (!is_file_error(e.number())) program_error_stop(door_, e);
    if (!may_pass(door_, e)) file_access_stop(door_, e);
    if (!waited) door_.sleep_ms(kWaitMs);
    ++waits_;
    show_file_wait(door_, waits_, e.number());
    // The caller may have hung up while we waited; the visit ends now, not
    // after the file comes free.
    kit(door_).check_line_after_wait();
  }

  int waits() const { return waits_; }

 private:
  Door& door_;
  Retry* outer_;
  int waits_ = 0;
};

int waits_in_a_row(Door& door) {
  const Retry* retry = kit(door).retry();
  return retry ? retry->waits() : 0;
}

void error_trap(Door& door, const RuntimeError& error) {
  if (kit(door).reading_ahead()) throw error;
  if (Retry* running = kit(door).retry()) return running->trap(error, false);
  Retry(door).trap(error, false);
}

void error_trap(Door& door, int number, std::string_view file) {
  error_trap(door, RuntimeError(number, std::string(file)));
}

void stop_for_error(Door& door, const RuntimeError& error) {
  if (is_file_error(error.number())) file_access_stop(door, error);
  program_error_stop(door, error);
}

void with_retry(Door& door, const std::function<void()>& operation) {
  if (kit(door).reading_ahead()) return operation();
  Retry retry(door);
  int polled_ms = 0;
  while (true) {
    try {
      operation();
      return;
    } catch (const RuntimeError& e) {
      if (e.lock_held() && polled_ms < kWaitMs) {
        door.sleep_ms(kLockPollMs);
        polled_ms += kLockPollMs;
        kit(door).check_line_after_wait();
        continue;
      }
      retry.trap(e, polled_ms >= kWaitMs);
      polled_ms = 0;
    }
  }
}

DosFile open_once(Door& door, std::string_view dos_path, OpenMode mode) {
  return DosFile::open(door.fs(), door.paths().resolve(dos_path), mode);
}

DosFile shared_open(Door& door, std::string_view dos_path, OpenMode mode) {
  DosFile f;
  with_retry(door, [&] { f = open_once(door, dos_path, mode); });
  return f;
}

bool file_exists(Door& door, std::string_view dos_path) {
  return door.paths().file_exists(dos_path);
}

std::string error_log_line(const LocalTime& t, std::string_view message) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d-%02d-%04d-%02d:%02d:%02d", t.month, t.day, t.year,
                t.hour, t.minute, t.second);
  // One stop, one line: a line end that came in with a name from outside
  // would make the rest look like a line of its own.
  std::string text(message);
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return std::string(stamp) + text + "\r\n";
}

}  // namespace igm
