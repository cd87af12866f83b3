// LORD's list of in-game modules, 3RDPARTY.DAT, as any bytes: the bar's
// lines added by vmoth-setup, added again, and removed.
//
// Checked: after an add our two lines are there, and what followed the
// text's Ctrl-Z still ends the file; a second add changes nothing; and
// removing lines that an add put there gives back the file as it was,
// byte for byte.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/check.h"
#include "setup/module_list.h"

namespace {

constexpr std::string_view kCommand = "vmoth /CPC:\\DOORS\\VMOTH /N*";
constexpr std::string_view kName = "`5The Velvet Moth";

bool ours(std::string_view command) { return command.find("vmoth /CP") != std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const setup::ModuleLines lines{std::string(kCommand), std::string(kName)};

  const setup::Edited added = setup::add_module(file, lines, ours);
  FUZZ_CHECK(added.bytes.find(kCommand) != std::string::npos);
  // What came after the text's Ctrl-Z is still its end.
  const size_t stop = file.find('\x1a');
  if (stop != std::string_view::npos) {
    const std::string_view after = file.substr(stop);
    FUZZ_CHECK(added.bytes.size() >= after.size() &&
               added.bytes.compare(added.bytes.size() - after.size(), after.size(), after) == 0);
  }

  const setup::Edited again = setup::add_module(added.bytes, lines, ours);
  FUZZ_CHECK(again.change == setup::Change::kUnchanged && again.bytes == added.bytes);

  const setup::Edited removed = setup::remove_module(added.bytes, ours);
  FUZZ_CHECK(removed.change == setup::Change::kRemoved);
  if (added.change == setup::Change::kAdded) FUZZ_CHECK(removed.bytes == file);
  return 0;
}
