#include "igm/door.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "igm/caller_probe.h"
#include "igm/door_kit.h"
#include "igm/output.h"
#include "igm/signals.h"
#include "igm/text.h"
#include "igm/timer.h"

namespace igm {
namespace {

// Past kGatherLimit the door hands the line what the line takes at once
// and goes on with its work while the line drains; it waits for the line
// only when the backlog reaches this, or at its next wait. A line's own
// buffer holds a few KiB: more backlog than this buys a fast caller
// nothing, and a slow caller's would only be memory.
constexpr size_t kBacklogLimit = 64 * 1024;

// A file of the installation with fewer lines than the door reads says
// how many it has: the number alone sends the sysop looking everywhere.
std::vector<std::string> read_lines(DosFile& f, size_t count) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < count; ++i) {
    if (f.at_end()) {
      throw RuntimeError::explained(
          kInputPastEnd, f.host_path(),
          (i == 0 ? std::string("is empty") : "ends after line " + decimal(static_cast<int>(i))) +
              ", the door reads " + decimal(static_cast<int>(count)) + " lines");
    }
    lines.push_back(f.read_line());
  }
  return lines;
}

// Why the host path names no regular file: the system's error text (and
// the first directory on the way that is missing), or what is there.
std::string why_no_file(FileSystem& fs, const std::string& host) {
  struct stat st {};
  const Status found = fs.stat(host, &st);
  if (found) return S_ISDIR(st.st_mode) ? "a directory, not a file" : "not a regular file";
  std::string reason = std::strerror(found.error_number());
  if (found.error_number() != ENOENT) return reason;
  std::string missing;
  for (std::string dir = parent_dir(host); dir != "/" && dir != "." && !fs.stat(dir, &st);
       dir = parent_dir(dir)) {
    missing = dir;
  }
  if (!missing.empty()) reason += " (no directory " + missing + ")";
  return reason;
}

// A game directory with a drive and no separator is what a shell leaves of
// one whose backslashes it took as escapes.
bool lost_its_backslashes(const std::string& dir) {
  return has_drive_letter(dir) && dir.size() > 2 && dir.find_first_of("\\/") == std::string::npos;
}

// Ends a stop raised inside one of door exit's saves: the exit that the
// stop asked for must not cost the saves that come after it.
struct SaveStopped {};

// Ends start-up's read ahead where a stop would have been.
struct ReadAheadStopped {};

// The credit lines stand for a second.
constexpr int64_t kCreditWaitNs = 1'000'000'000;

// LORD starts the door from its own directory, so a relative directory in
// ZOZORI.DAT counts from there. The door works in the game directory and
// writes the record back from there: the path is made whole while it still
// means what the sysop meant.
std::string anchored(const std::string& dir, const std::string& start) {
  if (dir.empty() || dir[0] == '\\' || dir[0] == '/' || has_drive_letter(dir)) return dir;
  return start + "/" + dir;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) {
    out += l;
    out += kCrLf;
  }
  return out;
}

}  // namespace

Door::Door(Platform platform, std::string command_tail)
    : platform_(std::move(platform)),
      command_tail_(std::move(command_tail)),
      paths_(*platform_.fs, platform_.env),
      console_(make_headless_console()),
      link_(make_local_link()) {
  screen.set_reply_sink([this](std::string_view reply) { send(reply); });
  screen.set_bell([this] { tone(3140, 1); });
}

Door::~Door() {
  if (console_) console_->restore();
}

void Door::set_game(std::string_view name, std::string_view version) {
  settings.game_name = fixed(name, 30);
  settings.game_version = fixed(version, 10);
}

void Door::present() {
  console_->present(screen);
  if (const std::string notice = console_->take_notice(); !notice.empty()) {
    log_error(*this, notice);
  }
}

void Door::sleep_ms(int ms) {
  flush_output();
  present();
  clock().sleep_ms(ms);
}

