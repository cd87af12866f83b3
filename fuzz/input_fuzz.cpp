// Hotkey read and line input fed any bytes by a remote caller, with any
// keys of the sysop's keyboard beside them.
//
// The input: two parts (see split_parts). The caller's part: one byte that
// picks, call by call, hotkey read (bit clear) or line input (bit set);
// then chunks, each a length byte (1-4 bytes follow) whose bytes arrive
// together, a moment after the chunk before. The sysop's part: one key per
// byte, a 0 byte and the byte after it making an extended key. The caller
// hangs up once the caller's bytes are all sent.
//
// Checked: a hotkey read returns Enter (""), BS or one character from
// blank to "z"; a line holds only such characters; and the visit ends
// through the door (the hang-up, a time-out or a sysop key).
#include <cstdint>
#include <string>

#include "fuzz/support/check.h"
#include "fuzz/support/fuzz_door.h"
#include "igm/input.h"

namespace {

bool key_char(char c) { return c >= ' ' && c <= 'z'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = fuzzing::split_parts(data, size, 2);
  const std::string_view caller = parts[0], sysop = parts[1];
  fuzzing::Installation files;
  files.make_remote();
  fuzzing::FuzzDoor fd(files);
  FUZZ_CHECK(fd.start());
  igm::Door& door = fd.door();

  const uint8_t pattern = caller.empty() ? 0 : static_cast<uint8_t>(caller[0]);
  for (size_t at = 1; at < caller.size();) {
    const size_t n = static_cast<uint8_t>(caller[at]) % 4 + 1;
    fd.link.incoming.pause(1);
    fd.link.incoming.key(std::string(caller.substr(at + 1, n)));
    at += 1 + n;
  }
  fd.link.drop_carrier_when_script_ends = true;
  for (size_t at = 0; at < sysop.size(); ++at) {
    std::string key(1, sysop[at]);
    if (sysop[at] == '\0' && at + 1 < sysop.size()) key += sysop[++at];
    fd.console.script.pause(1);
    fd.console.script.key(key);
  }

  const int status = fd.run([&] {
    for (int call = 0;; ++call) {
      if (pattern & (1u << (call % 8))) {
        const std::string line = igm::line_input(door, "? ");
        for (char c : line) FUZZ_CHECK(key_char(c));
      } else {
        const std::string key = igm::hotkey_read(door);
        FUZZ_CHECK(key.empty() || key == "\b" || (key.size() == 1 && key_char(key[0])));
      }
    }
  });
  FUZZ_CHECK(status == igm::kExitNormal || status == igm::kExitFatal);
  return 0;
}
