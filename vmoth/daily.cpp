#include "vmoth/daily.h"

#include <array>
#include <cstdio>
#include <memory>
#include <optional>

#include "igm/errors.h"
#include "igm/text.h"
#include "vmoth/helpers.h"

namespace vmoth {
namespace {

constexpr int kNumberLines = static_cast<int>(kDailyFields);
constexpr int kRecordTail = 1 + kNumberLines;  // the date and the numbers

// One line of the file as it stands: where it starts, its text, and
// where the next one starts.
struct RawLine {
  size_t start = 0;
  std::string_view text;  // without the terminator
  size_t next = 0;
  bool terminated = false;
};

// Walks the file's lines in place. A line ends at CR LF, CR or LF. A DOS
// editor's Ctrl-Z at the very end is no line; one anywhere else is kept
// as text, so that nothing after it is lost by the next save.
class LineReader {
 public:
  explicit LineReader(std::string_view bytes) : bytes_(without_end_mark(bytes)) {}

  static std::string_view without_end_mark(std::string_view bytes) {
    while (!bytes.empty() && bytes.back() == '\x1a') bytes.remove_suffix(1);
    return bytes;
  }

  std::string_view bytes() const { return bytes_; }
  bool at_end(size_t at) const { return at >= bytes_.size(); }

  // The line that starts at `at`; at_end(at) must be false.
  RawLine line(size_t at) const {
    size_t stop = at;
    // A plain scan: find_first_of would search the set once per byte.
    while (stop < bytes_.size() && bytes_[stop] != '\r' && bytes_[stop] != '\n') ++stop;
    RawLine l{at, bytes_.substr(at, stop - at), stop, stop < bytes_.size()};
    if (l.terminated) {
      l.next = stop + 1;
      if (bytes_[stop] == '\r' && l.next < bytes_.size() && bytes_[l.next] == '\n') ++l.next;
    }
    return l;
  }