void Door::wait_for_input(int ms) {
  flush_output();
  present();
  const int fds[3] = {console_->input_fd(), settings.local_mode ? -1 : link_->input_fd(),
                      hangup_wake_fd()};
  clock().wait_readable(fds, ms);
}

void Door::send(std::string_view bytes) {
  if (settings.local_mode || !link_open_ || phase_ >= Phase::kEnding) return;
  if (caller_terminal_.charset == Charset::kCodePage437) {
    queue(bytes);
  } else {
    queue(caller_bytes(caller_terminal_.charset, bytes));
  }
  if (outgoing_.size() - outgoing_sent_ < next_try_) return;
  outgoing_sent_ += link_->send_ready(std::string_view(outgoing_).substr(outgoing_sent_));
  if (outgoing_sent_ == outgoing_.size()) {
    outgoing_.clear();
    outgoing_sent_ = 0;
  }
  const size_t backlog = outgoing_.size() - outgoing_sent_;
  // A full line is tried again only once as much again has gathered.
  next_try_ = backlog + kGatherLimit;
  if (backlog >= kBacklogLimit) {
    flush_output();
  } else {
    check_carrier();
  }
}

void Door::queue(std::string_view bytes) {
  // What the line took leaves the queue's front only when the queue would
  // otherwise grow: a backlog moved along with every write would cost
  // more than the writes, and a queue that grew past its backlog would
  // hold the line's slowness in memory.
  if (outgoing_sent_ > 0 && outgoing_.size() + bytes.size() > outgoing_.capacity()) {
    outgoing_.erase(0, outgoing_sent_);
    outgoing_sent_ = 0;
  }
  outgoing_ += bytes;
}

void Door::flush_output() {
  send_queued();
  check_carrier();
}

void Door::send_queued() {
  next_try_ = kGatherLimit;
  if (outgoing_.size() > outgoing_sent_ && link_open_ && !settings.local_mode) {
    link_->send(std::string_view(outgoing_).substr(outgoing_sent_));
  }
  outgoing_.clear();
  outgoing_sent_ = 0;
}

void Door::emit(std::string_view bytes) {
  screen.echo(bytes);
  send(bytes);
}

void Door::check_carrier() {
  if (phase_ != Phase::kRunning) return;
  if (const int sig = stop_signal(); sig != 0) {
    fatal_stop(*this, "Stopped by " + std::string(signal_name(sig)) + "!!, Terminating...",
               Save::kYes);
  }
  const bool line_gone = link_open_ && !settings.local_mode && link_->carrier_lost();
  if (line_gone || hangup_signalled() || console_->hung_up()) {
    fatal_stop(*this, "Carrier Lost!!, Terminating...", Save::kYes);
  }
}

void Door::check_line_after_wait() {
  if (link_open_ && !settings.local_mode && phase_ < Phase::kEnding) link_->ask_carrier();
  check_carrier();
}

void Door::tone(int hertz, int ticks) { console_->tone(hertz, ticks); }

void Door::choose_console(bool early) {
  if (console_chosen_) return;
  console_chosen_ = true;
  sysop_sees_nothing_ = early;
  ConsoleRequest request;
  request.early = early;
  request.local_mode = settings.comm_port == 0;
  request.fossil = settings.fossil;
  request.comm_port = settings.comm_port;
  std::unique_ptr<Console> chosen =
      platform_.make_console ? platform_.make_console(request) : nullptr;
  if (chosen) console_ = std::move(chosen);
  present();
  if (early || request.refusal.empty()) return;
  // A local visit on a terminal that cannot show it would only draw
  // garbage, or nothing, and wait for keys nobody sees the point of.
  if (request.local_mode) {
    sysop_sees_nothing_ = true;
    fatal_stop(*this, request.refusal + " Terminating...", Save::kNo);
  }
  // The caller is not to lose the visit over the sysop's window.
  log_error(*this, request.refusal + " The visit goes on without the local screen.");
}

