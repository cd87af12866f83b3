#include "igm/errors.h"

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
[[noreturn]] void file_access_stop(Door& door, int number, std::string_view file) {
  print_colour(door, 2, 0, 0, kNotify, true);
  kit(door).set_stop_file(file);
  fatal_stop(door, file_access_message(number, file), kit(door).is_open() ? Save::kYes : Save::kNo);
}

[[noreturn]] void program_error_stop(Door& door, int number) {
  print_colour(door, 2, 0, 0, kNotify, true);
  fatal_stop(door, "Program error #" + decimal(number) + ", Terminating...", Save::kNo);
}

}  // namespace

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
  void trap(int number, std::string_view file, bool waited) {
    if (waits_ >= kFileWaits) file_access_stop(door_, number, file);
    if (!is_file_error(number)) program_error_stop(door_, number);
    if (!waited) door_.sleep_ms(kWaitMs);
    ++waits_;
    show_file_wait(door_, waits_, number);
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

void error_trap(Door& door, int number, std::string_view file) {
  if (Retry* running = kit(door).retry()) return running->trap(number, file, false);
  Retry(door).trap(number, file, false);
}

void stop_for_error(Door& door, const RuntimeError& error) {
  if (is_file_error(error.number())) file_access_stop(door, error.number(), error.file());
  program_error_stop(door, error.number());
}

void with_retry(Door& door, const std::function<void()>& operation) {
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
      retry.trap(e.number(), e.file(), polled_ms >= kWaitMs);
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
  return std::string(stamp) + std::string(message) + "\r\n";
}

}  // namespace igm
