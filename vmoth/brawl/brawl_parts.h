// The pieces of a brawl beside its turns: the two text files, the things
// to pick up, the blow ranges, the rewards, and death.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vmoth/brawl/brawl.h"

namespace vmoth::brawl_parts {

inline constexpr std::string_view kOpponentFile = "VMOTHF.DAT";
inline constexpr std::string_view kItemFile = "vmothw.dat";
// The longest line of either that is read: a name, with room to spare.
inline constexpr size_t kFileLineLimit = 256;

// Line k (from 1) of a text file in the game directory, untrimmed. A file
// shorter than k lines gives its last line; an empty one stops the run.
std::string file_line(Visit& visit, std::string_view file, int32_t k);

// Line k of VMOTHF.DAT.
std::string opponent_name(Visit& visit, int32_t k);

// What the player finds on the floor: "NO", "blade of grass", "penny",
// "porno", or a line of vmothw.dat.
std::string pick_item(Visit& visit);

// The upper ends of the draws. The ranges are meant for maximum hit points
// of at least 5; below that they are kept from running empty, so that every
// blow still does damage and the brawl can end.
int32_t opponent_health_high(int16_t max_hit_points);  // low 10
int32_t player_damage_high(int16_t max_hit_points);    // low 3
int32_t opponent_damage_high(int16_t max_hit_points);  // low 1

// Gold for one beaten opponent: the level's gold amount, or a fifth of the
// experience for a level outside 1-12.
int32_t gold_reward(igm::Door& door);

// Experience for one beaten opponent: from experience / 20 up to (but not
// including) experience / 15 + experience / 10, from a fresh re-seed.
int32_t experience_reward(igm::Door& door);

// Tells of the death, writes it to the news, marks the player dead and
// ends the visit with the player record saved (the daily record is not).
[[noreturn]] void die(Visit& visit, const std::string& opponent);

}  // namespace vmoth::brawl_parts
