// A door on a small installation held in memory, with the test fakes for
// the clock, the console and the caller's line: what every fuzz target
// that needs a door starts from. Drive C is /c; the game lives in
// C:\VMOTH, LORD in C:\LORD; node 1 is Grimwald's.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/memory_fs.h"
#include "igm/door.h"
#include "tests/support/fakes.h"

namespace fuzzing {

inline constexpr std::string_view kGameDir = "/c/VMOTH";
inline constexpr std::string_view kLordDir = "/c/LORD";

// The files the door reads at start-up, as they stand before a target
// changes some of them. The node file says local mode unless changed.
struct Installation {
  std::string command_tail = " /CPC:\\VMOTH /N1";
  std::string zozori;       // VMOTH/ZOZORI.DAT
  std::string node_file;    // LORD/INFO.1
  std::string node_port;    // LORD/NODE1.DAT
  std::string player_file;  // LORD/PLAYER.DAT: the sample's players

  Installation();
  // INFO.1 for a remote caller on comm port 1 through the host's
  // connection (the fake line).
  void make_remote();
};

// The node file's 14 lines with `record` (0-based, as LORD writes it) and
// the name line given.
std::string node_file_text(int record, std::string_view name, bool remote);

class FuzzDoor {
 public:
  explicit FuzzDoor(const Installation& files = Installation());
  ~FuzzDoor();
  FuzzDoor(const FuzzDoor&) = delete;
  FuzzDoor& operator=(const FuzzDoor&) = delete;

  // Opens the door; false when start-up ended the run (a fatal stop).
  bool start();

  // Runs `body` until the door ends; the exit status, or -1 when `body`
  // returned with the door still open.
  int run(const std::function<void()>& body);

  igm::Door& door() { return *door_; }
  // What fatal stops wrote to ZOZORI.ERR, wherever it went.
  std::string error_log() const;
  std::string game_file(std::string_view name) const;
  void put_game_file(std::string_view name, std::string contents);

  MemoryFs fs;
  testing_support::FakeClock clock;
  testing_support::ScriptedConsole& console;
  testing_support::FakeLink& link;

 private:
  std::unique_ptr<testing_support::ScriptedConsole> console_owner_;
  std::unique_ptr<testing_support::FakeLink> link_owner_;
  std::unique_ptr<igm::Door> door_;
};

// Cuts a fuzz input into `count` parts at the separator "\n@@\n"; missing
// parts are empty and the last one takes the rest, separators included.
std::vector<std::string_view> split_parts(const uint8_t* data, size_t size, size_t count);

// The separator of the parts, for writing seeds.
inline constexpr std::string_view kPartSeparator = "\n@@\n";

}  // namespace fuzzing
