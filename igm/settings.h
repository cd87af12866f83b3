// The door settings of one run: the command line, ZOZORI.DAT, LORD's node
// file INFO.<node> and node port file NODE<node>.DAT.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace igm {

struct DoorSettings {
  std::string game_name;     // fixed 30
  std::string game_version;  // fixed 10

  // Command line.
  std::string game_directory;
  int16_t node = 0;
  int16_t handshake = 0;
  bool debug_status = false;
  bool colour_cursor_port = false;

  // ZOZORI.DAT.
  std::string lord_directory;  // ends in "\"; whole, however long
  std::string log_directory;   // ends in "\"; whole, however long
  std::string place_name;      // fixed 30
  bool configuration_read = false;

  // Node file.
  std::string node_file_path;    // whole, however long
  std::string player_file_path;  // whole, however long
  int16_t record_number = 0;     // 1-based
  bool ansi = false;
  bool rip = false;
  bool fairy = false;
  int16_t minutes_left = 0;
  std::string expected_name;  // fixed 30
  int16_t comm_port = 0;
  int32_t baud = 0;
  int32_t locked_baud = 0;
  bool fossil = false;
  bool clean_mode = false;

  // Node port file.
  int16_t irq = 0;

  bool local_mode = false;
  std::string display_name;  // player name, trailing blanks cut, backticks translated
  std::string status_name;   // fixed 50

  // Paths without the padding of their fixed fields.
  std::string lord_dir() const;
  std::string log_dir() const;
};

// What the command tail (taken in upper case) says. `has_cp` false means
// the tail holds no "/CP"; `has_node` false that no "/N" follows it. The
// directory is empty when "/N" comes right after "/CP".
struct CommandLine {
  bool has_cp = false;
  bool has_node = false;
  std::string game_directory;
  int16_t node = 0;
  int16_t handshake = 0;
  bool debug_status = false;
  bool colour_cursor_port = false;
};
CommandLine parse_command_tail(const std::string& tail);

// A directory line of ZOZORI.DAT as its field: a line whose last non-blank
// character is not "\" is trimmed, upper-cased and given one; otherwise
// it stays as written, trailing blanks aside. Never cut.
std::string directory_field(const std::string& line);

// Fills the node-file fields from its 14 lines.
void apply_node_file(DoorSettings& s, const std::vector<std::string>& lines);

// The 14 lines written back: line 4 from the fairy flag, line 5 the minutes.
std::vector<std::string> node_file_lines_back(const DoorSettings& s,
                                              const std::vector<std::string>& lines);

// IRQ from the node port file's lines: the last line that begins with
// "PORT" gives the value of its last character; 0 without one.
int16_t irq_from_node_port(const std::vector<std::string>& lines);

}  // namespace igm
