/*
 * Converts a player record between its struct and its 236 bytes, and rolls gold amounts by level.
 * Both directions pass a codec through the same walk over the data fields: Writer stores each
 * value, Reader fills each one in. The name lies ahead of the data part, so encode_player and
 * decode_player handle it themselves. Writer also checks that each offset follows on from the last
 * field, and encoding throws if one does not.
 */
#include "igm/player.h"

#include <cmath>

#include "igm/dosfs.h"
#include "igm/errors.h"
#include "igm/random.h"
#include "igm/text.h"

namespace igm {
namespace {

// The field table: every data field at its data offset, in file order.
// The same walk serves reading and writing, so the two cannot disagree.
template <class Codec, class Record>
void visit_player_fields(Codec& c, Record& r) {
  // A text takes its width plus a length byte: offset 1 with width 50 fills 1 to 51, so the next
  // field starts at 52.
  c.text(1, r.user_name, 50);
  c.int16(52, r.hit_points);
  c.int16(54, r.carried_54);
  c.int16(56, r.carried_56);
  c.int16(58, r.max_hit_points);
  c.int16(60, r.weapon_number);
  c.text(62, r.weapon_name, 20);
  c.int16(83, r.master_visit);
  c.int16(85, r.forest_fights);
  c.int16(87, r.player_fights);
  c.int32(89, r.gold);
  c.int32(93, r.bank_gold);
  c.int16(97, r.defense);
  c.int16(99, r.attack);
  c.int16(101, r.charm);
  c.int16(103, r.carried_103);
  c.int16(105, r.partner_visit);
  c.int16(107, r.level);
  c.int16(109, r.carried_109);
  c.text(111, r.armour_name, 20);
  c.int16(132, r.armour_number);
  c.byte(134, r.status);
  c.byte(135, r.carried_135);
  c.int16(136, r.gems);
  c.int32(138, r.experience);
  c.byte(142, r.sex);
  c.byte(143, r.carried_143);
  c.int16(144, r.carried_144);
  c.int16(146, r.lays);
  c.int16(148, r.carried_148);
  c.byte(150, r.carried_150);
  c.int16(151, r.carried_151);
  c.text(153, r.carried_153, 5);
  c.byte(159, r.carried_159);
  c.int16(160, r.horse);
  c.text(162, r.spouse_name, 25);
  c.int16(188, r.spouse_link);
  c.int16(190, r.children);
  c.int16(192, r.carried_192);
  c.byte(194, r.death_knight_skill);
  c.byte(195, r.wizard_skill);
  for (int i = 0; i < 4; ++i) c.byte(196 + i, r.skills[static_cast<size_t>(i)]);
  c.byte(200, r.carried_200);
  c.int16(201, r.second_spouse_link);
  c.int32(203, r.carried_203);
  c.int16(207, r.carried_207);
  c.int16(209, r.weird_event);
  c.byte(211, r.carried_211);
  c.byte(212, r.love_letter);
  for (int i = 0; i < 3; ++i) c.byte(213 + i, r.carried_213[static_cast<size_t>(i)]);
  // Data offset 216 is record byte 236, one past the last, so in Writer this checks that the table
  // fills the record.
  c.end(216);
}

// Data offset d is record byte d + 20.
constexpr size_t at(int data_offset) { return static_cast<size_t>(data_offset + 20); }

// Writes width + 1 bytes at p. "Dagger" in a 20-wide field gives the length 6, the six letters and
// 14 blanks.
void put_text(uint8_t* p, const std::string& value, size_t width) {
  const std::string padded = fixed(value, width);
  p[0] = static_cast<uint8_t>(trim_right(padded).size());
  for (size_t i = 0; i < width; ++i) p[1 + i] = static_cast<uint8_t>(padded[i]);
}

// Characters past the stored length come back as blanks, whatever the bytes there held. Limiting
// the length to the width keeps the read inside the field.
std::string get_text(const uint8_t* p, size_t width) {
  const size_t length = p[0] < width ? p[0] : width;
  return fixed(std::string(reinterpret_cast<const char*>(p + 1), length), width);
}

struct Writer {
  std::array<uint8_t, kPlayerRecordSize>& out;
  // Starts at record byte 21, just after the key.
  size_t next = at(1);
  void place(int offset, size_t width) {
    // The table must tile the data part without gaps.
    if (at(offset) != next) throw RuntimeError(kIllegalFunctionCall);
    next += width;
  }
  void text(int offset, const std::string& v, size_t width) {
    place(offset, width + 1);
    put_text(&out[at(offset)], v, width);
  }
  void int16(int offset, int16_t v) {
    place(offset, 2);
    const auto u = static_cast<uint16_t>(v);
    out[at(offset)] = static_cast<uint8_t>(u & 0xFF);
    out[at(offset) + 1] = static_cast<uint8_t>(u >> 8);
  }
  void int32(int offset, int32_t v) {
    place(offset, 4);
    const auto u = static_cast<uint32_t>(v);
    for (size_t i = 0; i < 4; ++i) out[at(offset) + i] = static_cast<uint8_t>(u >> (8 * i));
  }
  void byte(int offset, int16_t v) {
    place(offset, 1);
    // Checked before the cast, which would store 256 as 0. Bytes that Reader decoded are 0 to 255
    // and pass.
    if (v < 0 || v > 255) throw RuntimeError(kIllegalFunctionCall);
    out[at(offset)] = static_cast<uint8_t>(v);
  }
  void end(int offset) { place(offset, 0); }
};

struct Reader {
  const std::array<uint8_t, kPlayerRecordSize>& in;
  void text(int offset, std::string& v, size_t width) { v = get_text(&in[at(offset)], width); }
  void int16(int offset, int16_t& v) {
    // The cast restores the sign: bytes FE FF join to 65534, which becomes -2.
    v = static_cast<int16_t>(in[at(offset)] | (in[at(offset) + 1] << 8));
  }
  void int32(int offset, int32_t& v) {
    uint32_t u = 0;
    for (size_t i = 0; i < 4; ++i) u |= static_cast<uint32_t>(in[at(offset) + i]) << (8 * i);
    v = static_cast<int32_t>(u);
  }
  void byte(int offset, int16_t& v) { v = in[at(offset)]; }
  void end(int) {}
};

}  // namespace

std::array<uint8_t, kPlayerRecordSize> encode_player(const PlayerRecord& r) {
  std::array<uint8_t, kPlayerRecordSize> out{};
  put_text(&out[0], r.name, 20);
  Writer w{out};
  visit_player_fields(w, r);
  return out;
}

PlayerRecord decode_player(const std::array<uint8_t, kPlayerRecordSize>& bytes) {
  PlayerRecord r;
  r.name = get_text(&bytes[0], 20);
  Reader rd{bytes};
  visit_player_fields(rd, r);
  return r;
}

// The mode shifts the level before the range check, so level 13 in mode 1 uses row 12, while level
// 1 in mode 1 stays on row 1.
void level_gold_amount(Random& random, int16_t level, int mode, int32_t& amount) {
  int l = level;
  if (mode == 1 && l > 1) --l;
  if (mode == 3 && l < 12) ++l;
  if (l < 1 || l > 12) return;  // no row for this level: the amount stays
  // Drawn only once a row is known to apply, so a level without one does not advance the
  // generator.
  const double r = random.draw();
  auto floor_of = [](double v) { return static_cast<int32_t>(std::floor(v)); };
  // One row a level reads as the table it is.
  // clang-format off
  switch (l) {
    // With 0 <= r < 1 this gives 5 to 250.
    case 1: amount = floor_of(r * 246 + 5); break;
    case 2: amount = floor_of(r * 271 + 80); break;
    case 3: amount = floor_of(r * 601 + 250); break;
    case 4: amount = floor_of(r * 1001 + 750); break;
    case 5: amount = floor_of(r * 2551 + 2200); break;
    case 6: amount = floor_of(r * 6001 + 3500); break;
    case 7: amount = floor_of(r * 8201 + 8300); break;
    case 8: amount = floor_of(r * 15001 + 17000); break;
    case 9: amount = floor_of(r * 21000 + 1) + 22000; break;
    // The roll of 1 to 32767 is scaled after the floor, so amounts go in steps of 4, from 28004 to
    // 159068.
    case 10: amount = floor_of(1 + r * 32767) * 4 + 28000; break;
    case 11: amount = floor_of(1 + r * 32767) * 5 + 48000; break;
    case 12: amount = floor_of(1 + r * 32767) * 16 + 90000; break;
    default: break;
  }
  // clang-format on
}

}  // namespace igm