void Door::start_up() {
  install_hangup_handlers();
  stop_signals_.emplace();
  start_directory_ = fs().getcwd().value_or("");

  colour = ColourState{};
  screen.set_attribute(7);
  screen.set_window(-1, 1, 80, 25);
  screen.clear_window();
  screen.set_cursor_visible(false);

  settings.colour_cursor_port = contains(upper(command_tail_), "/M");
  screen.set_window(1, 1, 80, 24);

  if (trim(settings.game_name).empty() || trim(settings.game_version).empty()) {
    fatal_stop(*this, "DoorName or version not defined!!!, Terminating...", Save::kNo);
  }

  screen.echo(std::string(kCredit1) + "\r\n" + std::string(kCredit2) + "\r\n");
  flush_output();
  present();
  const int64_t credits_end = clock().steady_ns() + kCreditWaitNs;
  const bool read = read_ahead();
  clock().sleep_until_ns(credits_end);
  if (!read) read_start_files();
  settings.display_name = igm::backtick_translation(trim_right(player.name), settings.ansi, colour);
  settings.status_name = fixed(player.user_name, 50);

  read_caller_terminal();
  choose_console(false);
  if (settings.comm_port != 0) {
    open_link();
    // A BBS that settled ANSI with the caller itself may say so: a caller
    // whose answer takes longer than the probe waits would lose colour.
    if (caller_terminal_.probe || !settings.ansi) ansi_probe();
  } else {
    settings.local_mode = true;
  }

  if (settings.ansi) print_colour(*this, 0, 0, 0, "\x1b[0;40;37m", false);
  clear_screen(*this);
  status_line(*this);

  with_retry(*this, [&] {
    const std::string dir = paths().resolve(settings.game_directory);
    if (const Status changed = fs().chdir(dir); !changed) throw_file_error(changed, dir);
  });
  open_ = true;
  present();
  tell_small_window(*this);
}

// LORD writes what start-up reads before it starts the door (ZOZORI.DAT is
// the sysop's, written at set-up), and none of it changes while the door
// runs: LORD waits for the door, and keeps the player off every other node,
// so the other nodes that write PLAYER.DAT meanwhile write other records.
// The files say in the credits' second what they say after it, and start-up
// reads them in that second instead of after it. A read kept is one that
// went through without a word: anything that would have stopped, waited
// for a file or been logged drops all of it, and the steps run again after
// the second, with their waits and messages in their order, as they would
// have without the read ahead.
bool Door::read_ahead() {
  const DoorSettings settings_before = settings;
  const NameOrigins origins_before = origins_;
  reading_ahead_ = true;
  try {
    read_start_files();
    reading_ahead_ = false;
    return true;
  } catch (...) {
    reading_ahead_ = false;
    settings = settings_before;
    origins_ = origins_before;
    player = PlayerRecord{};
    record_at_start_ = {};
    node_file_read_ = false;
    record_trusted_ = false;
    paths_.forget();
    return false;
  }
}

void Door::read_start_files() {
  CommandLine command;
  with_retry(*this, [&] { command = parse_command_tail(command_tail_); });
  const std::string received = "command line received: " + quoted(command_tail_);
  if (!command.has_cp) {
    fatal_stop(*this, with_detail("Invalid Path Data on CommandLine!!!, Terminating...", received),
               Save::kNo);
  }
  if (!command.has_node) {
    fatal_stop(*this,
               with_detail("No /N<node> after the game directory on CommandLine!!!, Terminating...",
                           received),
               Save::kNo);
  }
  if (command.game_directory.empty()) {
    fatal_stop(*this, with_detail("Invalid Path Data on CommandLine!!!, Terminating...", received),
               Save::kNo);
  }
  origins_.add(absolute(paths().resolve(command.game_directory)),
               "game directory " + quoted(command.game_directory) + " from the command line");
  settings.game_directory = command.game_directory;
  settings.node = command.node;
  settings.handshake = command.handshake;
  settings.debug_status = command.debug_status;

  read_configuration();
  read_node_file();
  read_node_port_file();

  settings.player_file_path = settings.lord_dir() + "PLAYER.DAT";
  read_player();
  if (upper(trim_right(settings.expected_name)) != upper(trim_right(player.name))) {
    fatal_stop(*this,
               with_detail("Lord PLAYER.DAT Corrupt!!!, Terminating...",
                           absolute(paths().resolve(trim_right(settings.player_file_path))) +
                               ": record " + decimal(settings.record_number - 1) + " holds " +
                               quoted(trim_right(player.name)) + ", " + node_file_source(6) +
                               " expects " + quoted(trim_right(settings.expected_name))),
               Save::kNo);
  }
  record_trusted_ = true;
}

