// The warrior, the thief and the wizard: the day's one lesson between
// them, the display file, the guess and the skill.
#include "vmoth/backtables/trainers.h"

#include <algorithm>
#include <functional>

#include "tests/vmoth/back_tables_fixture.h"

namespace back_tables_testing {
namespace {

// One row drives the same test through each trainer: `key` picks the trainer at the back tables,
// `file` is the display file's base name under VMOTH, and the strings are the exact texts expected
// on the screen.
struct TrainerCase {
  const char* name;
  char key;
  const char* file;
  std::string hint, instruction, reward;
  // Gives a reference, so one accessor both reads the skill and sets it, in the player's record or
  // in a copy. The lambdas below spell out `int16_t&` because a deduced return type would drop the
  // reference.
  std::function<int16_t&(igm::PlayerRecord&)> skill;
};

const TrainerCase kTrainers[] = {
    {"warrior", '2', "DRAG", "There are 3 dragons below.  2 are illusions.",
     "Choose the real one and I'll train you.", "(+1 death knight skill)",
     [](igm::PlayerRecord& p) -> int16_t& { return p.death_knight_skill; }},
    {"thief", '3', "THEIF", "There are 3 piles of gold below.  2 are fools gold.",
     "Choose the real one and I'll train you.", "(+1 theif skill)",
     [](igm::PlayerRecord& p) -> int16_t& { return p.thief_skill(); }},
    {"wizard", '4', "BOOK", "There are 3 books below.  2 are black magic books.",
     "Choose the good book and I'll train you.", "(+1 wizard skill)",
     [](igm::PlayerRecord& p) -> int16_t& { return p.wizard_skill; }},
};

class Trainers : public BackTablesFixture {
 protected:
  // A lesson at the trainer's table with this guess, then up and away.
  void lesson(const TrainerCase& t, std::string_view guess, int32_t real) {
    // Loops call this many times within one visit; without the reset every lesson after the first
    // would be refused.
    visit().daily.trained_today = 0;
    // Scripting also starts `draws.asked` afresh, so a test can check the draws of this lesson
    // alone.
    draws.script({real});
    // For the warrior and guess 1 the keys are "2A1\rS": the Enter answers the pause after the
    // result, and S leaves.
    ASSERT_EQ(run(std::string(1, t.key) + "A" + std::string(guess) + "\rS"), -1);
  }
};

TEST_F(Trainers, ARightGuessTrainsTheTrainersSkill) {
  for (const TrainerCase& t : kTrainers) {
    for (int32_t real : {1, 2, 3}) {
      SCOPED_TRACE(std::string(t.name) + ", the real one " + std::to_string(real));
      h.install.write(std::string("VMOTH/") + t.file + ".CLR", "one\r\ntwo\r\n");
      // All three start equal at 7, so a trainer who raised another's skill would show in the
      // comparison below.
      player().death_knight_skill = player().wizard_skill = player().thief_skill() = 7;
      // Copied after the sevens are set; only this trainer's skill then becomes 8, and comparing
      // whole records as bytes proves that nothing else in the record moved.
      igm::PlayerRecord expected = player();
      t.skill(expected) = 8;
      lesson(t, std::to_string(real), real);
      EXPECT_THAT(sent_text(), HasSubstr("\nSo you want to be trained eh?\n" + t.hint + "\n" +
                                         t.instruction + "\none\ntwo\n" +
                                         "Please make your choice [1-3]: \n"
                                         "You guess correctly.  Now i'll train you!\n" +
                                         t.reward + "\n" + std::string(kPause)));
      EXPECT_EQ(bytes_of(player()), bytes_of(expected));
      EXPECT_EQ(visit().daily.trained_today, 1);
      EXPECT_THAT(draws.asked, ElementsAre(Range{1, 3}));
      // Once on sitting down and once after the lesson, so 2 in all.
      EXPECT_EQ(sent_count("So, whats on your mind?"), 2u) << "the trainer's table again";
    }
  }
}

TEST_F(Trainers, AWrongGuessOrAnInvalidKeyUsesUpTheLesson) {
  const std::string wrong = "Please make your choice [1-3]: \nSorry, but you guessed wrong.\n";
  const std::string invalid =
      "Please make your choice [1-3]: \nWhat was that??  Enter a valid number next time!\n";
  struct Row {
    const char* name;
    std::string guess;
    int32_t real;
    std::string seen;
  };
  // In the "Enter" row the guess is itself a carriage return, so two are sent: the first answers
  // the question, the second the pause.
  const Row rows[] = {
      {"1 against 2", "1", 2, wrong}, {"3 against 1", "3", 1, wrong}, {"Enter", "\r", 1, invalid},
      {"4", "4", 1, invalid},         {"0", "0", 1, invalid},         {"a letter", "x", 1, invalid},
      {"a blank", " ", 1, invalid},
  };
  for (const TrainerCase& t : kTrainers) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(t.name) + ", " + row.name);
      // Taken anew for each row; the used-up lesson is noted in the visit's day, not in the
      // player's record, which must stay the same byte for byte.
      const std::string before = bytes_of(player());
      lesson(t, row.guess, row.real);
      EXPECT_THAT(sent_text(), HasSubstr(row.seen + std::string(kPause)));
      EXPECT_EQ(bytes_of(player()), before);
      EXPECT_EQ(visit().daily.trained_today, 1);
      EXPECT_EQ(sent_count("So, whats on your mind?"), 2u) << "the trainer's table again";
    }
  }
}

