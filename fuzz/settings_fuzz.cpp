// Door start-up on any command tail, ZOZORI.DAT, node file and node port
// file, then the end of the visit that writes the node file back.
//
// The input: four parts (see split_parts): the command tail, ZOZORI.DAT,
// INFO.<node>, NODE<node>.DAT. The files are laid where the command tail
// and ZOZORI.DAT's first line point, when that is inside drive C, so that
// the fuzzer can try any spelling of a path.
//
// Checked: start-up either opens the door or stops through a fatal stop;
// an open door ends with its node file rewritten as exactly 14 lines and
// LORD's player file as it was.
#include <cstdint>
#include <string>

#include "fuzz/support/check.h"
#include "fuzz/support/fuzz_door.h"
#include "igm/errors.h"
#include "igm/settings.h"
#include "igm/text.h"

namespace {

// The host directory a DOS path names, when it lies on drive C.
bool on_drive_c(const igm::DosPaths& paths, const std::string& dos_dir, std::string& host) {
  host = paths.resolve(dos_dir);
  return host.compare(0, 3, "/c/") == 0 && host.find("/..") == std::string::npos;
}

// A directory that names the same place from any current directory.
bool absolute(const std::string& dos_dir) {
  const auto slash = [](char c) { return c == '\\' || c == '/'; };
  if (!dos_dir.empty() && slash(dos_dir[0])) return true;
  return dos_dir.size() >= 3 && dos_dir[1] == ':' && slash(dos_dir[2]);
}

size_t count(const std::string& s, std::string_view what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = fuzzing::split_parts(data, size, 4);
  fuzzing::Installation files;
  files.command_tail = parts[0];
  files.zozori = parts[1];
  files.node_file = parts[2];
  files.node_port = parts[3];
  fuzzing::FuzzDoor fd(files);

  // Lay the files where the fuzzed settings look for them.
  igm::Environment env;
  env.set("ZOZORI_DRIVE_C", "/c");
  const igm::DosPaths paths(fd.fs, env);
  std::string lord = std::string(fuzzing::kLordDir);
  std::string node = "1";
  try {
    const igm::CommandLine c = igm::parse_command_tail(files.command_tail);
    node = igm::decimal(c.node);
    std::string game;
    if (c.has_cp && on_drive_c(paths, c.game_directory, game)) {
      fd.fs.make_dir(game);
      fd.fs.put(game + "/ZOZORI.DAT", files.zozori);
    }
  } catch (const igm::RuntimeError&) {
  }
  const std::string first_line = files.zozori.substr(0, files.zozori.find_first_of("\r\n\x1a"));
  std::string host;
  if (on_drive_c(paths, igm::trim_right(igm::directory_field(first_line)), host)) lord = host;
  const std::string player_file = fd.fs.contents(std::string(fuzzing::kLordDir) + "/PLAYER.DAT");
  fd.fs.make_dir(lord);
  fd.fs.put(lord + "/PLAYER.DAT", player_file);
  fd.fs.put(lord + "/INFO." + node, files.node_file);
  fd.fs.put(lord + "/NODE" + node + ".DAT", files.node_port);

  if (!fd.start()) return 0;
  igm::Door& door = fd.door();
  // Start-up makes a relative LORD directory whole; one that still reads
  // as relative ("C:LORD\") is left out of the checks below.
  if (!absolute(door.settings.lord_dir())) return 0;
  const std::string node_path = paths.resolve(igm::trim_right(door.settings.node_file_path));
  const std::string player_path = paths.resolve(igm::trim_right(door.settings.player_file_path));
  const std::string players_before = fd.fs.contents(player_path);
  FUZZ_CHECK(fd.run([&] { door.exit(igm::Save::kYes); }) == igm::kExitNormal);
  const std::string written = fd.fs.contents(node_path);
  FUZZ_CHECK(count(written, "\r\n") == 14);
  FUZZ_CHECK(fd.fs.contents(player_path) == players_before);
  return 0;
}
