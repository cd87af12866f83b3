// The command tail, the directory lines of ZOZORI.DAT, LORD's node file and
// node port file, as tables of text in and settings out.
#include "igm/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "igm/errors.h"

namespace igm {
namespace {

// A switch that is absent leaves its default: 0 for the handshake, false for the two flags.
// Switches match in either case, and the directory comes back in upper case. A number ends at the
// first character that is not a digit, so "/N12" gives 12 and "/N1X" gives 1. "/M" counts before
// "/CP" as well as after the node.
TEST(CommandTail, SwitchesAndDirectory) {
  struct Case {
    const char* tail;
    const char* directory;
    int node, handshake;
    bool debug, colour_port;
  };
  const Case cases[] = {
      {"/CPC:\\DOORS\\BAR /N1", "C:\\DOORS\\BAR", 1, 0, false, false},
      // As the program's entry builds it: a blank before every argument.
      {" /CPC:\\VMOTH /N2", "C:\\VMOTH", 2, 0, false, false},
      {"/cpc:\\vmoth /n3 /hs2 /db", "C:\\VMOTH", 3, 2, true, false},
      {"/CPC:\\VMOTH /N12", "C:\\VMOTH", 12, 0, false, false},
      {"/CPC:\\VMOTH /N1X", "C:\\VMOTH", 1, 0, false, false},
      {"/CPC:\\VMOTH /N7 /M", "C:\\VMOTH", 7, 0, false, true},
      {"/M /CPD:\\G /N4 /HS1", "D:\\G", 4, 1, false, true},
      // The directory ends two characters before "/N": a missing blank
      // costs the directory its last character.
      {"/CPC:\\VMOTH/N1", "C:\\VMOT", 1, 0, false, false},
      {"/CP/srv/bbs/vmoth /N5", "/SRV/BBS/VMOTH", 5, 0, false, false},
  };
  for (const Case& c : cases) {
    // The rows share these expectations, so the trace puts the tail into a failure's message.
    SCOPED_TRACE(c.tail);
    const CommandLine cl = parse_command_tail(c.tail);
    EXPECT_TRUE(cl.has_cp);
    EXPECT_TRUE(cl.has_node);
    EXPECT_EQ(cl.game_directory, c.directory);
    EXPECT_EQ(cl.node, c.node);
    EXPECT_EQ(cl.handshake, c.handshake);
    EXPECT_EQ(cl.debug_status, c.debug);
    EXPECT_EQ(cl.colour_cursor_port, c.colour_port);
  }
}

// A bare path is not taken for the directory: the third tail holds one, but without "/CP" in front
// has_cp stays false and the directory empty.
TEST(CommandTail, WithoutCpThereIsNoDirectory) {
  for (const char* tail : {"", "/N1", "C:\\VMOTH /N1 /M"}) {
    const CommandLine cl = parse_command_tail(tail);
    EXPECT_FALSE(cl.has_cp) << tail;
    EXPECT_TRUE(cl.game_directory.empty());
  }
  // "/M" does not depend on "/CP" and is still read.
  EXPECT_TRUE(parse_command_tail("/N1 /M").colour_cursor_port);
}

// The node is looked for after "/CP", so "/N1 /CPC:\VMOTH" counts as having none although the
// switch is there.
TEST(CommandTail, NoNodeSwitchAfterTheDirectoryIsSaidSo) {
  for (const char* tail : {"/CPC:\\VMOTH", "/N1 /CPC:\\VMOTH", "/CPC:\\VMOTH /DB"}) {
    SCOPED_TRACE(tail);
    const CommandLine cl = parse_command_tail(tail);
    EXPECT_TRUE(cl.has_cp);
    EXPECT_FALSE(cl.has_node);
  }
  // "/N" right after "/CP": a node, but no directory.
  const CommandLine cl = parse_command_tail("/CP/N1");
  EXPECT_TRUE(cl.has_node);
  EXPECT_TRUE(cl.game_directory.empty());
}

// A line not ending in a backslash is trimmed, put in upper case and given one; a line that has
// one keeps its case. A "/" at the end does not count as one, so the last row ends in "/\". An
// empty line becomes a lone backslash.
TEST(ConfigurationLine, DirectoryFieldEndsInABackslash) {
  struct Case {
    std::string line;
    std::string field;  // trailing blanks aside
  };
  const Case cases[] = {
      {"c:\\lord", "C:\\LORD\\"},
      {"c:\\lord\\", "c:\\lord\\"},  // already ending in "\": as written
      {"  c:\\lord  ", "C:\\LORD\\"},
      {"c:\\lord\\   ", "c:\\lord\\"},
      {"", "\\"},
      {"/srv/lord", "/SRV/LORD\\"},
      // Longer than 31 characters: kept whole, or the door would use
      // another installation's files without a word.
      {"c:\\a123456789\\b123456789\\c1234567", "C:\\A123456789\\B123456789\\C1234567\\"},
      {"C:\\BBS\\NODES_ON_THE_BIG_DISKSX\\LORD\\", "C:\\BBS\\NODES_ON_THE_BIG_DISKSX\\LORD\\"},
      {"/srv/" + std::string(200, 'd') + "/lord/", "/SRV/" + std::string(200, 'D') + "/LORD/\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string field = directory_field(c.line);
    // The field may carry blanks after the directory, so its front is compared first, and then
    // nothing but blanks may follow.
    EXPECT_EQ(field.substr(0, c.field.size()), c.field);
    EXPECT_EQ(field.find_first_not_of(' ', c.field.size()), std::string::npos);
  }
}

// The tests change these lines by index, so their order is the file's layout: 0 the record, 3 the
// fairy, 4 the minutes, 5 the name, 8 to 10 the port and the two speeds, 13 the clean mode.
std::vector<std::string> sample_node_lines() {
  return {"0",         "3", "NO",    "FAIRY NO", "60",   "Grimwald", "John Smith",
          "Millbrook", "0", "38400", "0",        "UART", "LOCAL",    "CLEAN MODE OFF"};
}

// Both passes fill the same DoorSettings, so the second also shows that values left by the first
// are replaced, not kept.
TEST(NodeFile, FieldsFromTheirLines) {
  DoorSettings s;
  apply_node_file(s, sample_node_lines());
  // The file counts from 0 and the record from 1: "0" gives 1, and "4" below gives 5.
  EXPECT_EQ(s.record_number, 1);
  EXPECT_TRUE(s.ansi);
  EXPECT_FALSE(s.rip);
  EXPECT_FALSE(s.fairy);
  EXPECT_EQ(s.minutes_left, 60);
  // The name is always thirty characters: these 8 and 22 blanks, or, for the long name below, its
  // first thirty.
  EXPECT_EQ(s.expected_name, std::string("Grimwald") + std::string(22, ' '));
  EXPECT_EQ(s.comm_port, 0);
  EXPECT_EQ(s.baud, 38400);
  EXPECT_EQ(s.locked_baud, 0);
  EXPECT_FALSE(s.fossil);
  EXPECT_FALSE(s.clean_mode);

  auto lines = sample_node_lines();
  lines[0] = "4";
  lines[1] = "2";
  lines[2] = "rip yes";
  lines[3] = "fairy yes";
  // Blanks around a number do not matter: this is read as 15.
  lines[4] = " 15 ";
  lines[5] = "A name that is far longer than thirty characters";
  lines[8] = "2";
  lines[9] = "115200";
  lines[10] = "57600";
  lines[11] = "fossil";
  lines[13] = "clean mode on";
  apply_node_file(s, lines);
  EXPECT_EQ(s.record_number, 5);
  EXPECT_FALSE(s.ansi);  // 2 is not above 2
  EXPECT_TRUE(s.rip);
  EXPECT_TRUE(s.fairy);
  EXPECT_EQ(s.minutes_left, 15);
  EXPECT_EQ(s.expected_name, "A name that is far longer than");
  EXPECT_EQ(s.comm_port, 2);
  EXPECT_EQ(s.baud, 115200);
  EXPECT_EQ(s.locked_baud, 57600);
  EXPECT_TRUE(s.fossil);
  EXPECT_TRUE(s.clean_mode);
}

TEST(NodeFile, FewerThanFourteenLinesIsInputPastEnd) {
  auto lines = sample_node_lines();
  lines.pop_back();
  DoorSettings s;
  // The error's number is checked as well as its type, so the exception is caught by hand; getting
  // past the call is itself the failure.
  try {
    apply_node_file(s, lines);
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), kInputPastEnd);
  }
}

TEST(NodeFile, WrittenBackAsFourteenLinesWithFairyAndMinutes) {
  auto lines = sample_node_lines();
  lines.push_back("a fifteenth line");
  // Only the fairy and the minutes are set here, so the other twelve lines must come from the old
  // file and not from the settings. The fifteenth is dropped.
  DoorSettings s;
  s.fairy = true;
  s.minutes_left = 9;
  auto back = node_file_lines_back(s, lines);
  ASSERT_EQ(back.size(), 14u);
  EXPECT_EQ(back[3], "FAIRY YES");
  EXPECT_EQ(back[4], "9");
  for (size_t i : {0, 1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13}) EXPECT_EQ(back[i], lines[i]);

  s.fairy = false;
  // Minutes below zero are written with their sign, not raised to 0.
  s.minutes_left = -3;
  back = node_file_lines_back(s, lines);
  EXPECT_EQ(back[3], "FAIRY NO");
  EXPECT_EQ(back[4], "-3");
}

// A line counts if it starts with "PORT" in capitals, so "PORTX 7" does and "port 2F8 5" does not.
// The last such line wins: of "PORT 2F8 4" and "PORT 2F8 3" the answer is 3. With no such line, or
// no number on it, the IRQ is 0.
TEST(NodePortFile, LastUpperCasePortLineGivesTheIrq) {
  struct Case {
    std::vector<std::string> lines;
    int irq;
  };
  const Case cases[] = {
      {{"; node 1", "COM 1", "PORT 3F8 4", "LOCKED 38400"}, 4},
      {{"PORT 2F8 4", "PORT 2F8 3", "port 2F8 5"}, 3},
      {{"port 3F8 4"}, 0},
      {{}, 0},
      {{"PORT"}, 0},
      {{"POR", "PORTX 7"}, 7},
      {{"PORT 3F8 4", ""}, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(irq_from_node_port(c.lines), c.irq);
}

}  // namespace
}  // namespace igm
