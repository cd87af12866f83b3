// The per-player daily record in VMOTH_PD.DAT: what each player did today
// and keeps in the bar's bank. A record is 21 CR LF lines: "+NEW USER+",
// the 50-character user name, the date of the last save (mm-dd-yyyy),
// then the twelve day counters and the six bank balances, one number each.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vmoth/daily_stream.h"
#include "vmoth/visit.h"

namespace vmoth {

inline constexpr std::string_view kDailyFile = "VMOTH_PD.DAT";
inline constexpr std::string_view kDailyTemp = "VMOTH_PD.tmp";
inline constexpr std::string_view kNewUserMarker = "+NEW USER+";

// A player's day as the file holds it: the date of its last save, and the
// numbers.
struct StoredDay {
  std::string date;
  DailyRecord numbers;

  bool operator==(const StoredDay&) const = default;
};

// Today's date as the record stores it.
std::string daily_date(igm::Door& door);

// Loads the player's record into visit.daily; a new day clears the day's
// counters and draws a new event allowance. A player without a record gets
// a fresh one appended to the file.
void load_daily_record(Visit& visit);

// Rewrites every record of the player with today's date and the values in
// memory; everything else in the file stays as it was, in place.
void save_daily_record(Visit& visit);

// The player's name as the file's records are found by.
std::string daily_key(const Visit& visit);

// The day of the player whose records `key` finds, as the file holds it
// now; nothing when the file or the record is missing.
std::optional<StoredDay> stored_day(igm::Door& door, std::string_view key,
                                    const DailyReading& reading = {});

// Rewrites every record of the player whose records `key` finds with
// `day`; everything else in the file stays as it was, in place.
void save_day(igm::Door& door, std::string_view key, const StoredDay& day,
              const DailyReading& reading = {});

// The two above over any bytes: the file's as `read` gives them, the new
// file's to `write` as they are made.
std::optional<StoredDay> read_stored_day(const ReadBytesAt& read, std::string_view key,
                                         const DailyReading& reading = {});
void write_saved_days(const ReadBytesAt& read, std::string_view key, const StoredDay& day,
                      const WriteBytes& write, const DailyReading& reading = {});

// A record as the file holds it, for the sysop's tools.
struct StoredDaily {
  std::string name;  // without the blanks around it
  std::string date;  // of its last save
  DailyRecord record;
};

// Every record in the file's bytes, in the file's order, each read as a
// visit reads its own.
std::vector<StoredDaily> stored_daily_records(std::string_view bytes);

// The bytes without the records of the user `name` (matched as a visit
// matches its own); everything else stays as it stands. `removed` gets
// how many went.
std::string without_daily_records(std::string_view bytes, std::string_view name, int& removed);

// The day's allowance of special events: 3 to 7.
int16_t draw_event_allowance(Visit& visit);

// The record's numbers in the file's order: the twelve day counters, then
// the six bank balances.
inline constexpr size_t kDailyFields = 18;
std::array<int16_t*, kDailyFields> daily_fields(DailyRecord& d);

}  // namespace vmoth