void Door::read_configuration() {
  const std::string name = settings.game_directory + "\\ZOZORI.DAT";
  require_drive_mapping(name, "game directory from the command line");
  std::string more = "command line received: " + quoted(command_tail_);
  if (lost_its_backslashes(settings.game_directory)) {
    more += "; its backslashes are gone: quote the line where a shell reads it";
  }
  require_file(name, "Configfile NOT FOUND or INVALID CommandLine Parameter!!!, Terminating...",
               more);
  std::vector<std::string> lines;
  std::string host;
  with_retry(*this, [&] {
    DosFile f = open_once(*this, name, OpenMode::kInput);
    host = absolute(f.host_path());
    lines = read_lines(f, 6);
  });
  settings.lord_directory = anchored(directory_field(lines[0]), start_directory_);
  settings.log_directory = anchored(directory_field(lines[1]), start_directory_);
  settings.place_name = fixed(lines[2], 30);
  const std::string lord_origin = "LORD directory from " + host + " line 1";
  origins_.add(absolute(paths().resolve(settings.log_dir())),
               "log directory from " + host + " line 2");
  origins_.add(absolute(paths().resolve(settings.lord_dir())), lord_origin);
  require_drive_mapping(settings.lord_dir() + "PLAYER.DAT", lord_origin);
  require_file(settings.lord_dir() + "PLAYER.DAT", "Invalid configuration file!!!, Terminating...");
  settings.configuration_read = true;
}

void Door::require_drive_mapping(const std::string& dos_path, std::string_view origin) {
  // Without it the path only looks missing, and the usual message would
  // send the sysop looking for a file that is there.
  const std::string setting = paths().missing_drive_setting(dos_path);
  if (setting.empty()) return;
  fatal_stop(*this,
             "Drive " + upper(dos_path.substr(0, 2)) + " of " + dos_path + " has no " + setting +
                 " setting!!!, Terminating... (" + std::string(origin) + ")",
             Save::kNo);
}

void Door::require_file(const std::string& dos_path, std::string_view words,
                        std::string_view more) {
  if (file_exists(*this, dos_path)) return;
  const std::string host = absolute(paths().resolve(dos_path));
  std::string why = origins_.of(host);
  if (!more.empty()) why += why.empty() ? std::string(more) : "; " + std::string(more);
  fatal_stop(*this,
             with_detail(words, host + ": " + why_no_file(fs(), host) +
                                    (why.empty() ? "" : " (" + why + ")")),
             Save::kNo);
}

std::string Door::node_file_source(int line) {
  return absolute(paths().resolve(trim_right(settings.node_file_path))) + " line " + decimal(line);
}

std::string Door::absolute(std::string_view host_path) {
  if (host_path.starts_with('/')) return std::string(host_path);
  if (host_path.starts_with("./")) host_path.remove_prefix(2);
  const std::string cwd = fs().getcwd().value_or(".");
  return cwd + (cwd.ends_with('/') ? "" : "/") + std::string(host_path);
}

void Door::read_node_file() {
  settings.node_file_path = settings.lord_dir() + "INFO." + decimal(settings.node);
  const std::string path = trim_right(settings.node_file_path);
  require_file(path, path + " NOT FOUND!!!, Terminating...",
               "node " + decimal(settings.node) + " from the command line");
  with_retry(*this, [&] {
    DosFile f = open_once(*this, path, OpenMode::kInput);
    apply_node_file(settings, read_lines(f, 14));
  });
  node_file_read_ = true;
}

