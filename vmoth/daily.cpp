#include "vmoth/daily.h"

#include <cstdio>
#include <vector>

#include "igm/errors.h"
#include "igm/text.h"
#include "vmoth/helpers.h"

namespace vmoth {
namespace {

constexpr int kNumberLines = 18;
constexpr int kRecordTail = 1 + kNumberLines;  // the date and the numbers

// One line of the file as it stands, its terminator included.
struct RawLine {
  std::string_view text;  // without the terminator
  std::string_view raw;   // with it
};

std::vector<RawLine> split_lines(std::string_view bytes) {
  const size_t ctrl_z = bytes.find('\x1a');
  if (ctrl_z != std::string_view::npos) bytes = bytes.substr(0, ctrl_z);
  std::vector<RawLine> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t stop = bytes.find_first_of("\r\n", start);
    if (stop == std::string_view::npos) {
      lines.push_back({bytes.substr(start), bytes.substr(start)});
      break;
    }
    size_t next = stop + 1;
    if (bytes[stop] == '\r' && next < bytes.size() && bytes[next] == '\n') ++next;
    lines.push_back({bytes.substr(start, stop - start), bytes.substr(start, next - start)});
    start = next;
  }
  return lines;
}

bool is_marker(std::string_view line) {
  // Cheap test first: the file is mostly short number lines.
  const size_t first = line.find_first_not_of(' ');
  return first != std::string_view::npos && line[first] == '+' && igm::trim(line) == kNewUserMarker;
}

// A marker with a name line after it. A marker right after a marker is
// the start of the next record, not a name: a record cut down to its
// marker must not hide the one behind it.
bool names_a_record(const std::vector<RawLine>& lines, size_t i) {
  return is_marker(lines[i].text) && i + 1 < lines.size() && !is_marker(lines[i + 1].text);
}

std::string player_key(const Visit& visit) { return igm::trim_right(visit.door.player.user_name); }

std::string host_path(igm::Door& door, std::string_view name) {
  return door.paths().resolve(name);
}

std::string read_whole(igm::Door& door) {
  std::string bytes;
  igm::with_retry(door, [&] {
    bytes.clear();
    igm::DosFile f = igm::shared_open(door, kDailyFile, igm::OpenMode::kBinary);
    char buf[64 * 1024];
    size_t got;
    int64_t at = 0;
    while ((got = f.read_at(at, buf, sizeof buf)) > 0) {
      bytes.append(buf, got);
      at += static_cast<int64_t>(got);
    }
  });
  return bytes;
}

int16_t* field(DailyRecord& d, int index) {
  int16_t* const fields[kNumberLines] = {
      &d.drinks_today,  &d.info_today,      &d.date_today,    &d.food_today,   &d.flirt_today,
      &d.bathroom_today, &d.brawls_today,   &d.event_allowance, &d.events_today,
      &d.divorce_today, &d.trained_today,   &d.drugs_today,   &d.bank[0],      &d.bank[1],
      &d.bank[2],       &d.bank[3],         &d.bank[4],       &d.bank[5]};
  return fields[index];
}

// A number as the save writes it: a blank or a minus sign before the
// digits, one blank after.
std::string saved_number(int16_t v) {
  return (v < 0 ? igm::decimal(v) : " " + igm::decimal(v)) + " ";
}

std::string record_tail(igm::Door& door, DailyRecord& d) {
  std::string out = daily_date(door) + "\r\n";
  for (int i = 0; i < kNumberLines; ++i) out += saved_number(*field(d, i)) + "\r\n";
  return out;
}

void new_day(Visit& visit) {
  DailyRecord& d = visit.daily;
  d.drinks_today = d.info_today = d.date_today = d.food_today = d.flirt_today = 0;
  d.bathroom_today = d.brawls_today = 0;
  d.event_allowance = draw_event_allowance(visit.door);
  d.events_today = d.divorce_today = d.trained_today = d.drugs_today = 0;
}

void append_new_record(Visit& visit) {
  igm::Door& door = visit.door;
  std::string record = std::string(kNewUserMarker) + "\r\n" + visit.door.player.user_name + "\r\n" +
                       daily_date(door) + "\r\n";
  for (int i = 0; i < kNumberLines; ++i) record += "0\r\n";
  igm::with_retry(door, [&] {
    const std::string host = host_path(door, kDailyFile);
    igm::FileLock lock(door.fs(), host);
    igm::append_whole(door.fs(), host, record);
  });
  visit.daily = DailyRecord{};
  visit.daily.event_allowance = draw_event_allowance(door);
}

}  // namespace

std::string daily_date(igm::Door& door) {
  const igm::LocalTime t = door.clock().now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month, t.day, t.year);
  return buf;
}

int16_t draw_event_allowance(igm::Door& door) {
  return static_cast<int16_t>(round_even(random_integer(door, 300, 700) / 100.0));
}

void load_daily_record(Visit& visit) {
  igm::Door& door = visit.door;
  if (!igm::file_exists(door, kDailyFile)) {
    igm::with_retry(door, [&] { igm::FileLock create(door.fs(), host_path(door, kDailyFile)); });
  }
  const std::string bytes = read_whole(door);
  const std::vector<RawLine> lines = split_lines(bytes);
  const std::string key = player_key(visit);

  size_t i = 0;
  while (i + 1 < lines.size()) {
    if (is_marker(lines[i].text) && igm::trim(lines[i + 1].text) == key) break;
    i += names_a_record(lines, i) ? 2 : 1;
  }
  if (i + 1 >= lines.size()) {
    append_new_record(visit);
    return;
  }

  // A record cut short (by the end of the file or by the next record's
  // marker) reads its missing lines as empty: a date that is not today's
  // and zeros. It never takes another record's lines as its own.
  std::string fields[kRecordTail];
  size_t at = i + 2;
  for (int n = 0; n < kRecordTail && at < lines.size() && !is_marker(lines[at].text); ++n, ++at) {
    fields[n] = igm::trim(lines[at].text);
  }
  DailyRecord& d = visit.daily;
  for (int n = 0; n < kNumberLines; ++n) *field(d, n) = decimal_to_integer(fields[n + 1]);
  if (fields[0] != daily_date(door)) new_day(visit);
}

void save_daily_record(Visit& visit) {
  igm::Door& door = visit.door;
  const std::string key = player_key(visit);
  igm::with_retry(door, [&] {
    const std::string host = host_path(door, kDailyFile);
    // Another node's save must not run between our read and our rename,
    // or one of the two updates is lost.
    igm::FileLock lock(door.fs(), host);
    const std::string bytes = read_whole(door);
    const std::vector<RawLine> lines = split_lines(bytes);
    std::string out;
    out.reserve(bytes.size() + 256);
    for (size_t i = 0; i < lines.size(); ++i) {
      out += lines[i].raw;
      if (!names_a_record(lines, i)) continue;
      ++i;
      out += lines[i].raw;
      if (igm::trim(lines[i].text) != key) continue;
      if (lines[i].raw.size() == lines[i].text.size()) out += "\r\n";  // the name ended the file
      out += record_tail(door, visit.daily);
      int dropped = 0;
      while (dropped < kRecordTail && i + 1 < lines.size() && !is_marker(lines[i + 1].text)) {
        ++i;
        ++dropped;
      }
    }
    igm::replace_file(door.fs(), host, host_path(door, kDailyTemp), out);
  });
}

}  // namespace vmoth
