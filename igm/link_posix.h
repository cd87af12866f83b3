// What the UART and FOSSIL backends share: a descriptor pair read into a
// buffer without blocking, a send that gives up on a line that stays
// blocked, and the table of line speeds. Private to the link backends.
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace igm::link_detail {

// The termios speed constant for a baud rate, or nothing for a rate that
// no terminal device can be set to (12345, say).
std::optional<speed_t> speed_for_baud(int32_t baud);

// The caller's line as two descriptors (the same one twice for a terminal
// device). Hang-up in any form (EOF, EIO, a failed write, SIGHUP, SIGPIPE,
// a send that made no progress for the time-out, the input side closed
// while a send waits) marks the line dead; a dead line neither reads nor
// sends again.
class LineIo {
 public:
  explicit LineIo(int send_timeout_ms) : send_timeout_ms_(send_timeout_ms) {}

  // Starts using the descriptors: they become non-blocking until detach()
  // puts their file status flags back. The descriptors stay the caller's.
  void attach(int in_fd, int out_fd);
  void detach();

  // True while a received byte waits. Reads what has arrived, never blocks.
  bool byte_waiting();
  // The next buffered byte, 0 if there is none.
  uint8_t read_byte();

  // Writes every byte in order. Returns early, marking the line dead, when
  // the line fails or makes no progress for the send time-out. Dropped at
  // once on a dead line.
  void send(std::string_view bytes);
  // Writes what the line takes now; returns how much that was, or the
  // whole size once the line is dead.
  size_t send_ready(std::string_view bytes);

  // Marks the line dead when either side shows a hang-up now, without
  // reading or writing.
  void look_for_hang_up();

  void mark_dead() { dead_ = true; }
  bool dead() const;

  int in_fd() const { return in_fd_; }
  int out_fd() const { return out_fd_; }

 private:
  // Waits up to `timeout_ms` for room on the output side. True when the
  // input side hung up meanwhile.
  bool wait_for_room(int timeout_ms);

  int send_timeout_ms_;
  int in_fd_ = -1;
  int out_fd_ = -1;
  int saved_in_flags_ = -1;
  int saved_out_flags_ = -1;
  bool dead_ = false;
  std::string buffer_;
  size_t next_ = 0;
};

}  // namespace igm::link_detail
