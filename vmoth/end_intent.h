// The intent of a visit's end: both states of the two files it changes,
// the player's day in VMOTH_PD.DAT and LORD's record of the player, before
// and after. It is on disk, whole, before either file changes, and gone once
// both have; the next start finds one only when a visit's end was cut off.
//
// One file per player, VMOTH_TX.<record number> in the game directory (LORD
// lets a player in on one node at a time), lines ended by CR LF:
//   "VMOTH END 1"       the form and its version
//   record number       the player's record in PLAYER.DAT, from 1
//   key                 the user name that finds the player's day
//   day before          the date, then the 18 numbers, blank-separated
//   day after           the same
//   record before       the 236 bytes in hex, two digits a byte
//   record after
//   checksum            8 hex digits: FNV-1a of every byte above
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "igm/player.h"
#include "vmoth/daily.h"

namespace vmoth {

inline constexpr std::string_view kIntentPrefix = "VMOTH_TX.";
inline constexpr std::string_view kIntentTemp = "VMOTH_TX.tmp";

struct EndIntent {
  using Record = std::array<uint8_t, igm::kPlayerRecordSize>;

  int record_number = 0;
  std::string key;
  StoredDay day_before, day_after;
  Record record_before{}, record_after{};

  bool operator==(const EndIntent&) const = default;
};

// The intent's file name for the player in record `record_number`.
std::string intent_file_name(int record_number);

std::string intent_text(const EndIntent& intent);

// The intent that `text` holds; nothing when it is not one, whole: cut
// short, changed, or of another form.
std::optional<EndIntent> read_intent(std::string_view text);

}  // namespace vmoth
