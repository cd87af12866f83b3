/*
 * Sets up a door from the bytes of an Installation and runs code against it, turning the door's
 * exit exception into a plain status. The constructor lays the files out first, then gives the
 * door its clock, file system and the makers of its console and line. A target changes files or
 * scripts keys and calls start() before it works with the open door, passing the later steps that
 * may end the visit through run().
 */
#include "fuzz/support/fuzz_door.h"

#include "tools/sample_players.h"
#include "vmoth/visit.h"

namespace fuzzing {
namespace {

std::string lines(std::initializer_list<std::string_view> ls) {
  std::string out;
  for (std::string_view l : ls) {
    out += l;
    out += "\r\n";
  }
  return out;
}

std::string path_in(std::string_view dir, std::string_view name) {
  return std::string(dir) + "/" + std::string(name);
}

}  // namespace

// The record number goes in unshifted: record 0 gives the line "0". A remote caller changes just
// two of the lines, "0" to "1" and "UART" to "FOSSIL".
std::string node_file_text(int record, std::string_view name, bool remote) {
  const std::string number = std::to_string(record);
  return lines({number, "3", "NO", "FAIRY NO", "60", name, "John Smith", "Millbrook",
                remote ? "1" : "0", "38400", "0", remote ? "FOSSIL" : "UART", "LOCAL",
                "CLEAN MODE OFF"});
}

Installation::Installation()
    : zozori(lines({"C:\\LORD\\", "C:\\LORD\\", "Town Square", "Velvet Moth", "Sample node",
                    "The Purple Mist BBS"})),
      node_file(node_file_text(0, "Grimwald", false)),
      node_port(lines({"; node 1 serial settings", "COM 1", "PORT 3F8 4", "LOCKED 38400"})),
      player_file(sample::player_file()) {}

void Installation::make_remote() { node_file = node_file_text(0, "Grimwald", true); }

// The references are bound before the owners take the same objects, so targets can still script
// the fakes once the door has them. The clock is declared ahead of both and so exists when they
// are built.
FuzzDoor::FuzzDoor(const Installation& files)
    : console(*new testing_support::ScriptedConsole(clock)),
      link(*new testing_support::FakeLink(clock)),
      console_owner_(&console),
      link_owner_(&link) {
  console.record_frames = false;
  fs.make_dir(std::string(kGameDir));
  fs.make_dir(std::string(kLordDir));
  fs.put(path_in(kGameDir, "ZOZORI.DAT"), files.zozori);
  fs.put(path_in(kLordDir, "INFO.1"), files.node_file);
  fs.put(path_in(kLordDir, "NODE1.DAT"), files.node_port);
  fs.put(path_in(kLordDir, "PLAYER.DAT"), files.player_file);
  fs.put(path_in(kLordDir, "LOGNOW.TXT"), "");
  // LORD starts its doors from its own directory.
  (void)fs.chdir(std::string(kLordDir));

  igm::Platform p;
  p.clock = &clock;
  p.fs = &fs;
  p.env.set("ZOZORI_DRIVE_C", "/c");
  // Each maker hands over its owner, so it can deliver its fake once; a second call would give
  // null.
  p.make_console = [this](igm::ConsoleRequest&) -> std::unique_ptr<igm::Console> {
    return std::move(console_owner_);
  };
  p.make_link = [this]() -> std::unique_ptr<igm::Link> { return std::move(link_owner_); };
  door_ = std::make_unique<igm::Door>(std::move(p), files.command_tail);
  door_->set_game(vmoth::kGameName, vmoth::kGameVersion);
}

FuzzDoor::~FuzzDoor() = default;

bool FuzzDoor::start() {
  return run([this] { door_->start_up(); }) == -1;
}

// Only the door's own exit request is caught. Any other exception passes through and reaches the
// fuzzer as a crash.
int FuzzDoor::run(const std::function<void()>& body) {
  try {
    body();
  } catch (const igm::DoorExitRequest& e) {
    return e.status;
  }
  return -1;
}

std::string FuzzDoor::error_log() const {
  return fs.contents(path_in(kGameDir, "ZOZORI.ERR")) +
         fs.contents(path_in(kLordDir, "ZOZORI.ERR"));
}

std::string FuzzDoor::game_file(std::string_view name) const {
  return fs.contents(path_in(kGameDir, name));
}

void FuzzDoor::put_game_file(std::string_view name, std::string contents) {
  fs.put(path_in(kGameDir, name), std::move(contents));
}

// The parts are views into `data`, which must outlive them. With a count of 3, "a\n@@\nb" gives
// "a", "b" and an empty part, which the final resize adds.
std::vector<std::string_view> split_parts(const uint8_t* data, size_t size, size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    const size_t at = rest.find(kPartSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kPartSeparator.size());
  }
  parts.push_back(rest);
  parts.resize(count);
  return parts;
}

}  // namespace fuzzing
