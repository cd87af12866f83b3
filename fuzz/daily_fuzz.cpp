// VMOTH_PD.DAT as any bytes, with any user name: the player's daily record
// loaded (or appended), changed, saved, and loaded again.
//
// The input: three parts (see split_parts): the user name (the player
// record's 50-character field), the file, and the values to save (two
// bytes each, little-endian).
//
// Checked: another player's record loads the same before and after the
// save; what was saved loads back as it was, whatever the name (a negative
// number as -1: the file's numbers are digits only); and saving the same
// values again changes nothing.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/check.h"
#include "fuzz/support/dos_lines.h"
#include "fuzz/support/fuzz_door.h"
#include "igm/text.h"
#include "vmoth/daily.h"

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
  return 0;
}