TEST_F(Trainers, OneLessonADayBetweenAllThree) {
  const int16_t thief = player().thief_skill();
  // The only draw scripted for the whole test, as only the first lesson may ask for one.
  draws.script({2});
  // Guess 2 meets the real 2 and trains; the second A is refused, its Enter answers that pause,
  // and S leaves.
  ASSERT_EQ(run("3A2\rA\rS"), -1);  // the thief trains, then will not again
  EXPECT_EQ(player().thief_skill(), thief + 1);
  EXPECT_EQ(sent_count("You already have been trained once today!"), 1u);
  // Uses run() and not lesson(), which would set the day's lesson back to 0 and hide the refusal.
  for (const TrainerCase& t : kTrainers) {
    SCOPED_TRACE(t.name);
    const std::string before = bytes_of(player());
    ASSERT_EQ(run(std::string(1, t.key) + "A\rS"), -1);
    EXPECT_THAT(sent_text(),
                HasSubstr("\nYou already have been trained once today!\n" + std::string(kPause)));
    EXPECT_THAT(sent_text(), Not(HasSubstr("So you want to be trained eh?")));
    EXPECT_EQ(bytes_of(player()), before);
    // The 1 is the first run's draw, still in the list because nothing has been scripted since.
    EXPECT_EQ(draws.asked.size(), 1u) << "no draw for a refusal";
  }
}

TEST_F(Trainers, TheDisplayFileIsShownUnderTheTableWithoutClearing) {
  h.install.write("VMOTH/DRAG.CLR", "the dragons\r\n");
  draws.script({1});
  ASSERT_EQ(run("2A1\rS"), -1);
  const std::string frame = last_frame_with("Please make your choice [1-3]:");
  EXPECT_THAT(frame, HasSubstr("The Warrior"));
  EXPECT_THAT(frame, HasSubstr("Choose the real one and I'll train you.\nthe dragons\n"
                               "Please make your choice [1-3]:"));
  // The table is drawn on arrival and again after the lesson; a third clear would mean that
  // showing the file had wiped the table.
  EXPECT_EQ(sent_count("\x1b[2J"), 2u) << "only the table's two draws clear";
}

