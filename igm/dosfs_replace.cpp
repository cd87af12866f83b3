#include "igm/dosfs_replace.h"

#include <fcntl.h>

#include <cerrno>

#include "igm/dosfs_errors.h"
#include "igm/dosfs_open.h"
#include "igm/dosfs_paths.h"
#include "igm/dosfs_temp.h"

namespace igm {
namespace {

// The file that `path` stands for: its links followed, each as a link at
// a file name may be; the last may point to a file that does not exist yet.
std::string link_target(FileSystem& fs, const std::string& path) {
  Result<std::string> target = followed_name(fs, path);
  if (!target) throw_file_error(target.status(), path);
  return std::move(target).value();
}

// The new file takes the old one's owner and group where this process may
// give them (root may; a member of the group may give the group), then its
// mode, last, since a change of owner clears the set-id bits. What cannot
// be given is not a failure of the save.
void keep_owner_and_mode(FileSystem& fs, int fd, const struct stat& old) {
  if (!fs.fchown(fd, old.st_uid, old.st_gid)) {
    (void)fs.fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  (void)fs.fchmod(fd, old.st_mode & 07777);
}

// All of `bytes` in as many writes as it takes; a write that moves nothing
// means a full disk.
Status write_all(FileSystem& fs, int fd, std::string_view bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const Result<size_t> n = fs.write(fd, bytes.data() + done, bytes.size() - done);
    if (!n) return n.status();
    if (*n == 0) return Status::system(ENOSPC);
    done += *n;
  }
  return {};
}

}  // namespace

void replace_file(FileSystem& fs, const std::string& host_path, std::string_view temp_name,
                  std::string_view contents) {
  replace_file(fs, host_path, temp_name, std::span<const std::string_view>(&contents, 1));
}

void replace_file(FileSystem& fs, const std::string& host_path, std::string_view temp_name,
                  std::span<const std::string_view> pieces) {
  replace_file(fs, host_path, temp_name, [&](ReplaceWriter& out) {
    for (const std::string_view piece : pieces) out.write(piece);
  });
}

void ReplaceWriter::write(std::string_view bytes) {
  if (const Status written = write_all(fs_, fd_, bytes); !written) {
    throw_file_error(written, host_path_);
  }
}

void replace_file(FileSystem& fs, const std::string& host_path, std::string_view temp_name,
                  const std::function<void(ReplaceWriter&)>& produce) {
  // A rename cannot follow a link: it would put a file where the link was.
  // The link's target is replaced instead, from its own directory.
  const std::string target = link_target(fs, host_path);
  struct stat old {};
  const bool had_old = fs.lstat(target, &old).is_ok();
  // Renamed over, a FIFO, a device or a directory would be gone for good.
  if (had_old) {
    if (const Status is_file = regular_file(old, target); !is_file) {
      throw_file_error(is_file, host_path);
    }
  }
  const TempFile temp = create_temp_file(fs, parent_dir(target), temp_name, host_path);
  if (had_old) keep_owner_and_mode(fs, temp.fd, old);
  try {
    ReplaceWriter out(fs, temp.fd, host_path);
    produce(out);
  } catch (...) {
    (void)fs.close(temp.fd);
    (void)fs.unlink(temp.path);
    throw;
  }
  Status done = fs.fsync(temp.fd);
  const Status closed = fs.close(temp.fd);
  if (done) done = closed;
  if (done) done = fs.rename(temp.path, target);
  if (!done) {
    (void)fs.unlink(temp.path);
    throw_file_error(done, host_path);
  }
  // The rename itself reaches the disk with the directory; a directory
  // that cannot be synced leaves the file whole all the same.
  if (const Result<int> dir = fs.open(parent_dir(target), O_RDONLY | O_DIRECTORY, 0)) {
    (void)fs.fsync(*dir);
    (void)fs.close(*dir);
  }
}

void append_whole(FileSystem& fs, const std::string& host_path, std::string_view bytes,
                  AppendLock lock) {
  const Result<int> opened = open_regular(fs, host_path, O_WRONLY | O_CREAT | O_APPEND);
  if (!opened) throw_file_error(opened.status(), host_path);
  const int fd = *opened;
  // Our other nodes append only under the lock, so that nothing of theirs
  // can come in behind a fragment that is about to be cut off.
  if (lock == AppendLock::kTake) {
    if (const Status locked = fs.lock(fd, true); !locked) {
      (void)fs.close(fd);
      throw_lock_error(locked, host_path);
    }
  }
  struct stat st {};
  Status done = fs.fstat(fd, &st);
  if (done) {
    const Result<size_t> n = fs.write(fd, bytes.data(), bytes.size());
    if (!n) {
      done = n.status();
    } else if (*n < bytes.size()) {
      // A full disk took part of it: the part goes again.
      done = Status::system(ENOSPC);
      (void)fs.ftruncate(fd, st.st_size);
    }
  }
  if (lock == AppendLock::kTake) (void)fs.unlock(fd);
  (void)fs.close(fd);
  if (!done) throw_file_error(done, host_path);
}

}  // namespace igm
