/*
 * One flow serves three trainers, with their differences kept in Lesson values. trainer_table
 * looks up the Lesson, draws its screen and calls lesson() each time the player asks, until S.
 * daily.trained_today is shared, so a lesson from the warrior also closes the thief and the wizard
 * for that day. A right guess writes straight into the player record through the Lesson's skill
 * function.
 */
#include "vmoth/backtables/trainers.h"

#include <cstdint>

#include "igm/cp437.h"
#include "igm/news.h"
#include "vmoth/helpers.h"

namespace vmoth {

using namespace igm::literals;

namespace {

// A skill is one byte of the player record.
constexpr int16_t kMostSkill = 255;

// Everything that sets one trainer apart; a new trainer needs a Lesson, a Trainer value and a case
// in lesson_of().
struct Lesson {
  TableScreen screen;
  std::string_view hint;
  std::string_view instruction;
  std::string_view display_file;
  std::string_view reward;
  // A function rather than a pointer to a member, because the thief's skill is reached by calling
  // thief_skill(). It returns a reference so that the caller can change the record in place.
  int16_t& (*skill)(igm::PlayerRecord&);
};

// The lessons are static, so the reference returned stays valid after the call, for as long as
// trainer_table loops with it.
const Lesson& lesson_of(Trainer trainer) {
  static const Lesson kWarrior{
      {"The Warrior", 33, 32,
       std::string(
           "|5|█ |2|You walk to a table with a strong warrior playing with his sword.          |5|█"_cp),
       question_line("|5|█ |2|He looks up and stares for a bit then asks, "_cp, "What do you want?",
                     12)},
      "|2|There are 3 dragons below.  2 are illusions.",
      "|2|Choose the real one and I'll train you.",
      "DRAG",
      "|2|(+1 death knight skill)",
      [](igm::PlayerRecord& p) -> int16_t& { return p.death_knight_skill; }};
  static const Lesson kThief{
      {"The Theif", 34, 33,
       std::string(
           "|5|█ |2|You walk to a table with a little man counting his money and laughing.     |5|█"_cp),
       question_line("|5|█ |2|He looks up, smiles, and then asks, "_cp,
                     "You look like a theif to me!", 9)},
      "|2|There are 3 piles of gold below.  2 are fools gold.",
      "|2|Choose the real one and I'll train you.",
      "THEIF",
      "|2|(+1 theif skill)",
      [](igm::PlayerRecord& p) -> int16_t& { return p.thief_skill(); }};
  static const Lesson kWizard{
      {"The Wizard", 34, 32,
       std::string(
           "|5|█ |2|You walk up to a table with a old man reading a just as old book.          |5|█"_cp),
       question_line("|5|█ |2|He doesn't bother to look up but asks, "_cp,
                     "I feel strong magic in you.", 7)},
      "|2|There are 3 books below.  2 are black magic books.",
      "|2|Choose the good book and I'll train you.",
      "BOOK",
      "|2|(+1 wizard skill)",
      [](igm::PlayerRecord& p) -> int16_t& { return p.wizard_skill; }};
  switch (trainer) {
    case Trainer::kWarrior:
      return kWarrior;
    case Trainer::kThief:
      return kThief;
    case Trainer::kWizard:
      // Leaves the switch for the return below, so that the function ends in a return whatever the
      // value.
      break;
  }
  return kWizard;
}

void lesson(Visit& visit, const Lesson& lesson) {
  if (visit.daily.trained_today == 1) {
    refuse(visit, "|13|You already have been trained once today!");
    return;
  }
  // Asking is the lesson: whatever the answer, the day's one is gone.
  visit.daily.trained_today = 1;
  print_lines(visit, {"|13|So you want to be trained eh?", lesson.hint, lesson.instruction});
  igm::show_display_file(visit.door, lesson.display_file);
  // Enter comes back as 0 and a letter as -1; both fail the range test below, after the day's
  // lesson has been spent.
  const int32_t guess = numbered_choice(visit, "|10|Please make your choice [1-3]: ");
  // The real one is drawn only after the guess and has no tie to the picture shown: each answer
  // wins one time in three.
  const int32_t real = visit.chance().draw(1, 3);
  if (guess < 1 || guess > 3) {
    invalid_choice(visit);
    return;
  }
  if (guess == real) {
    print(visit, "|10|You guess correctly.  Now i'll train you!");
    print(visit, lesson.reward);
    // A reference into the player record, so the increment below needs no store of its own.
    int16_t& skill = lesson.skill(visit.door.player);
    // Past 255 the record could not be written back at all.
    if (skill < kMostSkill) skill = static_cast<int16_t>(skill + 1);
  } else {
    print(visit, "|10|Sorry, but you guessed wrong.");
  }
  press_enter_pause(visit, "10");
}

}  // namespace

void trainer_table(Visit& visit, Trainer trainer) {
  const Lesson& taught = lesson_of(trainer);
  while (true) {
    draw_table(visit, taught.screen,
               {"|10|                    (|13|A|10|) |2|Ask to be trained",
                "|10|                    (|13|S|10|) |2|Stand up and leave"});
    // Only A or S can come back, so going on means A. Row 11 belongs to the two option lines
    // above.
    if (table_key(visit, 11, "AS") == 'S') return;
    lesson(visit, taught);
  }
}

}  // namespace vmoth