TEST_F(Trainers, AMissingDisplayFileShowsNothing) {
  for (const TrainerCase& t : kTrainers) {
    SCOPED_TRACE(t.name);
    // Every form goes, so that none is left to be shown in another's place.
    for (const char* form : {".BBS", ".CLR", ".RIP"})
      h.install.remove(std::string("VMOTH/") + t.file + form);
    lesson(t, "1", 1);
    EXPECT_THAT(sent_text(), HasSubstr(t.instruction +
                                       "\nPlease make your choice [1-3]: \nYou guess correctly."));
    // A missing picture is not an error: the lesson goes on and nothing is logged.
    EXPECT_FALSE(h.install.exists("VMOTH/ZOZORI.ERR"));
  }
}

TEST_F(Trainers, TheShippedDisplayFilesShowThreeNumberedPictures) {
  for (const TrainerCase& t : kTrainers) {
    for (bool ansi : {true, false}) {
      SCOPED_TRACE(std::string(t.name) + (ansi ? ", the colour form" : ", the plain form"));
      door().settings.ansi = ansi;
      lesson(t, "1", 1);
      const std::string frame = last_frame_with("Please make your choice [1-3]:");
      // The pictures are what lies between the end of the instruction's line and the question.
      const size_t from = frame.find(t.instruction + "\n") + t.instruction.size() + 1;
      const size_t to = frame.find("Please make your choice");
      ASSERT_LT(from, to);
      const std::string pictures = frame.substr(from, to - from);
      // The three numbers must stand on one line, in order and with at least one space between
      // them, to match the keys 1 to 3.
      EXPECT_THAT(pictures, testing::ContainsRegex("\\(1\\) +\\(2\\) +\\(3\\)\n"));
      // Block glyphs in the colour form; the plain form stays ASCII.
      EXPECT_EQ(pictures.find("\xE2\x96") != std::string::npos, ansi) << pictures;
      EXPECT_LE(std::count(pictures.begin(), pictures.end(), '\n'), 9)
          << "the whole table stays on the screen";
    }
  }
}

TEST_F(Trainers, ASkillStopsAt255SoTheRecordCanBeWritten) {
  for (const TrainerCase& t : kTrainers) {
    SCOPED_TRACE(t.name);
    // A right guess here would make 256; the skill must stay at 255, and the record must still
    // encode.
    t.skill(player()) = 255;
    lesson(t, "2", 2);
    EXPECT_THAT(sent_text(), HasSubstr("You guess correctly."));
    EXPECT_EQ(t.skill(player()), 255);
    EXPECT_NO_THROW(igm::encode_player(player()));
  }
}

TEST_F(Trainers, AlwaysAnsweringOneIsRightAboutOnceInThree) {
  // The door's own random source, a day at a time.
  draws_from_the_door();
  // Guessing 1 against an even draw of 1 to 3 should win about 200 of the 600 days.
  int right = 0;
  constexpr int kDays = 600;
  for (int day = 0; day < kDays; ++day) {
    visit().daily.trained_today = 0;
    h.clock.advance_ms(55 * (1 + day % 5));  // a few ticks; the hour's budget must last
    const int16_t before = player().death_knight_skill;
    press("2A1\rS");
    ASSERT_EQ(h.run(door(), [&] { vmoth::back_tables(visit()); }), -1);
    // Adds 1 for a right guess and 0 for a wrong one, read off the skill itself.
    right += player().death_knight_skill - before;
    // At 255 a right guess adds nothing and would count as wrong, so the skill starts over from 0.
    // This comes after the day's gain is counted, and the next day takes its own `before`.
    if (player().death_knight_skill == 255) player().death_knight_skill = 0;
  }
  // The bounds are 150 and 250, both excluded: more than four standard deviations (about 11.5
  // each) either side of 200, so a fair source should hardly ever fail.
  EXPECT_GT(right, kDays / 4) << right;
  EXPECT_LT(right, kDays * 5 / 12) << right;
}

}  // namespace
}  // namespace back_tables_testing
