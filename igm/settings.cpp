/*
 * Turns text already read by the caller into typed settings: the command tail, directory lines,
 * the node file's lines and the node port file's. Each parser works on strings alone and opens no
 * file. The fairy flag and minutes that the node file gives to DoorSettings go back into a copy of
 * its first 14 lines.
 */
#include "igm/settings.h"

#include "igm/dosfs.h"
#include "igm/errors.h"
#include "igm/text.h"

namespace igm {

std::string DoorSettings::lord_dir() const { return trim_right(lord_directory); }
std::string DoorSettings::log_dir() const { return trim_right(log_directory); }

CommandLine parse_command_tail(const std::string& raw) {
  const std::string tail = upper(raw);
  CommandLine c;
  c.colour_cursor_port = contains(tail, "/M");
  const size_t cp = tail.find("/CP");
  // An early return leaves the later fields at their defaults: without "/CP" even a "/DB" goes
  // unnoticed.
  if (cp == std::string::npos) return c;
  c.has_cp = true;

  const size_t start = cp + 3;
  const size_t n = tail.find("/N", start);
  if (n == std::string::npos) return c;
  c.has_node = true;
  // The directory ends two characters before "/N" (a blank separates
  // them); "/N" right after "/CP" leaves no directory at all.
  if (n < start + 1) return c;
  // For "/CPC:\LORD /N2", start is 3 and n is 11, so 7 characters are taken: "C:\LORD".
  size_t length = n - start - 1;
  if (start + length > tail.size() - 1) length = tail.size() - 1 - start;
  c.game_directory = tail.substr(start, length);

  // At most two characters count: "/N123" yields "12".
  c.node = to_int16(numeric_value(tail.substr(n + 2, 2)));
  const size_t hs = tail.find("/HS");
  if (hs != std::string::npos) c.handshake = to_int16(numeric_value(tail.substr(hs + 3, 1)));
  c.debug_status = contains(tail, "/DB");
  return c;
}

std::string directory_field(const std::string& line) {
  // Kept whole: a Linux path is often longer than the 31 characters of
  // DOS, and a cut one can name another installation.
  const std::string stripped = trim_right(line);
  if (!stripped.empty() && stripped.back() == '\\') return stripped;
  return upper(trim(line)) + "\\";
}

void apply_node_file(DoorSettings& s, const std::vector<std::string>& lines) {
  // Checked before the first assignment, so a short file leaves the settings untouched; index 13
  // is the highest read below.
  if (lines.size() < 14) throw RuntimeError(kInputPastEnd);
  // One is added before narrowing: "0" in the file is record 1.
  s.record_number = to_int16(numeric_value(lines[0]) + 1);
  s.ansi = numeric_value(lines[1]) > 2;
  s.rip = contains(upper(lines[2]), "YES");
  s.fairy = contains(upper(lines[3]), "YES");
  s.minutes_left = to_int16(numeric_value(lines[4]));
  s.expected_name = fixed(lines[5], 30);
  s.comm_port = to_int16(numeric_value(lines[8]));
  s.baud = to_int32(numeric_value(lines[9]));
  s.locked_baud = to_int32(numeric_value(lines[10]));
  s.fossil = contains(upper(lines[11]), "FOSSIL");
  s.clean_mode = contains(upper(lines[13]), "ON");
}

std::vector<std::string> node_file_lines_back(const DoorSettings& s,
                                              const std::vector<std::string>& lines) {
  if (lines.size() < 14) throw RuntimeError(kInputPastEnd);
  std::vector<std::string> out(lines.begin(), lines.begin() + 14);
  out[3] = s.fairy ? "FAIRY YES" : "FAIRY NO";
  out[4] = decimal(s.minutes_left);
  return out;
}

int16_t irq_from_node_port(const std::vector<std::string>& lines) {
  int16_t irq = 0;
  for (const std::string& line : lines) {
    // A line shorter than four characters cannot match, so size() - 1 below never wraps.
    if (line.compare(0, 4, "PORT") == 0)
      irq = to_int16(numeric_value(line.substr(line.size() - 1)));
  }
  return irq;
}

}  // namespace igm
