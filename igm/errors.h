// Numbered run-time errors and the end of a run.
#pragma once

#include <cstring>
#include <exception>
#include <string>

namespace igm {

// A numbered run-time error, as the messages show it, the host path of
// the file it was met on ("" when no file was involved), and why: the
// errno of the system call that failed, or the kit's own words.
class RuntimeError : public std::exception {
 public:
  explicit RuntimeError(int number, std::string file = {}, bool lock_held = false)
      : number_(number),
        lock_held_(lock_held),
        file_(std::move(file)),
        what_("run-time error " + std::to_string(number)) {}
  // A system call on `file` that failed with `system_error` (an errno).
  static RuntimeError system(int number, int system_error, std::string file) {
    RuntimeError e(number, std::move(file));
    e.system_error_ = system_error;
    return e;
  }
  // The same, the kit's own words in place of the system's text.
  static RuntimeError system(int number, int system_error, std::string file, std::string reason) {
    RuntimeError e = system(number, system_error, std::move(file));
    e.reason_ = std::move(reason);
    return e;
  }
  // An error the kit found itself, said in words ("ends after line 3").
  static RuntimeError explained(int number, std::string file, std::string reason) {
    RuntimeError e(number, std::move(file));
    e.reason_ = std::move(reason);
    return e;
  }

  int number() const { return number_; }
  const std::string& file() const { return file_; }
  // Refused because another node holds the file's lock (error 70).
  bool lock_held() const { return lock_held_; }
  // errno of the failed system call; 0 when none failed.
  int system_error() const { return system_error_; }
  // The system's error text, or the kit's words; "" when nothing is known.
  std::string reason() const {
    if (system_error_ > 0 && reason_.empty()) return std::strerror(system_error_);
    return lock_held_ && reason_.empty() ? "held under another node's lock" : reason_;
  }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int number_;
  bool lock_held_;
  int system_error_ = 0;
  std::string file_;
  std::string reason_;
  std::string what_;
};

// Thrown by `door exit` once everything is written and restored; only the
// program's entry catches it.
struct DoorExitRequest {
  int status;
};

// Exit statuses of the program.
enum ExitStatus : int { kExitNormal = 0, kExitFatal = 1 };

// Whether the end of a run writes the player record and the node file back.
enum class Save { kNo, kYes };

}  // namespace igm

#include <functional>
#include <string_view>

#include "igm/dosfs.h"

namespace igm {

class Door;

// How many refusals of a file in a row the error trap waits out; the next
// one ends the run.
inline constexpr int kFileWaits = 6;

// The error trap, for an error raised by one of the kit's own operations:
// waits one second and returns (the caller tries again) for the file errors
// 53, 70 and 75 that may pass (may_pass) while fewer than kFileWaits waits
// were made in a row by the operation being tried again (outside one, the
// wait is the first); otherwise stops the run, the log line naming the
// file's Linux path, the reason and where its name came from; once the
// door is open, that stop saves what it can (door exit with saving, the
// failing file aside). Never returns for other numbers. A lost carrier
// found after the wait ends the run as a hang-up.
void error_trap(Door& door, const RuntimeError& error);
void error_trap(Door& door, int number, std::string_view file = {});

// Ends the run for an error that the game's own code met: a file error
// (53, 70, 75) stops it naming the file and saving what it can, the failing
// file aside; any other number is a program error, which saves nothing.
[[noreturn]] void stop_for_error(Door& door, const RuntimeError& error);

// True for a file error that waiting may cure: a file in use, or one that
// another node is about to make in a directory that is there. A refusal
// only the sysop can change (permission, a read-only file system, a
// missing directory, a name too long, a symlink loop, a directory where a
// file belongs) is not worth a second of anybody's time.
bool may_pass(Door& door, const RuntimeError& error);

// What a message says of the error after its established words: the
// Linux path that was tried, the reason and where the name came from,
// "/srv/bbs/lord/PLAYER.DAT: Permission denied (LORD directory from
// /srv/bbs/vmoth/ZOZORI.DAT line 1)"; "" when nothing is known.
std::string error_detail(Door& door, const RuntimeError& error);

// The established words, then the detail after a blank (none when empty).
std::string with_detail(std::string_view words, std::string_view detail);

// Row 25 of the local screen while a refused file is waited for:
// "Waiting for file access # <count> (<number>)".
void show_file_wait(Door& door, int count, int number);

// True for the file errors that are waited out: 53, 70, 75.
bool is_file_error(int number);

// Opens a file shared (no deny mode), waiting out refusals through the
// error trap. `dos_path` is resolved through the drive mapping.
DosFile shared_open(Door& door, std::string_view dos_path, OpenMode mode);

// Opens a file shared, once: a refusal is thrown, for the with_retry
// around it to wait out (a shared_open there would wait on its own).
DosFile open_once(Door& door, std::string_view dos_path, OpenMode mode);

// Runs one of the kit's file operations, trying it again whenever the
// error trap waited for a refusal; its waits are counted from 0, whatever
// ran before. A lock held by another node is tried again every few
// milliseconds, and each whole second of refusals counts as one wait of
// the trap.
void with_retry(Door& door, const std::function<void()>& operation);

// True when the path names a regular file.
bool file_exists(Door& door, std::string_view dos_path);

// Appends a line with the date and time to the error log (in the log
// directory when it holds ZOZORI1.DAT, else in the current directory).
// A log that stays unwritable after the usual waits is given up: the
// message goes to the system's log, and to the sysop's terminal once the
// door has given it back. False then.
bool log_error(Door& door, std::string_view message);

// Logs the message to ZOZORI.ERR, shows it locally, and ends the run
// through door exit with `save`.
[[noreturn]] void fatal_stop(Door& door, std::string_view message, Save save);

// The log line of a fatal stop: 12-24-1996-22:05:13Carrier Lost!!, Terminating...
struct LocalTime;
std::string error_log_line(const LocalTime& t, std::string_view message);

}  // namespace igm