 private:
  std::string_view bytes_;
};

// The sysop's tool reads the file whole, yet tells its lines as a visit
// does: a line past the bound is neither a marker nor a name line.
bool is_marker_within(std::string_view line) {
  return line.size() <= igm::DosFile::kLineLimit && is_marker(line);
}
bool same_name_within(std::string_view line, std::string_view key) {
  return line.size() <= igm::DosFile::kLineLimit && same_name(line, key);
}

// The name line of the record whose marker is `marker`, if it has one: the
// line right after it, whatever it holds, since a user may be called
// "+NEW USER+" too.
bool name_line(const LineReader& in, const RawLine& marker, RawLine& name) {
  if (!is_marker_within(marker.text) || in.at_end(marker.next)) return false;
  name = in.line(marker.next);
  return true;
}

// Where the search goes on after a record whose name did not match: after
// the name, unless the name line reads as a marker; then it may start the
// next record, and a record cut down to its marker must not hide that one.
size_t after_other_name(const RawLine& name) {
  return is_marker_within(name.text) ? name.start : name.next;
}

// The user name as its record's name line holds it: a CR or LF in it
// would split the line, and the record could never be found again.
std::string stored_name(std::string name) {
  for (char& c : name) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return name;
}

// Readers ignore the blanks around a name line, so the key has none either.
std::string player_key(const Visit& visit) {
  return igm::trim(stored_name(visit.door.player.user_name));
}

std::string host_path(igm::Door& door, std::string_view name) { return door.paths().resolve(name); }

ReadBytesAt reader_of(igm::DosFile& f) {
  return [&f](int64_t at, char* into, size_t n) { return f.read_at(at, into, n); };
}

// A number as the save writes it: a blank or a minus sign before the
// digits, one blank after.
std::string saved_number(int16_t v) {
  return (v < 0 ? igm::decimal(v) : " " + igm::decimal(v)) + " ";
}

std::string record_tail(const StoredDay& day) {
  DailyRecord d = day.numbers;
  std::string out = day.date + "\r\n";
  for (int16_t* f : daily_fields(d)) out += saved_number(*f) + "\r\n";
  return out;
}

// The date and numbers of the record whose name line is `name`. A record
// cut short (by the end of the file or by the next record's marker) reads
// its missing lines as empty: a date that is not today's and zeros. It
// never takes another record's lines as its own. Returns where the record
// ends.
size_t read_tail(const LineReader& in, const RawLine& name, std::string (&fields)[kRecordTail]) {
  size_t at = name.next;
  for (int n = 0; n < kRecordTail && name.terminated && !in.at_end(at); ++n) {
    const RawLine l = in.line(at);
    if (is_marker_within(l.text)) break;
    fields[n] = igm::trim(l.text.substr(0, igm::DosFile::kLineLimit));
    at = l.next;
  }
  return name.terminated ? at : name.next;
}

// The next record of the player keyed `key` from `at` on: its marker line
// and its name line. False when there is none.
bool next_record_of(const LineReader& in, std::string_view key, size_t at, RawLine& marker,
                    RawLine& name) {
  while (!in.at_end(at)) {
    marker = in.line(at);
    if (!name_line(in, marker, name)) {
      at = marker.next;
    } else if (!same_name_within(name.text, key)) {
      at = after_other_name(name);
    } else {
      return true;
    }
  }
  return false;
}

StoredDay day_of(const std::string (&fields)[kRecordTail]) {
  StoredDay day{fields[0], {}};
  size_t n = 1;
  for (int16_t* f : daily_fields(day.numbers)) *f = decimal_to_integer(fields[n++]);
  return day;
}

std::optional<StoredDay> read_day(igm::Door& door, std::string_view key,
                                  const DailyReading& reading) {
  std::optional<StoredDay> day;
  igm::with_retry(door, [&] {
    igm::DosFile f = igm::open_once(door, kDailyFile, igm::OpenMode::kBinary);
    day = read_stored_day(reader_of(f), key, reading);
  });
  return day;
}

// The file `in` as it stands without its end mark, then `record` on a line
// of its own, written as it is read.
void rewrite_with(igm::Door& door, const std::string& host, igm::DosFile& in,
                  std::string_view record) {
  igm::replace_file(door.fs(), host, kDailyTemp, [&](igm::ReplaceWriter& out) {
    DailySource source(reader_of(in));
    const DailyReading reading;
    const auto chunk = std::make_unique_for_overwrite<char[]>(reading.chunk);
    char last = '\n';
    for (size_t got; (got = source.read(chunk.get(), reading.chunk)) > 0;) {
      out.write(std::string_view(chunk.get(), got));
      last = chunk[got - 1];
    }
    if (last != '\n' && last != '\r') out.write("\r\n");
    out.write(record);
  });
}

void new_day(Visit& visit) {
  DailyRecord& d = visit.daily;
  d.drinks_today = d.info_today = d.date_today = d.food_today = d.flirt_today = 0;
  d.bathroom_today = d.brawls_today = 0;
  d.event_allowance = draw_event_allowance(visit);
  d.events_today = d.divorce_today = d.trained_today = d.drugs_today = 0;
}

void append_new_record(Visit& visit) {
  igm::Door& door = visit.door;
  std::string record = std::string(kNewUserMarker) + "\r\n" +
                       stored_name(visit.door.player.user_name) + "\r\n" + daily_date(door) +
                       "\r\n";
  for (int i = 0; i < kNumberLines; ++i) record += "0\r\n";
  igm::with_retry(door, [&] {
    const std::string host = host_path(door, kDailyFile);
    igm::FileLock lock(door.fs(), host);
    // A last line without its line end would swallow the marker, and the
    // record would never be found: every visit would append another.
    igm::DosFile f = igm::DosFile::open(door.fs(), host, igm::OpenMode::kBinary);
    const int64_t size = f.size();
    char last = '\n';
    if (size > 0) f.read_at(size - 1, &last, 1);
    if (last == '\x1a') {
      // Appended behind the end mark, the record would never be read:
      // the file is rewritten without it instead.
      rewrite_with(door, host, f, record);
      return;
    }
    f.close();
    const bool open_line = last != '\n' && last != '\r';
    igm::append_whole(door.fs(), host, open_line ? "\r\n" + record : record,
                      igm::AppendLock::kHeldByCaller);
  });
  visit.daily = DailyRecord{};
  visit.daily.event_allowance = draw_event_allowance(visit);
}

}  // namespace

std::string daily_date(igm::Door& door) {
  const igm::LocalTime t = door.clock().now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month, t.day, t.year);
  return buf;
}

std::vector<StoredDaily> stored_daily_records(std::string_view bytes) {
  const LineReader in(bytes);
  std::vector<StoredDaily> records;
  RawLine name;
  for (size_t at = 0; !in.at_end(at);) {
    const RawLine l = in.line(at);
    if (!name_line(in, l, name)) {
      at = l.next;
      continue;
    }
    std::string fields[kRecordTail];
    const size_t end = read_tail(in, name, fields);
    StoredDay day = day_of(fields);
    records.push_back({igm::trim(name.text.substr(0, igm::DosFile::kLineLimit)),
                       std::move(day.date), day.numbers});
    // A name line that reads as a marker may start the next record.
    at = is_marker_within(name.text) ? name.start : end;
  }
  return records;
}

