#include "igm/errors.h"

#include <algorithm>
#include <cstdio>

#include "igm/door.h"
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
  door.present();
}

void error_trap(Door& door, int number) {
  const bool file_error = is_file_error(number);
  if (door.retry_count > 5) {
    print_colour(door, 2, 0, 0, "Program ERROR, please notify the SysOp ...", true);
    fatal_stop(door, "File access error #" + decimal(number), 0);
  }
  if (!file_error) {
    print_colour(door, 2, 0, 0, "Program ERROR, please notify the SysOp ...", true);
    fatal_stop(door, "Program error #" + decimal(number) + ", Terminating...", 0);
  }
  door.sleep_ms(1000);
  ++door.retry_count;
  show_file_wait(door, door.retry_count, number);
}

void with_retry(Door& door, const std::function<void()>& operation) {
  int waited = door.retry_count;
  while (true) {
    try {
      operation();
      door.retry_count = 0;
      return;
    } catch (const RuntimeError& e) {
      // A shared open inside the operation that succeeded before the
      // failure (a write to a full disk) set the count back to 0; the
      // operation's own failures still count, or it would be tried forever.
      door.retry_count = std::max(door.retry_count, waited);
      error_trap(door, e.number());
      waited = door.retry_count;
    }
  }
}

DosFile shared_open(Door& door, std::string_view dos_path, OpenMode mode) {
  DosFile f;
  with_retry(door, [&] { f = DosFile::open(door.fs(), door.paths().resolve(dos_path), mode); });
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
