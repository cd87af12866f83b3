// VMOTH_PD.DAT as any bytes, with any user name: the player's daily record
// loaded (or appended), changed, saved, and loaded again.
//
// The input: three parts (see split_parts): the user name (the player
// record's 50-character field), the file, and the values to save (two
// bytes each, little-endian).
//
// Checked: another player's record loads the same before and after the
// save; what was saved loads back as it was, whatever the name (a negative
// number as -1: the file's numbers are digits only); saving the same
// values again changes nothing; and the door's reading of the file as a
// stream, in chunks and with a bound on its lines of the input's choosing,
// finds and writes what a reading of the whole file does.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/support/check.h"
#include "fuzz/support/dos_lines.h"
#include "fuzz/support/fuzz_door.h"
#include "igm/text.h"
#include "vmoth/daily.h"
#include "vmoth/helpers.h"

namespace {

// The key the file knows a user name by: line ends as blanks, trimmed.
std::string record_key(std::string name) {
  for (char& c : name) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return igm::trim(name);
}

// A record whose name reads as the marker may overlap the record after
// it in a file cut short (the name may start that record too): saving one
// can change the other.
bool reads_as_marker(const std::string& name) { return record_key(name) == vmoth::kNewUserMarker; }

void set_values(vmoth::DailyRecord& d, std::string_view bytes) {
  size_t i = 0;
  for (int16_t* f : vmoth::daily_fields(d)) {
    if (i + 1 >= bytes.size()) break;
    *f = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                              (static_cast<uint8_t>(bytes[i + 1]) << 8));
    i += 2;
  }
}

vmoth::DailyRecord as_read_back(vmoth::DailyRecord d) {
  for (int16_t* f : vmoth::daily_fields(d)) {
    if (*f < 0) *f = -1;
  }
  return d;
}

// The name of another record in the file that a load can find: the first
// name line after a marker that fits the field, is not `key`'s and does
// not read as the marker.
std::string other_player(const std::string& file, const std::string& key) {
  const std::vector<std::string> lines = fuzzing::dos_lines(file, false);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (igm::trim(lines[i]) != vmoth::kNewUserMarker) continue;
    const std::string name = igm::trim(lines[i + 1]);
    if (!name.empty() && name.size() <= 50 && name.find_first_of("\r\n") == std::string::npos &&
        !reads_as_marker(name) && name != key)
      return name;
  }
  return "";
}

// The player's record as a load finds it; false when the load had to
// append one (the player had none) instead.
bool load_as(fuzzing::FuzzDoor& fd, const std::string& user_name, vmoth::DailyRecord& out) {
  igm::Door& door = fd.door();
  door.player.user_name = igm::fixed(user_name, 50);
  const std::string before = fd.game_file(vmoth::kDailyFile);
  vmoth::Visit visit(door);
  FUZZ_CHECK(fd.run([&] { vmoth::load_daily_record(visit); }) == -1);
  out = visit.daily;
  // A new day draws its allowance afresh each time.
  out.event_allowance = 0;
  return fd.game_file(vmoth::kDailyFile) == before;
}

// The file as a whole-file reading tells it, written apart from the
// door's reader: its lines (the Ctrl-Z marks at its very end aside), each
// read as its first `limit` bytes; a line past the bound is neither a
// marker nor a name line.
struct WholeLine {
  size_t start = 0, next = 0;
  std::string_view text;
  bool terminated = false;
};

class WholeFile {
 public:
  WholeFile(std::string_view bytes, size_t limit) : limit_(limit) {
    while (!bytes.empty() && bytes.back() == '\x1a') bytes.remove_suffix(1);
    bytes_ = bytes;
    for (size_t at = 0; at < bytes.size();) {
      const size_t end = std::min(bytes.find_first_of("\r\n", at), bytes.size());
      WholeLine l{at, end, bytes.substr(at, end - at), end < bytes.size()};
      if (l.terminated) l.next = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
      lines_.push_back(l);
      at = l.next;
    }
  }

  std::optional<vmoth::StoredDay> day(const std::string& key) const {
    const size_t name = next_name(0, key);
    if (name == kNone) return std::nullopt;
    std::string fields[19];
    const size_t end = tail_end(name);
    for (size_t i = name + 1; i < end; ++i) {
      fields[i - name - 1] = igm::trim(lines_[i].text.substr(0, limit_));
    }
    vmoth::StoredDay d{fields[0], {}};
    size_t n = 1;
    for (int16_t* f : vmoth::daily_fields(d.numbers)) *f = vmoth::decimal_to_integer(fields[n++]);
    return d;
  }

