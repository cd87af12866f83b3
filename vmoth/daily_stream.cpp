#include "vmoth/daily_stream.h"

#include <algorithm>
#include <cstring>

#include "igm/text.h"
#include "vmoth/daily.h"

namespace vmoth {
namespace {

constexpr char kEndMark = '\x1a';

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// The first CR or LF of `n` bytes, or `n`. Two searches, not one a byte.
size_t line_stop(const char* from, size_t n) {
  const void* lf = std::memchr(from, '\n', n);
  const size_t before_lf =
      lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - from) : n;
  const void* cr = std::memchr(from, '\r', before_lf);
  return cr != nullptr ? static_cast<size_t>(static_cast<const char*>(cr) - from) : before_lf;
}

// Where the line holding `at` starts, looking back no further than
// `lowest`.
size_t line_start(const char* bytes, size_t at, size_t lowest) {
  while (at > lowest && !is_line_end(bytes[at - 1])) --at;
  return at;
}

size_t end_marks_at_end(const char* bytes, size_t n) {
  size_t k = 0;
  while (k < n && bytes[n - 1 - k] == kEndMark) ++k;
  return k;
}

}  // namespace

bool is_marker(std::string_view line) {
  // Cheap test first: the file is mostly short number lines.
  const size_t first = line.find_first_not_of(' ');
  return first != std::string_view::npos && line[first] == '+' && igm::trim(line) == kNewUserMarker;
}

bool is_marker_line(const ScanLine& line) { return !line.over_long && is_marker(line.text); }

bool same_name(std::string_view line, std::string_view key) {
  // Most names differ in their first letters: no copy for those.
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return key.empty();
  line.remove_prefix(first);
  if (line.size() < key.size() || line.compare(0, key.size(), key) != 0) return false;
  return line.find_first_not_of(' ', key.size()) == std::string_view::npos;
}

size_t DailySource::read(char* into, size_t n) {
  if (marks_ahead_ == 0) {
    const size_t got = read_(offset_, into, n);
    if (got == 0) return 0;
    // Marks at the end of what came may be the file's end mark: they are
    // read again next time, with what follows them, if anything does.
    const size_t marks = end_marks_at_end(into, got);
    if (marks < got) {
      offset_ += static_cast<int64_t>(got - marks);
      return got - marks;
    }
    // Nothing but marks: how far do they go?
    for (int64_t probe = offset_ + static_cast<int64_t>(got);;) {
      const size_t next = read_(probe, into, n);
      if (next == 0) return 0;  // to the end: the end mark
      size_t k = 0;
      while (k < next && into[k] == kEndMark) ++k;
      if (k < next) {
        marks_ahead_ = probe + static_cast<int64_t>(k) - offset_;
        break;
      }
      probe += static_cast<int64_t>(next);
    }
  }
  const size_t given =
      static_cast<size_t>(std::min<int64_t>(marks_ahead_, static_cast<int64_t>(n)));
  std::memset(into, kEndMark, given);
  marks_ahead_ -= static_cast<int64_t>(given);
  offset_ += static_cast<int64_t>(given);
  return given;
}

DailyScan::DailyScan(ReadBytesAt read, WriteBytes copy, const DailyReading& reading)
    : source_(std::move(read)),
      copy_(std::move(copy)),
      chunk_(std::max<size_t>(reading.chunk, 1)),
      limit_(std::max<size_t>(reading.line_limit, 1)),
      // A name line and the marker line before it, each with its line end,
      // and the byte before the marker.
      behind_(2 * (limit_ + 2) + 1),
      // What is kept behind, the rest of a line being looked at, a chunk.
      capacity_(behind_ + limit_ + 2 + chunk_) {
  buf_ = std::make_unique_for_overwrite<char[]>(capacity_);
}

void DailyScan::flush() {
  if (out_ < pos_ && copy_) copy_(std::string_view(buf_.get() + out_, pos_ - out_));
  out_ = pos_;
}

void DailyScan::insert(std::string_view bytes) {
  flush();
  if (copy_) copy_(bytes);
}

// Reads the next chunk behind what the buffer holds; what lies more than
// `behind_` before the position goes first. The caller looks at no more
// than a line's bound ahead of the position, so a chunk always fits.
bool DailyScan::more() {
  if (eof_) return false;
  flush();
  if (pos_ > behind_) {
    const size_t from = pos_ - behind_;
    std::memmove(buf_.get(), buf_.get() + from, end_ - from);
    end_ -= from;
    pos_ -= from;
    out_ -= from;
    at_start_ = false;
  }
  const size_t room = std::min(capacity_ - end_, chunk_);
  const size_t got = room == 0 ? 0 : source_.read(buf_.get() + end_, room);
  if (got == 0) {
    eof_ = true;
    return false;
  }
  end_ += got;
  return true;
}

std::optional<ScanLine> DailyScan::peek() {
  while (true) {
    const size_t ahead = end_ - pos_;
    const size_t look = std::min(ahead, limit_ + 1);
    const size_t stop = line_stop(buf_.get() + pos_, look);
    const std::string_view text(buf_.get() + pos_, std::min(stop, limit_));
    if (stop < look) {
      const size_t at = pos_ + stop;
      // A CR as the last byte read may be the first half of a CR LF.
      if (buf_[at] == '\r' && at + 1 == end_ && !eof_) {
        more();
        continue;
      }
      peeked_ = stop + 1 + (buf_[at] == '\r' && at + 1 < end_ && buf_[at + 1] == '\n' ? 1 : 0);
      return ScanLine{std::string_view(buf_.get() + pos_, stop), false, true};
    }
    if (look > limit_) {
      peeked_ = 0;  // its end is not in sight: skipped as it comes
      return ScanLine{text, true, false};
    }
    // Read on, and look again: the buffer may have moved even when
    // nothing more came.
    if (!eof_) {
      more();
      continue;
    }
    if (ahead == 0) return std::nullopt;
    peeked_ = ahead;
    return ScanLine{text, false, false};
  }
}

