// LORD's PLAYER.DAT as any bytes: the record the node file points at is
// read at start-up, shown (name, status line, the debug figures) and
// written back at the end.
//
// The input: the record number as LORD writes it (one byte, 0-based),
// a byte of flags (bit 0: the /DB status line, bit 1: a remote caller),
// then the whole player file. The node file names the player the record
// holds, so that start-up goes on past the name check.
//
// Checked: a record read and written back reads the same again; the end
// of the visit writes that record in place and leaves the others as they
// were.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "fuzz/support/check.h"
#include "fuzz/support/fuzz_door.h"
#include "igm/player.h"
#include "igm/text.h"

namespace {

std::string bytes_of(const igm::PlayerRecord& r) {
  const auto b = igm::encode_player(r);
  return std::string(b.begin(), b.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int record = data[0];
  const bool debug = data[1] & 1, remote = data[1] & 2;
  const std::string file(reinterpret_cast<const char*>(data + 2), size - 2);

  const size_t at = static_cast<size_t>(record) * igm::kPlayerRecordSize;
  std::string name = "Nobody";
  std::string canonical;
  if (file.size() >= at + igm::kPlayerRecordSize) {
    std::array<uint8_t, igm::kPlayerRecordSize> raw{};
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), raw.size(), raw.begin());
    const igm::PlayerRecord r = igm::decode_player(raw);
    canonical = bytes_of(r);
    // Encoding loses nothing that decoding keeps.
    std::array<uint8_t, igm::kPlayerRecordSize> again{};
    std::copy(canonical.begin(), canonical.end(), again.begin());
    FUZZ_CHECK(bytes_of(igm::decode_player(again)) == canonical);
    name = igm::trim_right(r.name);
  }

  fuzzing::Installation files;
  files.command_tail = debug ? " /CPC:\\VMOTH /N1 /DB" : " /CPC:\\VMOTH /N1";
  files.node_file = fuzzing::node_file_text(record, name, remote);
  files.player_file = file;
  fuzzing::FuzzDoor fd(files);
  if (!fd.start()) return 0;
  // The door only opens on a record that exists and names the player.
  FUZZ_CHECK(!canonical.empty());
  FUZZ_CHECK(bytes_of(fd.door().player) == canonical);

  FUZZ_CHECK(fd.run([&] { fd.door().exit(igm::Save::kYes); }) == igm::kExitNormal);
  std::string expected = file;
  expected.replace(at, igm::kPlayerRecordSize, canonical);
  FUZZ_CHECK(fd.fs.contents(std::string(fuzzing::kLordDir) + "/PLAYER.DAT") == expected);
  return 0;
}
