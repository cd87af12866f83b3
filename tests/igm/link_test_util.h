// Helpers for the link tests: the far end of a line, read and written the
// way a caller's terminal or a BBS would.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "igm/link.h"

namespace igm::link_test {

// Waits until `fd` is readable; the wait ends as soon as bytes arrive, the
// bound only keeps a broken test from hanging.
inline bool wait_readable(int fd, int bound_ms = 2000) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, bound_ms) > 0;
}

// Reads `count` bytes from the far end (fewer if it stops).
inline std::string read_far(int fd, size_t count) {
  std::string got;
  while (got.size() < count && wait_readable(fd)) {
    char chunk[256];
    const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, count - got.size()));
    if (n <= 0) break;
    got.append(chunk, static_cast<size_t>(n));
  }
  return got;
}

inline void write_far(int fd, const std::string& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Takes `count` bytes from the link, waiting on its input descriptor.
inline std::string receive(Link& link, size_t count) {
  std::string got;
  while (got.size() < count) {
    if (!link.byte_waiting()) {
      if (link.input_fd() < 0 || !wait_readable(link.input_fd())) break;
      if (!link.byte_waiting()) break;
    }
    got.push_back(static_cast<char>(link.read_byte()));
  }
  return got;
}

}  // namespace igm::link_test