void DailyScan::pass_line() { skip_line(true); }
void DailyScan::drop_line() { skip_line(false); }

void DailyScan::skip_line(bool copy) {
  if (!copy) flush();
  if (peeked_ > 0) {
    pos_ += peeked_;
  } else {
    // A line past its bound: through to its end, a buffer at a time.
    while (true) {
      const size_t stop = line_stop(buf_.get() + pos_, end_ - pos_);
      pos_ += stop;
      if (pos_ < end_) break;
      if (!copy) out_ = pos_;
      if (!more()) break;
    }
    if (pos_ < end_) {
      const bool cr = buf_[pos_++] == '\r';
      if (cr && pos_ == end_) {
        if (!copy) out_ = pos_;
        more();
      }
      if (cr && pos_ < end_ && buf_[pos_] == '\n') ++pos_;
    }
  }
  peeked_ = 0;
  if (!copy) out_ = pos_;
}

bool DailyScan::find_name(std::string_view key, bool& name_terminated) {
  // A name of blanks only is on every empty line, and one that reads as
  // the marker may be a marker too: those take the walk over every line.
  if (key.empty() || is_marker(key)) return find_by_walk(key, name_terminated);
  return find_by_name(key, name_terminated);
}

bool DailyScan::find_by_walk(std::string_view key, bool& name_terminated) {
  while (std::optional<ScanLine> line = peek()) {
    const bool marker = is_marker_line(*line);
    pass_line();
    if (!marker) continue;
    const std::optional<ScanLine> name = peek();
    if (!name) break;
    if (!name->over_long && same_name(name->text, key)) {
      name_terminated = name->terminated;
      pass_line();
      return true;
    }
    // A name line that reads as a marker may start the next record: a
    // record cut down to its marker must not hide that one.
    if (!is_marker_line(*name)) pass_line();
  }
  return false;
}

// The save reads the few lines that hold the name, not every line of the
// file: the name is looked for, and the lines around it are then told.
bool DailyScan::find_by_name(std::string_view key, bool& name_terminated) {
  if (key.size() > limit_) {
    // No line within the bound holds it.
    do {
      pos_ = end_;
    } while (more());
    return false;
  }
  size_t at = pos_;
  // The rest of a line that was no name line is passed over, not searched
  // again: a line of a gigabyte full of the name costs one look.
  bool to_line_end = false;
  while (true) {
    if (to_line_end) {
      const size_t stop = line_stop(buf_.get() + at, end_ - at);
      if (at + stop == end_) {
        pos_ = end_;
        if (!more()) return false;
        at = pos_;
        continue;
      }
      at += stop;
      to_line_end = false;
    }
    const std::string_view rest(buf_.get() + at, end_ - at);
    const size_t found = rest.find(key);
    if (found == std::string_view::npos) {
      // The key may begin in the last bytes and go on in the next chunk.
      pos_ = end_ - std::min(rest.size(), key.size() - 1);
      if (!more()) {
        pos_ = end_;
        return false;
      }
      at = pos_;
      continue;
    }
    pos_ = at + found;
    // The whole of the line and one byte past it must be at hand.
    if (end_ - pos_ < limit_ + 2 && !eof_) {
      more();
      at = pos_;
      continue;
    }
    const NameLine line = name_line_at(pos_, key);
    if (line.found) {
      name_terminated = line.terminated;
      pos_ = line.next;
      return true;
    }
    at = line.next;
    to_line_end = line.goes_on;
  }
}

DailyScan::NameLine DailyScan::name_line_at(size_t at, std::string_view key) const {
  const char* b = buf_.get();
  const size_t after_key = at + key.size();
  // The line's start: within the bound behind the key.
  const size_t lowest = after_key > limit_ ? after_key - limit_ : 0;
  const size_t start = line_start(b, at, lowest);
  if (start > 0 && !is_line_end(b[start - 1])) return {false, after_key, true};  // too long
  // Its end.
  const size_t bound = std::min(end_, start + limit_ + 1);
  const size_t stop = after_key + line_stop(b + after_key, bound - after_key);
  if (stop - start > limit_) return {false, stop, true};
  // The file's first line has no marker before it. (Past the file's
  // start, what is kept behind the position reaches further than this.)
  if (start == 0 || !same_name(std::string_view(b + start, stop - start), key)) {
    return {false, stop, false};
  }
  // The line before it must be a marker. A CR LF is always one line end,
  // since a CR ends a line wherever it stands.
  size_t marker_end = start - 1;
  if (b[marker_end] == '\n' && marker_end > 0 && b[marker_end - 1] == '\r') --marker_end;
  const size_t marker_lowest = marker_end > limit_ ? marker_end - limit_ : 0;
  const size_t marker_start = line_start(b, marker_end, marker_lowest);
  const bool marker_whole = marker_start > 0 ? is_line_end(b[marker_start - 1]) : at_start_;
  if (!marker_whole || !is_marker(std::string_view(b + marker_start, marker_end - marker_start))) {
    return {false, stop, false};
  }
  const bool terminated = stop < end_;
  size_t next = stop;
  if (terminated) {
    next = stop + 1;
    if (b[stop] == '\r' && next < end_ && b[next] == '\n') ++next;
  }
  return {true, next, false, terminated};
}

}  // namespace vmoth