  std::string saved(const std::string& key, const vmoth::StoredDay& day) const {
    vmoth::DailyRecord numbers = day.numbers;
    std::string tail = day.date + "\r\n";
    for (int16_t* f : vmoth::daily_fields(numbers)) {
      tail += (*f < 0 ? "" : " ") + igm::decimal(*f) + " \r\n";
    }
    std::string out;
    size_t copied = 0;
    for (size_t name = next_name(0, key); name != kNone;) {
      out.append(bytes_.substr(copied, lines_[name].next - copied));
      if (!lines_[name].terminated) out += "\r\n";
      out += tail;
      const size_t end = tail_end(name);
      copied = end < lines_.size() ? lines_[end].start : bytes_.size();
      name = next_name(end, key);
    }
    out.append(bytes_.substr(copied));
    return out;
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  bool marker(size_t i) const {
    return lines_[i].text.size() <= limit_ && igm::trim(lines_[i].text) == vmoth::kNewUserMarker;
  }
  bool named(size_t i, const std::string& key) const {
    return lines_[i].text.size() <= limit_ && igm::trim(lines_[i].text) == key;
  }
  // The next name line of key's from line `i` on: the line after a marker.
  size_t next_name(size_t i, const std::string& key) const {
    while (i + 1 < lines_.size()) {
      if (!marker(i)) {
        ++i;
      } else if (named(i + 1, key)) {
        return i + 1;
      } else {
        i += marker(i + 1) ? 1 : 2;
      }
    }
    return kNone;
  }
  // Past the date and number lines after the name line `name`: up to 19,
  // never a marker.
  size_t tail_end(size_t name) const {
    size_t end = name + 1;
    while (end < lines_.size() && end - name <= 19 && !marker(end)) ++end;
    return end;
  }

  size_t limit_;
  std::string_view bytes_;
  std::vector<WholeLine> lines_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = fuzzing::split_parts(data, size, 3);
  fuzzing::FuzzDoor fd;
  FUZZ_CHECK(fd.start());
  igm::Door& door = fd.door();
  const std::string original(parts[1]);
  const std::string user_name = igm::fixed(parts[0], 50);
  const std::string other =
      reads_as_marker(user_name) ? "" : other_player(original, record_key(user_name));
  vmoth::DailyRecord other_before;
  fd.put_game_file(vmoth::kDailyFile, original);
  const bool other_found = !other.empty() && load_as(fd, other, other_before);
  fd.put_game_file(vmoth::kDailyFile, original);

  door.player.user_name = user_name;
  vmoth::Visit visit(door);
  vmoth::DailyRecord saved;
  const int status = fd.run([&] {
    vmoth::load_daily_record(visit);
    set_values(visit.daily, parts[2]);
    vmoth::save_daily_record(visit);
    saved = as_read_back(visit.daily);
  });
  FUZZ_CHECK(status == -1);  // nothing here stops the visit
  const std::string first = fd.game_file(vmoth::kDailyFile);

  // Another player's record comes through the save as it was.
  vmoth::DailyRecord other_after;
  if (other_found) FUZZ_CHECK(load_as(fd, other, other_after) && other_after == other_before);

  door.player.user_name = user_name;
  vmoth::Visit again(door);
  fd.run([&] {
    vmoth::load_daily_record(again);
    FUZZ_CHECK(again.daily == saved);
    again.daily = visit.daily;
    vmoth::save_daily_record(again);
  });
  FUZZ_CHECK(fd.game_file(vmoth::kDailyFile) == first);

  // The stream against the whole file, as the door reads it and with a
  // small chunk and bound, so that lines meet both everywhere.
  const std::string key = record_key(user_name);
  const vmoth::DailyReading small{1 + size % 23, 1 + (size / 23) % 61};
  for (const vmoth::DailyReading& reading : {vmoth::DailyReading{}, small}) {
    const WholeFile whole(original, reading.line_limit);
    fd.put_game_file(vmoth::kDailyFile, original);
    std::optional<vmoth::StoredDay> found;
    FUZZ_CHECK(fd.run([&] { found = vmoth::stored_day(door, key, reading); }) == -1);
    FUZZ_CHECK(found == whole.day(key));
    const vmoth::StoredDay day{"12-21-2026", visit.daily};
    FUZZ_CHECK(fd.run([&] { vmoth::save_day(door, key, day, reading); }) == -1);
    FUZZ_CHECK(fd.game_file(vmoth::kDailyFile) == whole.saved(key, day));
  }
  return 0;
}