void Door::read_node_port_file() {
  const std::string path = settings.lord_dir() + "NODE" + decimal(settings.node) + ".DAT";
  require_file(path, path + " NOT FOUND!!!, Terminating...",
               "node " + decimal(settings.node) + " from the command line");
  with_retry(*this, [&] {
    DosFile f = open_once(*this, path, OpenMode::kInput);
    std::vector<std::string> lines;
    while (!f.at_end()) lines.push_back(f.read_line());
    settings.irq = irq_from_node_port(lines);
  });
}

void Door::read_player() {
  record_at_start_ = record_bytes(OpenMode::kExistingRandom);
  player = decode_player(record_at_start_);
}

// Read only: a file that can no longer be written still tells what it holds.
std::array<uint8_t, kPlayerRecordSize> Door::stored_record() {
  return record_bytes(OpenMode::kBinary);
}

std::array<uint8_t, kPlayerRecordSize> Door::record_bytes(OpenMode mode) {
  std::array<uint8_t, kPlayerRecordSize> bytes{};
  with_retry(*this, [&] {
    const std::string players = trim_right(settings.player_file_path);
    const std::string record =
        "record " + decimal(settings.record_number - 1) + " from " + node_file_source(1);
    // Record numbers start at 1; there is no record 0 to read.
    if (settings.record_number < 1) {
      throw RuntimeError::explained(63, paths().resolve(players), record + " is no record");
    }
    DosFile f = open_once(*this, players, mode);
    const int64_t records = f.size() / static_cast<int64_t>(kPlayerRecordSize);
    // A record past the end leaves the key empty; taking the length byte
    // of an empty key is an illegal function call.
    if (records < settings.record_number) {
      throw RuntimeError::explained(kIllegalFunctionCall, f.host_path(),
                                    record + " is past the end: the file holds " +
                                        decimal(static_cast<int32_t>(records)) + " records");
    }
    f.read_at((settings.record_number - 1) * static_cast<int64_t>(kPlayerRecordSize), bytes.data(),
              bytes.size());
    f.close();
  });
  return bytes;
}

void Door::write_player() {
  with_retry(*this, [&] {
    const auto bytes = encode_player(player);
    DosFile f = open_once(*this, trim_right(settings.player_file_path), OpenMode::kExistingRandom);
    f.write_at((settings.record_number - 1) * static_cast<int64_t>(kPlayerRecordSize), bytes.data(),
               bytes.size());
    f.sync();
    f.close();
  });
}

void Door::write_node_file() {
  const std::string path = trim_right(settings.node_file_path);
  const std::string temp = "INFO$$$$." + decimal(settings.node);
  with_retry(*this, [&] {
    std::vector<std::string> lines;
    {
      DosFile in = open_once(*this, path, OpenMode::kInput);
      lines = read_lines(in, 14);
    }
    const std::string contents = join_lines(node_file_lines_back(settings, lines));
    replace_file(fs(), paths().resolve(path), temp, contents);
  });
}

void Door::open_link() {
  link_ = platform_.make_link ? platform_.make_link() : make_local_link();
  if (settings.locked_baud > 0) settings.baud = settings.locked_baud;
  if (settings.fossil) {
    if (settings.baud > 38400) settings.baud = 0;  // the driver keeps its own speed
    settings.irq = 0;
    settings.handshake = 0;
  }
  LinkOpen how;
  how.port = settings.comm_port;
  how.baud = settings.baud;
  how.handshake = settings.handshake;
  how.fossil = settings.fossil;
  int irq = settings.irq;
  if (const Status opened = link_->open(how, irq); !opened) {
    fatal_stop(*this,
               with_detail(opened.message() + "!!!, Terminating...",
                           "(comm port " + decimal(settings.comm_port) + " from " +
                               node_file_source(9) + ")"),
               Save::kNo);
  }
  if (settings.fossil && irq != 0x1954) {
    link_->close();
    fatal_stop(*this,
               with_detail("Fossil Initialization error!!!, Terminating...",
                           "(FOSSIL from " + node_file_source(12) +
                               ": stdin and stdout are no open connection from the BBS)"),
               Save::kNo);
  }
  settings.irq = static_cast<int16_t>(irq);
  link_->set_carrier_watch(2);
  link_open_ = true;
}

