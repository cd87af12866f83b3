/*
 * Gives the setup program its disk access, through the one FileSystem that files() returns.
 * Questions about a path answer false or nothing when it cannot be looked up, and do not throw.
 * Reading, writing and locking turn a failure into a SetupError that names the path, so callers
 * need not know the kit's error numbers.
 */
#include "setup/files.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "igm/errors.h"
#include "setup/setup_error.h"

namespace setup {
namespace {

// As long as a node may hold a file: its six waits, and some to spare.
constexpr auto kLockPatience = std::chrono::seconds(30);
// Tries 10 milliseconds apart make about 3000 at most within the 30 seconds.
constexpr auto kLockPoll = std::chrono::milliseconds(10);

// What the kit's DOS numbers mean for a file being written.
std::string write_failure(int number) {
  switch (number) {
    case igm::kFileNotFound:
      return "the directory has gone";
    case igm::kPermissionDenied:
      return "permission denied";
    default:
      return "the disk refused it (full, or read-only?)";
  }
}

}  // namespace

igm::FileSystem& files() { return igm::posix_file_system(); }

std::string reason(const igm::Status& failed) { return failed.message(); }

std::optional<struct stat> status_of(const std::string& path) {
  struct stat st {};
  // Any failure gives nullopt, not just a missing file, so an empty answer does not prove that the
  // path is free.
  if (!files().stat(path, &st)) return std::nullopt;
  return st;
}

bool is_directory(const std::string& path) {
  const auto st = status_of(path);
  return st && S_ISDIR(st->st_mode);
}

bool is_regular_file(const std::string& path) {
  const auto st = status_of(path);
  return st && S_ISREG(st->st_mode);
}

bool same_file(const std::string& a, const std::string& b) {
  const auto sa = status_of(a);
  const auto sb = status_of(b);
  // Inode numbers are unique only within one device, so both must match. Two paths that cannot be
  // looked up do not count as the same file.
  return sa && sb && sa->st_dev == sb->st_dev && sa->st_ino == sb->st_ino;
}

std::string absolute(std::string_view path) {
  // Only the names' arithmetic: nothing on disk is looked at here.
  std::filesystem::path p(path);
  if (p.is_relative()) p = std::filesystem::path(files().getcwd().value_or("")) / p;
  // "/srv/bbs/../game/" becomes "/srv/game/", and the loop then takes the last slash. Its size
  // test keeps "/" itself from becoming empty.
  std::string out = p.lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::optional<std::string> read_file(const std::string& path) {
  igm::FileSystem& fs = files();
  const igm::Result<int> opened = fs.open(path, O_RDONLY, 0);
  // Tested before the general failure, because a missing file is a failed open too, and callers
  // get nullopt for it instead of an exception.
  if (opened.status().error_number() == ENOENT) return std::nullopt;
  if (!opened) throw SetupError("cannot read " + path + ": " + reason(opened.status()));
  const int fd = *opened;
  std::string bytes;
  char chunk[65536];
  while (true) {
    const igm::Result<size_t> n = fs.read(fd, chunk, sizeof chunk);
    // The descriptor is a plain number that nothing closes by itself, so it is closed before the
    // throw.
    if (!n) {
      (void)fs.close(fd);
      throw SetupError("cannot read " + path + ": " + reason(n.status()));
    }
    if (*n == 0) break;
    bytes.append(chunk, *n);
  }
  (void)fs.close(fd);
  return bytes;
}

void write_file(const std::string& path, std::string_view temp_name, std::string_view bytes) {
  try {
    igm::replace_file(files(), path, temp_name, bytes);
  } catch (const igm::RuntimeError& e) {
    throw SetupError("cannot write " + path + ": " + write_failure(e.number()));
  }
}

std::unique_ptr<igm::FileLock> wait_for_lock(const std::string& path) {
  // The steady clock keeps the wait at its length even if the system's time is set meanwhile.
  const auto give_up = std::chrono::steady_clock::now() + kLockPatience;
  while (true) {
    try {
      return std::make_unique<igm::FileLock>(files(), path);
    } catch (const igm::RuntimeError& e) {
      // Only a lock held by someone else is worth waiting for; any other failure is reported at
      // once.
      if (!e.lock_held()) {
        throw SetupError("cannot lock " + path + ": " + write_failure(e.number()));
      }
      // Checked after a failed try, so the lock is tried at least once.
      if (std::chrono::steady_clock::now() >= give_up) {
        throw SetupError(path +
                         " has been locked by another program for 30 seconds; "
                         "nothing changed, try again");
      }
      std::this_thread::sleep_for(kLockPoll);
    }
  }
}

}  // namespace setup
