// The door: everything between the game and its surroundings for one run.
// It owns the settings, the player record, the local screen, the console,
// the link and the clock; the game passes it by reference.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "igm/caller.h"
#include "igm/clock.h"
#include "igm/colour.h"
#include "igm/console.h"
#include "igm/dosfs.h"
#include "igm/environment.h"
#include "igm/errors.h"
#include "igm/fs.h"
#include "igm/keys.h"
#include "igm/link.h"
#include "igm/player.h"
#include "igm/random.h"
#include "igm/screen.h"
#include "igm/settings.h"

namespace igm {

// What the console must serve: decided once the node file told local or
// remote mode (`early` is set for a failure before that was known).
struct ConsoleRequest {
  bool early = false;
  bool local_mode = true;
  bool fossil = false;
  int comm_port = 0;
  // Set by the platform when the sysop's terminal cannot show the door
  // (too small, or ZOZORI_LOCAL cannot be opened): a local run then stops
  // with this text; a remote run logs it and goes on without a local screen.
  std::string refusal;
};

struct Platform {
  Clock* clock = nullptr;
  FileSystem* fs = nullptr;
  Environment env;
  std::function<std::unique_ptr<Console>(ConsoleRequest&)> make_console;
  std::function<std::unique_ptr<Link>()> make_link;
  // Tells the sysop of a stop that no console shows: one before the node
  // file said where the sysop watches, or a local terminal that is too
  // small.
  std::function<void(std::string_view message)> early_notice;
};

// The real platform: system clock, POSIX files, the process environment,
// the terminal or headless console as the mode asks, the serial link.
Platform system_platform();

// The time budget: minutes left counted down by the clock.
struct TimerState {
  int mark_minute = 0;
  int end_minute = 0;
  int16_t value_after_update = 0;
  bool have_mark = false;
  int16_t last_shown = 0;
  bool shown_once = false;
  std::string last_status_text;
};

class Door {
 public:
  Door(Platform platform, std::string command_tail);
  ~Door();
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  // The game names itself before start-up.
  void set_game(std::string_view name, std::string_view version);

  // Opens the door: command line, configuration, node files, the player
  // record, the link and the ANSI probe, the first screen. Every failure
  // ends the run through fatal stop.
  void start_up();

  // Writes the record and the node file back (save 1), returns to LORD's
  // directory, closes the line, restores the local screen, and ends the run
  // by throwing DoorExitRequest to the program's entry.
  [[noreturn]] void exit(int save, int status = kExitNormal);

  // What the game must write before the player record, so that the two
  // never disagree (the game's own record of the player). Door exit with
  // saving runs it once, first. When it fails, its stop is logged and the
  // player record is written all the same; the run then ends as a fatal
  // stop. The hook must stay valid until the door has ended.
  void set_save_hook(std::function<void()> hook) { save_hook_ = std::move(hook); }
  bool has_save_hook() const { return static_cast<bool>(save_hook_); }

  // -- The run's state, shared by the kit's operations and the game. --
  DoorSettings settings;
  PlayerRecord player;
  Screen screen;
  ColourState colour;
  Random random;
  TimerState timer;
  CallerTerminal caller_terminal;  // from ZOZORI_CHARSET and ZOZORI_PROBE
  KeyDecoder caller_keys;          // the caller's bytes, one key per press
  int retry_count = 0;
  bool ending = false;  // door exit has begun

  Clock& clock() { return *platform_.clock; }
  FileSystem& fs() { return *platform_.fs; }
  const Environment& env() const { return platform_.env; }
  const DosPaths& paths() const { return paths_; }
  Console& console() { return *console_; }
  Link& link() { return *link_; }
  const std::string& command_tail() const { return command_tail_; }

  // Shows the local screen as it is now.
  void present();
  // Waits, the screen shown first.
  void sleep_ms(int ms);
  // Waits for a local key or a byte from the caller, at most `ms`.
  void wait_for_input(int ms);

  // Sends CP437 text to the caller in the caller's character set (dropped
  // in local mode), then acts on a lost carrier.
  void send(std::string_view bytes);
  // Feeds the local screen, then the caller.
  void emit(std::string_view bytes);
  // Runs the carrier-lost handler when the line has gone.
  void check_carrier();

  // A local tone; never waits.
  void tone(int hertz, int ticks);

  // The credit lines printed locally at start-up.
  static constexpr std::string_view kCredit1 = "IGM door kit for LORD in-game modules";
  static constexpr std::string_view kCredit2 = "Native Linux edition";

 private:
  void read_configuration();
  // Stops the start-up, naming the setting, when the path's drive letter
  // has no ZOZORI_DRIVE_<X>.
  void require_drive_mapping(const std::string& dos_path);
  void read_node_file();
  void read_node_port_file();
  void read_player();
  void open_link();
  void read_caller_terminal();
  void ansi_probe();
  void reset_caller_modes();
  void write_player();
  void write_node_file();
  void run_save_hook(int& status);
  void choose_console(bool early);

  Platform platform_;
  std::string command_tail_;
  DosPaths paths_;
  std::unique_ptr<Console> console_;
  bool console_chosen_ = false;
  bool sysop_sees_nothing_ = false;  // no console shows the door
  bool node_file_read_ = false;
  std::unique_ptr<Link> link_;
  bool link_open_ = false;
  bool caller_modes_set_ = false;  // the probe set a scrolling region and origin mode
  bool in_fatal_stop_ = false;
  std::function<void()> save_hook_;
  bool in_save_hook_ = false;
  std::string start_directory_;

  friend void fatal_stop(Door&, std::string_view, int);
};

}  // namespace igm