void Door::read_caller_terminal() {
  Result<CallerTerminal> terminal = igm::read_caller_terminal(env());
  if (!terminal) fatal_stop(*this, terminal.status().message() + "!!!, Terminating...", Save::kNo);
  caller_terminal_ = *terminal;
  caller_keys_.set_charset(caller_terminal_.charset);
}

void Door::ansi_probe() {
  send("\x1b[6n");
  std::string reply;
  for (int pass = 1;; ++pass) {
    sleep_ms(1000);
    while (link_->byte_waiting()) {
      const uint8_t byte = link_->read_byte();
      reply += static_cast<char>(byte);
      // The answer is dropped, but through the key decoder: the rest of an
      // answer cut in two then ends that key instead of becoming keys.
      caller_keys_.feed(byte);
    }
    caller_keys_.drop_keys();
    check_carrier();
    if (pass == 3) {
      tone(3000, 9);
      settings.ansi = false;
      return;
    }
    if (reply.find('\x1b') != std::string::npos) {
      // A sysop who turned the probe off wants the terminal asked nothing
      // more, though a node file without ANSI still needs this answer.
      if (caller_terminal_.probe) ask_caller_terminal(*this);
      send("\x1b[1;24r");
      send("\x1b[?6h");
      caller_modes_set_ = true;
      return;
    }
  }
}

bool Door::run_save(const std::function<void()>& save, int& status) {
  phase_ = Phase::kSaving;
  bool done = false;
  try {
    try {
      save();
      done = true;
    } catch (const RuntimeError& e) {
      fatal_stop(*this, "Program error #" + decimal(e.number()) + ", Terminating...", Save::kNo);
    } catch (const std::exception&) {
      fatal_stop(*this, "Program error #51, Terminating...", Save::kNo);
    }
  } catch (const SaveStopped&) {
    status = kExitFatal;
  }
  phase_ = Phase::kEnding;
  return done;
}

bool Door::stopped_on(std::string_view host_path) const {
  return !stop_file_.empty() && stop_file_ == host_path;
}

void Door::exit(Save save, int status) {
  if (phase_ == Phase::kSaving) throw SaveStopped{};
  // What the caller was shown last goes out before anything is written:
  // a line that fails here is a lost carrier, as it was for every print.
  const bool first = phase_ < Phase::kEnding;
  if (first) flush_output();
  phase_ = Phase::kEnding;
  // A stop during start-up (a hang-up while a file is waited for) has no
  // record to write back yet, only the zeros it was made with. Each save
  // that fails is logged, and the others are still made; the file that
  // stopped the run is not tried again.
  if (save == Save::kYes && first && record_trusted_) {
    if (save_hook_) run_save(save_hook_, status);
    const bool written = !stopped_on(paths().resolve(settings.player_file_path)) &&
                         run_save([this] { write_player(); }, status);
    if (record_saved_hook_) run_save([&] { record_saved_hook_(written); }, status);
    if (!stopped_on(paths().resolve(settings.node_file_path))) {
      run_save([this] { write_node_file(); }, status);
    }
  }
  if (settings.configuration_read) {
    std::string lord = settings.lord_dir();
    if (lord.size() > 1 && (lord.back() == '\\' || lord.back() == '/')) lord.pop_back();
    (void)fs().chdir(paths().resolve(lord));
  }
  if (link_open_ && !settings.local_mode) {
    reset_caller_modes();
    link_->close();
    link_open_ = false;
  }
  present();  // the last screen of the visit, before it is cleared
  screen.set_window(1, 1, 80, 25);
  screen.set_attribute(7);
  screen.clear_window();
  present();
  console_->restore();
  tell_unlogged();
  throw DoorExitRequest{status};
}

