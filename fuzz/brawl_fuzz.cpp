// The brawl's files as any bytes: VMOTHF.DAT (opponents) and vmothw.dat
// (things to pick up), every line the brawl can ask for printed as the
// brawl prints it, then a whole brawl on them.
//
// The input: three parts (see split_parts): VMOTHF.DAT, vmothw.dat, and
// the player's keys in the brawl (one byte each). The first byte of the
// keys also says whether a special event started the brawl.
//
// Checked: line k read is line k of the file (lines end at CR LF, CR or
// LF; a Ctrl-Z ends the file; a short file lends its last line; NULs are
// dropped and a line is cut at its bound), and the
// brawl ends only by returning or through the door's own end.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/check.h"
#include "fuzz/support/dos_lines.h"
#include "fuzz/support/fuzz_door.h"
#include "vmoth/brawl/brawl.h"
#include "vmoth/brawl/brawl_parts.h"
#include "vmoth/helpers.h"

namespace {

// Line k of a file, as the brawl reads it: a short file lends its last.
std::string line(const std::vector<std::string>& lines, int k) {
  if (lines.empty()) return "";
  return lines[std::min(static_cast<size_t>(k), lines.size()) - 1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = fuzzing::split_parts(data, size, 3);
  fuzzing::FuzzDoor fd;
  FUZZ_CHECK(fd.start());
  fd.put_game_file(vmoth::brawl_parts::kOpponentFile, std::string(parts[0]));
  fd.put_game_file(vmoth::brawl_parts::kItemFile, std::string(parts[1]));
  const std::string_view keys = parts[2];
  for (char k : keys) fd.console.script.key(std::string(1, k));

  constexpr size_t kLimit = vmoth::brawl_parts::kFileLineLimit;
  const std::vector<std::string> opponents = fuzzing::bounded_dos_lines(parts[0], kLimit);
  const std::vector<std::string> items = fuzzing::bounded_dos_lines(parts[1], kLimit);
  vmoth::Visit visit(fd.door());
  visit.event_brawl_flag = !keys.empty() && (keys[0] & 1);
  const int status = fd.run([&] {
    for (int k = 1; k <= 31; ++k) {
      const std::string name = vmoth::brawl_parts::opponent_name(visit, k);
      FUZZ_CHECK(name == line(opponents, k));
      vmoth::print(visit, "|14|" + name + " runs at you.");
    }
    for (int k = 1; k <= 21; ++k) {
      const std::string item =
          vmoth::brawl_parts::file_line(visit, vmoth::brawl_parts::kItemFile, k);
      FUZZ_CHECK(item == line(items, k));
      vmoth::print(visit, "|13|a " + item + ".");
    }
    vmoth::brawl(visit);
  });
  FUZZ_CHECK(status == -1 || status == igm::kExitNormal || status == igm::kExitFatal);
  return 0;
}