std::string without_daily_records(std::string_view bytes, std::string_view user, int& removed) {
  const LineReader in(bytes);
  const std::string_view all = in.bytes();
  const std::string key = igm::trim(stored_name(std::string(user)));
  std::string out;
  size_t copied = 0;
  removed = 0;
  RawLine marker, name;
  for (size_t at = 0; next_record_of(in, key, at, marker, name);) {
    std::string fields[kRecordTail];
    out.append(all.substr(copied, marker.start - copied));
    at = copied = read_tail(in, name, fields);
    ++removed;
  }
  out.append(all.substr(copied));
  // A DOS editor's end mark stays where it was.
  out.append(bytes.substr(all.size()));
  return out;
}

std::array<int16_t*, kDailyFields> daily_fields(DailyRecord& d) {
  return {&d.drinks_today,   &d.info_today,   &d.date_today,      &d.food_today,   &d.flirt_today,
          &d.bathroom_today, &d.brawls_today, &d.event_allowance, &d.events_today, &d.divorce_today,
          &d.trained_today,  &d.drugs_today,  &d.bank[0],         &d.bank[1],      &d.bank[2],
          &d.bank[3],        &d.bank[4],      &d.bank[5]};
}

int16_t draw_event_allowance(Visit& visit) {
  return static_cast<int16_t>(round_even(visit.chance().draw(300, 700) / 100.0));
}

std::optional<StoredDay> read_stored_day(const ReadBytesAt& read, std::string_view key,
                                         const DailyReading& reading) {
  DailyScan scan(read, nullptr, reading);
  bool terminated = false;
  if (!scan.find_name(key, terminated)) return std::nullopt;
  // A record cut short (by the end of the file or by the next record's
  // marker) reads its missing lines as empty: a date that is not today's
  // and zeros. It never takes another record's lines as its own.
  std::string fields[kRecordTail];
  for (std::string& field : fields) {
    const std::optional<ScanLine> line = scan.peek();
    if (!line || is_marker_line(*line)) break;
    field = igm::trim(line->text);
    scan.pass_line();
  }
  return day_of(fields);
}

void write_saved_days(const ReadBytesAt& read, std::string_view key, const StoredDay& day,
                      const WriteBytes& write, const DailyReading& reading) {
  // Everything but the player's dates and numbers is handed on as it
  // stands, straight from what was read.
  DailyScan scan(read, write, reading);
  const std::string tail = record_tail(day);
  for (bool terminated = false; scan.find_name(key, terminated);) {
    if (!terminated) scan.insert("\r\n");  // the name ended the file
    scan.insert(tail);
    for (int dropped = 0; dropped < kRecordTail; ++dropped) {
      const std::optional<ScanLine> old = scan.peek();
      if (!old || is_marker_line(*old)) break;
      scan.drop_line();
    }
  }
  scan.flush();
}

void load_daily_record(Visit& visit) {
  igm::Door& door = visit.door;
  if (!igm::file_exists(door, kDailyFile)) {
    igm::with_retry(door, [&] { igm::FileLock create(door.fs(), host_path(door, kDailyFile)); });
  }
  const std::optional<StoredDay> day = read_day(door, player_key(visit), DailyReading{});
  if (!day) {
    append_new_record(visit);
    return;
  }
  visit.daily = day->numbers;
  if (day->date != daily_date(door)) new_day(visit);
}

std::string daily_key(const Visit& visit) { return player_key(visit); }

std::optional<StoredDay> stored_day(igm::Door& door, std::string_view key,
                                    const DailyReading& reading) {
  if (!igm::file_exists(door, kDailyFile)) return std::nullopt;
  return read_day(door, key, reading);
}

void save_daily_record(Visit& visit) {
  save_day(visit.door, player_key(visit), StoredDay{daily_date(visit.door), visit.daily});
}

void save_day(igm::Door& door, std::string_view key, const StoredDay& day,
              const DailyReading& reading) {
  igm::with_retry(door, [&] {
    const std::string host = host_path(door, kDailyFile);
    // Another node's save must not run between our read and our rename,
    // or one of the two updates is lost.
    igm::FileLock lock(door.fs(), host);
    igm::DosFile in = igm::open_once(door, kDailyFile, igm::OpenMode::kBinary);
    // The new file is written as the old one is read: memory stays the
    // same whatever the file's size.
    igm::replace_file(door.fs(), host, kDailyTemp, [&](igm::ReplaceWriter& out) {
      write_saved_days(
          reader_of(in), key, day, [&](std::string_view b) { out.write(b); }, reading);
    });
  });
}

}  // namespace vmoth
