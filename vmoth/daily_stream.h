// VMOTH_PD.DAT read as a stream: in chunks of a fixed size, its lines cut
// at a bound, the bytes it passes over handed on unchanged as they come.
// A visit's memory stays the same whatever the file holds: a hundred
// thousand players, or one line of a gigabyte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "igm/dosfs_file.h"

namespace vmoth {

// How the file is read: `chunk` bytes a read, a line's text cut at
// `line_limit` bytes. Tests make both small, so that every record meets a
// chunk's end somewhere.
struct DailyReading {
  size_t chunk = 64 * 1024;
  size_t line_limit = igm::DosFile::kLineLimit;
};

// Up to `n` bytes of the file from `offset` on into `into`; how many came,
// 0 at its end.
using ReadBytesAt = std::function<size_t(int64_t offset, char* into, size_t n)>;
// Takes the bytes of a new file, in order.
using WriteBytes = std::function<void(std::string_view bytes)>;

// The file's bytes from the start, without a DOS editor's Ctrl-Z marks at
// the very end: those are no text, whereas a Ctrl-Z anywhere else is kept
// so that nothing behind it is lost. A run of them is counted, never held.
class DailySource {
 public:
  explicit DailySource(ReadBytesAt read) : read_(std::move(read)) {}
  // Up to `n` (more than 0) bytes into `into`; 0 at the end.
  size_t read(char* into, size_t n);

 private:
  ReadBytesAt read_;
  int64_t offset_ = 0;
  int64_t marks_ahead_ = 0;  // Ctrl-Z bytes known to come before more text
};

// One line as the scan sees it.
struct ScanLine {
  std::string_view text;   // without its line end, cut at the bound; valid until the scan moves
  bool over_long = false;  // longer than the bound: neither a marker nor a name line
  bool terminated = false;
};

// Walks the file's lines. A line ends at CR LF, CR or LF. What the scan
// passes is handed to `copy` (when there is one) as it leaves the buffer;
// what it drops is not. Lines longer than the bound go through in pieces,
// never gathered.
class DailyScan {
 public:
  DailyScan(ReadBytesAt read, WriteBytes copy, const DailyReading& reading);

  // Passes lines up to and including the next name line of a record of
  // `key`'s (the line right after a marker line). False when there is no
  // more: the whole file is passed. `name_terminated` tells whether the
  // name line had its line end.
  bool find_name(std::string_view key, bool& name_terminated);

  // The line at the scan's position; nothing at the end of the file.
  std::optional<ScanLine> peek();
  void pass_line();
  void drop_line();
  // Bytes of the new file's own, after what was passed so far.
  void insert(std::string_view bytes);
  // Hands on what was passed and is still held.
  void flush();

 private:
  bool find_by_name(std::string_view key, bool& name_terminated);
  bool find_by_walk(std::string_view key, bool& name_terminated);
  // What the line holding the key's bytes at `at` is.
  struct NameLine {
    bool found = false;    // a name line of the key's
    size_t next = 0;       // found: where the line after it starts; else where the search goes on
    bool goes_on = false;  // not found: the line goes on past `next`, too long to be a name
    bool terminated = false;
  };
  NameLine name_line_at(size_t at, std::string_view key) const;
  bool more();
  void skip_line(bool copy);

  DailySource source_;
  WriteBytes copy_;
  size_t chunk_;
  size_t limit_;
  size_t behind_;  // bytes kept before the position: the lines a name line is told by
  std::unique_ptr<char[]> buf_;
  size_t capacity_;
  bool at_start_ = true;  // buf_[0] is the file's first byte
  size_t end_ = 0;        // bytes in buf_
  size_t pos_ = 0;        // where the scan stands
  size_t out_ = 0;        // what lies before is handed on or dropped
  bool eof_ = false;
  size_t peeked_ = 0;  // the peeked line's bytes with its line end; 0 when it goes on
};

// Whether a line, as the scan gives it, is a record's marker.
bool is_marker_line(const ScanLine& line);
bool is_marker(std::string_view line);
// Whether a line, its blanks around it aside, is `key`.
bool same_name(std::string_view line, std::string_view key);

}  // namespace vmoth