// Whatever runs on the caller's terminal after the door (LORD, the BBS)
// expects the whole screen to scroll, the cursor to go where it says and
// its text in the terminal's own colours, not in the door's last one. The
// scrolling region and origin mode resets send the cursor home, so it is
// put back where the door left it.
void Door::reset_caller_modes() {
  if (caller_given_back_ || !link_open_ || settings.local_mode) return;
  caller_given_back_ = true;
  std::string back;
  if (settings.ansi) back += "\x1b[0m";
  if (caller_modes_set_) {
    back += "\x1b[r\x1b[?6l\x1b[" + decimal(screen.row()) + ";" + decimal(screen.column()) + "H";
  }
  if (!back.empty()) link_->send(back);
}

namespace {

// The log is worth waiting for, but not worth the player's record: when it
// cannot be written after the usual waits (or waiting cannot help), the
// stop goes on without it and still saves what it was asked to save. The
// message then goes to the system's log and to the sysop's terminal, so
// that no stop is silent.
bool write_error_log(Door& door, const std::string& host_path, std::string_view message) {
  const std::string line = error_log_line(door.clock().now(), message);
  for (int waits = 0;; ++waits) {
    try {
      append_whole(door.fs(), host_path, line);
      return true;
    } catch (const RuntimeError& e) {
      if (!is_file_error(e.number()) || waits >= kFileWaits || !may_pass(door, e)) {
        const std::string reason = e.reason();
        const std::string text = std::string(message) + " (not in " +
                                 kit(door).absolute(host_path) + ": File access error #" +
                                 decimal(e.number()) + (reason.empty() ? "" : ", " + reason) + ")";
        kit(door).system_log(text);
        kit(door).unlogged(text);
        return false;
      }
      door.sleep_ms(1000);
      show_file_wait(door, waits + 1, e.number());
    }
  }
}

}  // namespace

bool log_error(Door& door, std::string_view message) {
  const std::string log_dir = door.settings.log_dir();
  const bool marked = !log_dir.empty() && file_exists(door, log_dir + "ZOZORI1.DAT");
  const std::string log = marked ? log_dir + "ZOZORI.ERR" : "ZOZORI.ERR";
  return write_error_log(door, door.paths().resolve(log), message);
}

void Door::tell_unlogged() {
  for (const std::string& message : unlogged_) {
    const std::string line = message + " (also in the system log: journalctl -t vmoth)";
    // Before the node file said where the sysop watches, stderr's terminal
    // is the only guess; a headless console has nobody to tell.
    if (sysop_sees_nothing_) {
      if (platform_.early_notice) platform_.early_notice(line);
    } else {
      console_->tell(line);
    }
  }
  unlogged_.clear();
}

void fatal_stop(Door& door, std::string_view message, Save save) {
  if (door.reading_ahead_) throw ReadAheadStopped{};
  // Before the node file is read nobody knows whether stdin/stdout are the
  // sysop's terminal or the caller's line, so no console is taken over.
  door.choose_console(!door.node_file_read_);
  // The caller sees what was printed before the stop (its "Program ERROR"
  // or time-out text) at once. A line that fails now changes nothing: the
  // stop is under way, and every wait and the exit in it leave the carrier
  // alone.
  if (door.phase_ == Door::Phase::kRunning) door.phase_ = Door::Phase::kStopping;
  door.send_queued();
  const bool logged = log_error(door, message);
  door.screen.set_attribute(7);
  door.screen.clear_window();
  door.tone(3000, 18);
  door.screen.echo(message);
  door.screen.echo("\r\n");
  door.sleep_ms(1000);
  // What no log took reaches the terminal at the exit, with where it went.
  if (logged && door.sysop_sees_nothing_ && door.platform_.early_notice) {
    door.platform_.early_notice(message);
  }
  door.exit(save, kExitFatal);
}

}  // namespace igm
