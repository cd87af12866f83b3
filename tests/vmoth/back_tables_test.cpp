// The back tables: the choice of table, the screen all five share, and the
// key loop under it.
#include "vmoth/backtables/back_tables.h"

#include "igm/cp437.h"
#include "tests/vmoth/back_tables_fixture.h"

namespace back_tables_testing {
namespace {

using namespace igm::literals;

// The plain text of the choice as shown() gives it, compared letter for letter, spelling included.
// The leading line break comes from the first line's prefix, and the closing one from the key
// read, which ends the prompt's line.
const std::string kChoice =
    "\n"
    "So, what table are you headed to?\n"
    "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\n"
    "(1) The Priest\n"
    "(2) The Warrior\n"
    "(3) The Theif\n"
    "(4) The Wizard\n"
    "(5) The Mad Man\n"
    "(Enter nothing to abort.)\n"
    "Who do you want to visit?\n";

// Gives the suite its name and adds nothing: run(), shown(), sent(), sent_count() and draws come
// from the fixture. The tests go from keys that choose no table, through the colours of the
// choice, to the five table screens and the key loop they share.
class BackTables : public BackTablesFixture {};

// The keys run one after another in the same visit. "0" and "6" lie just outside the menu, and
// "S", which stands up from a table, chooses nothing here.
TEST_F(BackTables, AnyKeyButOneToFiveLeavesAtOnce) {
  for (std::string_view key : {"\r", "6", "0", "S", "x", " "}) {
    // A raw carriage return would garble the failure message, so Enter is spelled out.
    SCOPED_TRACE(key == "\r" ? "Enter" : std::string(key));
    // Both snapshots are taken again for each key, so a change is reported against the key that
    // caused it. Comparing the record's bytes catches a change in whichever field it happens.
    const std::string before = bytes_of(player());
    const vmoth::DailyRecord daily = visit().daily;
    ASSERT_EQ(run(key), -1);
    EXPECT_THAT(shown(), HasSubstr(kChoice));
    EXPECT_EQ(sent_count("So, whats on your mind?"), 0u);
    EXPECT_EQ(sent_count("\x1b[2J"), 0u) << "nothing cleared the screen";
    EXPECT_EQ(bytes_of(player()), before);
    EXPECT_EQ(visit().daily, daily);
    EXPECT_TRUE(draws.asked.empty());
  }
}

// The other test of the choice reads text only; this one also compares the colour of each cell. In
// a menu row the brackets have colour 1, the digit 13 and the name 2.
TEST_F(BackTables, TheChoiceIsColouredByItsCodes) {
  ASSERT_EQ(run("\r"), -1);
  const std::string seen = door().screen.text_with_attributes();
  // The line-break prefix leaves the first row empty; the key read ends
  // the prompt's line.
  EXPECT_EQ(seen, drawn(door(), {"", "|13|So, what table are you headed to?",
                                 "|5|-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-",
                                 "|1|(|13|1|1|) |2|The Priest", "|1|(|13|2|1|) |2|The Warrior",
                                 "|1|(|13|3|1|) |2|The Theif", "|1|(|13|4|1|) |2|The Wizard",
                                 "|1|(|13|5|1|) |2|The Mad Man", "|2|(Enter nothing to abort.)",
                                 "|10|Who do you want to visit? |14|", ""}));
}

struct ScreenCase {
  const char* name;
  std::string key;
  bool clean;
  std::vector<std::string> lines;
  // Counted from 1. A table has seven fixed rows, its options, a blank row and the prompt: four
  // options give 7 + 4 + 2 = 13, two give 11.
  int prompt_row;
};

// Builds the rows of one table screen, with pipe codes. The title and the blanks on both sides
// must fill the 76 columns inside the border: "The Priest" has 10 letters, and 33 + 10 + 33 = 76.
// The blanks are passed in because they follow no single rule: "The Wizard" is as long but takes
// 34 and 32.
std::vector<std::string> table(std::string_view title, int before, int after, std::string line1,
                               std::string line2, std::vector<std::string> options) {
  std::vector<std::string> lines = {
      "|5|" + repeated("▄"_cp, 78),
      std::string("|5|█|13|"_cp) + std::string(before, ' ') + std::string(title) +
          std::string(after, ' ') + std::string("|5|█"_cp),
      std::string("|5|█"_cp) + repeated("▀"_cp, 76) + std::string("█"_cp),
      std::move(line1),
      std::move(line2),
      "|5|" + repeated("▀"_cp, 78),
      "|2|",
  };
  for (std::string& option : options) lines.push_back(std::move(option));
  lines.push_back("");
  lines.push_back("|10|So, whats on your mind?|14| ");
  return lines;
}

const std::string kQ = "\"";
const std::string kBar = std::string("|5|█"_cp);
const std::string kStandUp = "|10|                    (|13|S|10|) |2|Stand up and leave";

// Used for both madman cases, which differ only in the dose option. The second line must also fill
// 76 columns: a blank, 22 characters up to the quote, 26 for the quoted question and 27 blanks.
std::vector<std::string> madman(std::string dose) {
  return table(
      "The Madman", 34, 32,
      std::string(
          "|5|█ |2|You walk over to a table with a strange man sitting, talking to a spoon.   |5|█"_cp),
      std::string("|5|█ |2|He looks up and asks, "_cp) + kQ + "What are you looking at?" + kQ +
          std::string(27, ' ') + kBar,
      {std::move(dose), kStandUp});
}

// The expected screens, with the key that chooses each. A new option must also raise that case's
// prompt row by one.
std::vector<ScreenCase> screen_cases() {
  return {
      {"priest", "1", false,
       table(
           "The Priest", 33, 33,
           std::string(
               "|5|█ |2|You walk to a table with a priest reading the bible.  You sit across from  |5|█"_cp),
           std::string("|5|█ |2|him and he looks up and asks, "_cp) + kQ +
               "What can I do for you?" + kQ + std::string(21, ' ') + kBar,
           {"|10|                    (|13|G|10|) |2|Get a divorce",
            "|10|                    (|13|C|10|) |2|Confess your sins",
            "|10|                    (|13|H|10|) |2|Heal wounds", kStandUp}),
       13},
      {"warrior", "2", false,
       table(
           "The Warrior", 33, 32,
           std::string(
               "|5|█ |2|You walk to a table with a strong warrior playing with his sword.          |5|█"_cp),
           std::string("|5|█ |2|He looks up and stares for a bit then asks, "_cp) + kQ +
               "What do you want?" + kQ + std::string(12, ' ') + kBar,
           {"|10|                    (|13|A|10|) |2|Ask to be trained", kStandUp}),
       11},
      {"thief", "3", false,
       table(
           "The Theif", 34, 33,
           std::string(
               "|5|█ |2|You walk to a table with a little man counting his money and laughing.     |5|█"_cp),
           std::string("|5|█ |2|He looks up, smiles, and then asks, "_cp) + kQ +
               "You look like a theif to me!" + kQ + std::string(9, ' ') + kBar,
           {"|10|                    (|13|A|10|) |2|Ask to be trained", kStandUp}),
       11},
      {"wizard", "4", false,
       table(
           "The Wizard", 34, 32,
           std::string(
               "|5|█ |2|You walk up to a table with a old man reading a just as old book.          |5|█"_cp),
           std::string("|5|█ |2|He doesn't bother to look up but asks, "_cp) + kQ +
               "I feel strong magic in you." + kQ + std::string(7, ' ') + kBar,
           {"|10|                    (|13|A|10|) |2|Ask to be trained", kStandUp}),
       11},
      {"madman", "5", false, madman("|10|                    (|13|T|10|) |2|Take some drugs"), 11},
      {"madman in clean mode", "5", true,
       madman("|10|                    (|13|T|10|) |2|Take some headache medicine"), 11},
  };
}

TEST_F(BackTables, EveryTableDrawsItsScreenAndReadsAtItsPrompt) {
  for (const ScreenCase& c : screen_cases()) {
    SCOPED_TRACE(c.name);
    // Set for each case, since the door is kept from one to the next and only the last case wants
    // clean mode.
    door().settings.clean_mode = c.clean;
    // The first key chooses the table and S stands up again, so just one key is read at the
    // table's prompt.
    ASSERT_EQ(run(c.key + "S"), -1);
    // The prompt has 23 characters and a blank follows it, so the key is read in column 25.
    const std::string cursor = "\x1b[" + std::to_string(c.prompt_row) + ";25H";
    // Four tables read on row 11 and each case still expects one move there, so the count must
    // cover the latest run alone.
    EXPECT_EQ(sent_count(cursor), 1u);
    EXPECT_EQ(sent_count("\x1b[2J"), 1u);
    EXPECT_LT(sent().find("So, whats on your mind?"), sent().find(cursor));
    const std::string seen = door().screen.text_with_attributes();
    // Read after the player has left, so this also holds that standing up leaves the table's
    // screen as it was.
    EXPECT_EQ(seen, drawn(door(), c.lines));
    // Every frame line is 78 columns wide.
    for (int row : {1, 2, 3, 4, 5, 6}) {
      EXPECT_EQ(door().screen.row_text(row).size(), 78u) << "row " << row;
    }
  }
}

// The first digit sits down at a table, the next five keys mean nothing there, and a lower-case s
// leaves as S does. The prompt's text must be sent once while its cursor move is sent for each
// read, which tells a repeated read from a redraw.
TEST_F(BackTables, UnknownKeysAreReadAgainWithoutARedraw) {
  struct Row {
    const char* name;
    std::string keys;
    std::string cursor;
  };
  for (const Row& row :
       {Row{"priest", "1x\r9q s", "\x1b[13;25H"}, Row{"warrior", "2x\r9q s", "\x1b[11;25H"},
        Row{"thief", "3x\r9q s", "\x1b[11;25H"}, Row{"wizard", "4x\r9q s", "\x1b[11;25H"},
        Row{"madman", "5x\r9q s", "\x1b[11;25H"}}) {
    SCOPED_TRACE(row.name);
    const std::string before = bytes_of(player());
    ASSERT_EQ(run(row.keys), -1);
    EXPECT_EQ(sent_count("So, whats on your mind?"), 1u);
    EXPECT_EQ(sent_count(row.cursor), 6u);  // x, Enter, 9, q, blank, s
    EXPECT_EQ(bytes_of(player()), before);
    EXPECT_TRUE(draws.asked.empty());
  }
}

}  // namespace
}  // namespace back_tables_testing
