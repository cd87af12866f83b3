// The door: everything between the game and its surroundings for one run.
// It owns the settings, the player record, the local screen, the console,
// the link and the clock; the game passes it by reference.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
#include "igm/origins.h"
#include "igm/player.h"
#include "igm/random.h"
#include "igm/screen.h"
#include "igm/settings.h"
#include "igm/signals.h"
#include "igm/timer.h"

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
  // The system's log (syslog), for a stop whose line no error log took.
  std::function<void(std::string_view message)> system_log;
};

// The real platform: system clock, POSIX files, the process environment,
// the terminal or headless console as the mode asks, the serial link.
Platform system_platform();

class Retry;  // the wait-and-retry of one of the kit's operations (errors.cpp)

// What the game sees of the door. The kit's own operations reach the rest
// (the line, the console, the sends) through DoorKit (igm/door_kit.h).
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

  // Writes the record and the node file back (with Save::kYes), returns to
  // LORD's directory, closes the line, restores the local screen, and ends
  // the run by throwing DoorExitRequest to the program's entry. A save that
  // fails is logged and the others are still made; the file that stopped
  // the run is not tried again.
  [[noreturn]] void exit(Save save, int status = kExitNormal);

  // What the game must write before the player record, so that the two
  // never disagree (the game's own record of the player). Door exit with
  // saving runs it once, first. When it fails, its stop is logged and the
  // player record is written all the same; the run then ends as a fatal
  // stop. A hook whose file is the one the run stopped on (stopped_on)
  // should not try it again. The hook must stay valid until the door has
  // ended.
  void set_save_hook(std::function<void()> hook) { save_hook_ = std::move(hook); }
  bool has_save_hook() const { return static_cast<bool>(save_hook_); }
  // Runs once the player record's save is over, told whether it was
  // written whole: what the game wrote before it may have to be taken back.
  // Its stop is logged as the save hook's is.
  void set_record_saved_hook(std::function<void(bool written)> hook) {
    record_saved_hook_ = std::move(hook);
  }

  // The player's record as PLAYER.DAT holds it now, its bytes as they
  // stand (waits out refusals; the file is never made anew).
  std::array<uint8_t, kPlayerRecordSize> stored_record();
  // Its bytes as start-up read them: LORD keeps the player off every other
  // node while the visit lasts, so they stand until the visit's end.
  const std::array<uint8_t, kPlayerRecordSize>& record_at_start() const { return record_at_start_; }

  // True when `host_path` (as the kit resolves names) is the file whose
  // error stopped the run.
  bool stopped_on(std::string_view host_path) const;

  // -- The run's state that the game reads and changes. --
  DoorSettings settings;
  PlayerRecord player;
  Screen screen;
  ColourState colour;
  Random random;

  Clock& clock() { return *platform_.clock; }
  FileSystem& fs() { return *platform_.fs; }
  const DosPaths& paths() const { return paths_; }

  // Waits, the screen shown first.
  void sleep_ms(int ms);
  // Sends what is queued for the caller, then acts on a lost carrier: a
  // send that fails ends the run at once.
  void flush_output();

 private:
  // Where the run is. A stop, door exit and its saves each change what a
  // send, a carrier check and a second stop may do.
  enum class Phase {
    kRunning,   // start-up and the visit
    kStopping,  // a fatal stop is under way, before its door exit
    kEnding,    // door exit has begun: nothing more goes to the caller
    kSaving,    // one of door exit's saves: a stop in it ends that save alone
  };

  // The credit lines printed locally at start-up.
  static constexpr std::string_view kCredit1 = "IGM door kit for LORD in-game modules";
  static constexpr std::string_view kCredit2 = "Native Linux edition";

  // Tells the system's log (syslog) what no error log would take.
  void system_log(std::string_view message) {
    if (platform_.system_log) platform_.system_log(message);
  }
  const Environment& env() const { return platform_.env; }
  std::string absolute(std::string_view host_path);
  // Tells the sysop's terminal, once the door has given it back, of what
  // no error log took.
  void tell_unlogged();

  // Shows the local screen as it is now. A console that stopped showing
  // the door says why in the error log, once; the visit goes on.
  void present();
  // Waits for a local key or a byte from the caller (or a hang-up), at
  // most `ms`.
  void wait_for_input(int ms);
  // Queues CP437 text for the caller in the caller's character set
  // (dropped in local mode). What is queued goes out in whole pieces: when
  // a few KiB have gathered, before every wait (so the caller always sees
  // everything printed before it) and at exit.
  void send(std::string_view bytes);
  // Adds to the queue for the caller.
  void queue(std::string_view bytes);
  // Feeds the local screen, then the caller.
  void emit(std::string_view bytes);
  // Runs the carrier-lost handler when the line has gone, or when a stop
  // signal came (SIGTERM, SIGINT, SIGQUIT: logged by name).
  void check_carrier();
  // The same after a wait that nothing on the line ended (a file waited
  // for): the line is asked first, so that a caller who hung up meanwhile
  // ends the run as a lost carrier, not as the file's error.
  void check_line_after_wait();
  // A local tone; never waits.
  void tone(int hertz, int ticks);

  // Start-up's reading of the command line and the files, through the
  // player record matched with the node file.
  void read_start_files();
  // The same while the credit lines stand, without a word: true when it
  // went through. Whatever would have stopped, waited or been logged
  // drops all that was read instead, for read_start_files after the
  // credits' second.
  bool read_ahead();
  void read_configuration();
  // Stops the start-up, naming the setting and where the path came from,
  // when the path's drive letter has no ZOZORI_DRIVE_<X>.
  void require_drive_mapping(const std::string& dos_path, std::string_view origin);
  // Stops the start-up with `words` when `dos_path` names no regular file,
  // saying which Linux path was tried, why it is no file and `origin`.
  // `more` adds to where the name came from.
  void require_file(const std::string& dos_path, std::string_view words,
                    std::string_view more = {});
  // "<the node file's Linux path> line <line>", where a value came from.
  std::string node_file_source(int line);
  void read_node_file();
  void read_node_port_file();
  void read_player();
  std::array<uint8_t, kPlayerRecordSize> record_bytes(OpenMode mode);
  void open_link();
  void read_caller_terminal();
  void ansi_probe();
  // Gives the caller's terminal back as the door found it: its own
  // colours, and the whole screen scrolling without origin mode when the
  // probe set them. Once, before the line closes or is hung up.
  void reset_caller_modes();
  void write_player();
  void write_node_file();
  // True when `save` ran to its end.
  bool run_save(const std::function<void()>& save, int& status);
  void choose_console(bool early);
  void send_queued();

  Platform platform_;
  std::string command_tail_;
  DosPaths paths_;
  std::unique_ptr<Console> console_;
  TimerState timer_;
  CallerTerminal caller_terminal_;  // from ZOZORI_CHARSET and ZOZORI_PROBE
  KeyDecoder caller_keys_;          // the caller's bytes, one key per press
  std::string stop_file_;           // host path of the file whose error stopped the run
  Retry* retry_ = nullptr;          // the innermost kit operation being tried again
  bool console_chosen_ = false;
  bool sysop_sees_nothing_ = false;  // no console shows the door
  bool node_file_read_ = false;
  bool reading_ahead_ = false;   // read_ahead runs: no stop, no wait, no log
  bool record_trusted_ = false;  // read and matched with the node file
  std::array<uint8_t, kPlayerRecordSize> record_at_start_{};
  std::unique_ptr<Link> link_;
  bool link_open_ = false;
  // Output gathers up to this much before it goes to the caller: one write
  // of a few KiB costs the line what a single byte does.
  static constexpr size_t kGatherLimit = 16 * 1024;
  std::string outgoing_;            // queued for the caller, already in its character set
  size_t outgoing_sent_ = 0;        // how much of the queue's front the line has taken
  size_t next_try_ = kGatherLimit;  // the queue's size at which the line is tried
  bool caller_modes_set_ = false;   // the probe set a scrolling region and origin mode
  bool caller_given_back_ = false;  // reset_caller_modes has been sent
  Phase phase_ = Phase::kRunning;
  std::function<void()> save_hook_;
  std::function<void(bool)> record_saved_hook_;
  bool open_ = false;  // start-up has finished: a stop then saves what it can
  std::string start_directory_;
  NameOrigins origins_;
  std::vector<std::string> unlogged_;  // messages no error log took
  std::optional<StopSignals> stop_signals_;

  friend class DoorKit;
  friend void fatal_stop(Door&, std::string_view, Save);
};

}  // namespace igm
