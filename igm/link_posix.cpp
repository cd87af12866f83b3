#include "igm/link_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "igm/signals.h"

namespace igm::link_detail {
namespace {

struct SpeedRow {
  int32_t baud;
  speed_t speed;
};

constexpr SpeedRow kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

constexpr size_t kReadChunk = 4096;

using SteadyClock = std::chrono::steady_clock;

// `flags` are the descriptor's file status flags, as F_GETFL gave them.
void make_nonblocking(int fd, int flags) {
  if (flags != -1 && (flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

std::optional<speed_t> speed_for_baud(int32_t baud) {
  for (const SpeedRow& row : kSpeeds) {
    if (row.baud == baud) return row.speed;
  }
  return std::nullopt;
}

void LineIo::attach(int in_fd, int out_fd) {
  in_fd_ = in_fd;
  out_fd_ = out_fd;
  // Both flags are read before either is changed: stdin and stdout are
  // often one open file, and its original flags are what must come back.
  saved_in_flags_ = fcntl(in_fd, F_GETFL);
  saved_out_flags_ = out_fd == in_fd ? saved_in_flags_ : fcntl(out_fd, F_GETFL);
  make_nonblocking(in_fd, saved_in_flags_);
  if (out_fd != in_fd) make_nonblocking(out_fd, saved_out_flags_);
}

void LineIo::detach() {
  if (in_fd_ >= 0 && saved_in_flags_ != -1) fcntl(in_fd_, F_SETFL, saved_in_flags_);
  if (out_fd_ >= 0 && out_fd_ != in_fd_ && saved_out_flags_ != -1) {
    fcntl(out_fd_, F_SETFL, saved_out_flags_);
  }
  in_fd_ = out_fd_ = -1;
  saved_in_flags_ = saved_out_flags_ = -1;
}

bool LineIo::dead() const { return dead_ || hangup_signalled(); }

bool LineIo::byte_waiting() {
  if (dead() || in_fd_ < 0) return false;
  if (next_ < buffer_.size()) return true;
  buffer_.clear();
  next_ = 0;
  char chunk[kReadChunk];
  for (;;) {
    const ssize_t got = ::read(in_fd_, chunk, sizeof chunk);
    if (got > 0) {
      buffer_.assign(chunk, static_cast<size_t>(got));
      return true;
    }
    if (got < 0 && errno == EINTR) {
      if (dead()) return false;
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    // EOF is the other side's hang-up; EIO is how a terminal whose other
    // side went away answers; anything else leaves nothing to read either.
    dead_ = true;
    return false;
  }
}

void LineIo::look_for_hang_up() {
  if (dead() || in_fd_ < 0) return;
  // No POLLIN: bytes that wait for the door are no news of the line.
  pollfd sides[2] = {{in_fd_, POLLRDHUP, 0}, {out_fd_, 0, 0}};
  const nfds_t count = out_fd_ >= 0 && out_fd_ != in_fd_ ? 2 : 1;
  if (poll(sides, count, 0) <= 0) return;
  for (nfds_t k = 0; k < count; ++k) {
    if ((sides[k].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) dead_ = true;
  }
}

uint8_t LineIo::read_byte() {
  if (next_ >= buffer_.size() && !byte_waiting()) return 0;
  return static_cast<uint8_t>(buffer_[next_++]);
}

size_t LineIo::send_ready(std::string_view bytes) {
  if (out_fd_ < 0) return bytes.size();
  size_t done = 0;
  while (done < bytes.size() && !dead()) {
    const ssize_t put = ::write(out_fd_, bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += static_cast<size_t>(put);
      // Part of it taken is all the line has room for: another write now
      // would carry only the little its reader freed meanwhile.
      if (done < bytes.size()) return done;
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return done;
    } else {
      dead_ = true;  // EPIPE, ECONNRESET, EIO: the caller is gone
    }
  }
  return dead() ? bytes.size() : done;
}

void LineIo::send(std::string_view bytes) {
  if (out_fd_ < 0) return;
  const auto timeout = std::chrono::milliseconds(send_timeout_ms_);
  // The time-out runs from the line's last progress. The clock is asked
  // only once the line is full: a send that it takes at once reads none.
  SteadyClock::time_point give_up_at{};
  bool progress = true;
  size_t done = 0;
  while (done < bytes.size()) {
    if (dead()) return;
    const ssize_t put = ::write(out_fd_, bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += static_cast<size_t>(put);
      progress = true;
      // A write that took part of it found the line full: writing again at
      // once would only hand it the little its reader took meanwhile.
      if (done == bytes.size()) return;
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      // EPIPE, ECONNRESET, EIO: the caller is gone.
      dead_ = true;
      return;
    }
    // A stop asked of the door must not wait for room; what the line
    // took is all it gets.
    if (stop_signal() != 0) return;
    const auto now = SteadyClock::now();
    if (progress) {
      give_up_at = now + timeout;
      progress = false;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(give_up_at - now).count();
    if (left <= 0) {
      // A line that takes nothing for this long (flow control held, a peer
      // that stopped reading) would hold the door forever.
      dead_ = true;
      return;
    }
    if (wait_for_room(static_cast<int>(left))) {
      dead_ = true;
      return;
    }
  }
}

bool LineIo::wait_for_room(int timeout_ms) {
  // The input side is watched too: a caller who closed the connection
  // towards the door (EOF, a hang-up) will never read what waits.
  constexpr short kInputGone = POLLRDHUP | POLLHUP | POLLERR;
  pollfd ready[2] = {{out_fd_, POLLOUT, 0}, {in_fd_, POLLRDHUP, 0}};
  nfds_t count = 2;
  if (in_fd_ < 0 || in_fd_ == out_fd_) {
    count = 1;
    if (in_fd_ >= 0) ready[0].events |= POLLRDHUP;
  }
  // Whatever poll says of the output side, the next write tells: an error
  // there ends the send, and the deadline bounds a line that only ever
  // says "not yet".
  if (poll(ready, count, timeout_ms) <= 0) return false;
  return in_fd_ >= 0 && (ready[count - 1].revents & kInputGone) != 0;
}

}  // namespace igm::link_detail
