// The bathroom wall, VMOTHB.DAT, as any bytes: shown as the bathroom shows
// it, a line added by keys the caller types, and shown again.
//
// The input: a byte of flags (bit 0: ANSI), then two parts (see
// split_parts): the wall, and the keys typed for the new line (one byte
// each; a CR ends the line).
//
// Checked: nothing ends the visit; the wall is always 18 lines after an
// entry was added, its last two the new entry, and the 16 before them the
// old wall's last 16.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/check.h"
#include "fuzz/support/fuzz_door.h"
#include "igm/text.h"
#include "tests/support/text_rows.h"
#include "vmoth/bathroom/bathroom.h"
#include "vmoth/bathroom/wall.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto parts = fuzzing::split_parts(data + 1, size - 1, 2);
  fuzzing::FuzzDoor fd;
  FUZZ_CHECK(fd.start());
  igm::Door& door = fd.door();
  door.settings.ansi = data[0] & 1;
  fd.put_game_file(vmoth::kWallFile, std::string(parts[0]));
  // The keys wait for the line, as a sysop's typing does: no time passes,
  // so no time-out can end the visit.
  for (char k : parts[1]) fd.console.script.key(std::string(1, k));
  fd.console.script.key("\r");

  vmoth::Visit visit(door);
  std::vector<std::string> before;
  const int status = fd.run([&] {
    vmoth::show_wall(visit);
    before = vmoth::read_wall(door);
    vmoth::add_wall_line(visit);
    vmoth::show_wall(visit);
  });
  FUZZ_CHECK_SAYS(status == -1, fd.error_log());
  FUZZ_CHECK(before.size() == vmoth::kWallLines);
  const std::string after = fd.game_file(vmoth::kWallFile);
  if (after == parts[0]) return 0;  // nothing was typed: nothing added
  const std::vector<std::string> lines = testing_support::split_crlf(after);
  FUZZ_CHECK(lines.size() == vmoth::kWallLines && after.size() >= 2 &&
             after.compare(after.size() - 2, 2, "\r\n") == 0);
  for (size_t i = 0; i + 2 < vmoth::kWallLines; ++i) FUZZ_CHECK(lines[i] == before[i + 2]);
  FUZZ_CHECK(lines[16] == "  `%" + igm::trim_right(door.player.name) + ":");
  FUZZ_CHECK(lines[17].compare(0, 4, "  `2") == 0);
  return 0;
}
