// LORD's player record: PLAYER.DAT is a file of 236-byte records without a
// header, record n (from 1) at byte (n - 1) * 236. A record is a 21-byte key
// (the player name) and a 215-byte data part. Encodings, little-endian:
//   int  2 bytes, signed      long 4 bytes, signed      byte 1 byte
//   text n: a length byte (the text with trailing blanks cut) and n
//           characters, the field padded with blanks.
// Data offsets count from 1 at record byte 21 (record offset = data
// offset + 20). The field table is `visit_player_fields` in player.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace igm {

class Random;

inline constexpr size_t kPlayerRecordSize = 236;
inline constexpr size_t kPlayerKeySize = 21;
inline constexpr size_t kPlayerDataSize = 215;
static_assert(kPlayerKeySize + kPlayerDataSize == kPlayerRecordSize);

// Every field of the record. Ints and bytes are held as 16-bit integers,
// longs as 32-bit, texts blank-padded to their width. Fields the game does
// not use are carried: written back exactly as read.
struct PlayerRecord {
  std::string name = std::string(20, ' ');       // key, text 20
  std::string user_name = std::string(50, ' ');  // 1, text 50
  int16_t hit_points = 0;                        // 52
  int16_t carried_54 = 0;
  int16_t carried_56 = 0;
  int16_t max_hit_points = 0;                      // 58
  int16_t weapon_number = 0;                       // 60
  std::string weapon_name = std::string(20, ' ');  // 62, text 20
  int16_t master_visit = 0;                        // 83
  int16_t forest_fights = 0;                       // 85
  int16_t player_fights = 0;                       // 87
  int32_t gold = 0;                                // 89, long: gold in hand
  int32_t bank_gold = 0;                           // 93, long: gold in bank
  int16_t defense = 0;                             // 97
  int16_t attack = 0;                              // 99
  int16_t charm = 0;                               // 101
  int16_t carried_103 = 0;
  int16_t partner_visit = 0;  // 105
  int16_t level = 0;          // 107
  int16_t carried_109 = 0;
  std::string armour_name = std::string(20, ' ');  // 111, text 20
  int16_t armour_number = 0;                       // 132
  int16_t status = 0;                              // 134, byte: 5 when dead
  int16_t carried_135 = 0;                         // byte
  int16_t gems = 0;                                // 136
  int32_t experience = 0;                          // 138, long
  int16_t sex = 0;                                 // 142, byte: 5 = female
  int16_t carried_143 = 0;                         // byte
  int16_t carried_144 = 0;
  int16_t lays = 0;  // 146
  int16_t carried_148 = 0;
  int16_t carried_150 = 0;  // byte
  int16_t carried_151 = 0;
  std::string carried_153 = std::string(5, ' ');   // text 5
  int16_t carried_159 = 0;                         // byte
  int16_t horse = 0;                               // 160
  std::string spouse_name = std::string(25, ' ');  // 162, text 25
  int16_t spouse_link = 0;                         // 188
  int16_t children = 0;                            // 190
  int16_t carried_192 = 0;
  int16_t death_knight_skill = 0;  // 194, byte
  int16_t wizard_skill = 0;        // 195, byte
  // 196-199, bytes: the thief skill and three carried bytes.
  std::array<int16_t, 4> skills{};
  int16_t carried_200 = 0;         // byte
  int16_t second_spouse_link = 0;  // 201
  int32_t carried_203 = 0;         // long
  int16_t carried_207 = 0;
  int16_t weird_event = 0;               // 209
  int16_t carried_211 = 0;               // byte
  int16_t love_letter = 0;               // 212, byte
  std::array<int16_t, 3> carried_213{};  // bytes

  int16_t& thief_skill() { return skills[0]; }
  bool female() const { return sex == 5; }
};

// The 236 bytes of a record. Throws RuntimeError 5 when a byte field holds
// a value outside 0-255.
std::array<uint8_t, kPlayerRecordSize> encode_player(const PlayerRecord& r);

// A record from its bytes. A text's length byte above its width counts as
// the width.
PlayerRecord decode_player(const std::array<uint8_t, kPlayerRecordSize>& bytes);

// A random amount of gold by the player's level (mode 1: one level lower,
// 3: one higher, within 1-12). For a level outside 1-12 `amount` is left.
void level_gold_amount(Random& random, int16_t level, int mode, int32_t& amount);

}  // namespace igm
