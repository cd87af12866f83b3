/*
 * Two constant Dose values hold the texts that differ, so one routine, take_dose, serves both
 * variants. madman_table picks the variant, then loops: it draws the screen, waits for T or S and
 * passes T to take_dose, after which the screen is drawn again. take_dose changes the player
 * record and daily.drugs_today before the dot pause; the result texts come last and only report
 * what is already stored.
 */
#include "vmoth/backtables/madman.h"

#include <array>
#include <cstdint>

#include "igm/cp437.h"
#include "vmoth/helpers.h"

namespace vmoth {

using namespace igm::literals;

namespace {

// The texts of one variant.
struct Dose {
  std::string_view option;
  std::string_view refusal;
  std::string_view first_line;
  std::string_view warning;
  std::string_view choices;
  std::string_view prompt;
  std::string_view swallow;
  std::array<std::string_view, 3> bad;  // "" for none
  std::string_view good;
};

// Gives two bad lines where the array has three; the last stays an empty view, which take_dose
// skips when printing.
constexpr Dose kMedicine{
    "|10|                    (|13|T|10|) |2|Take some headache medicine",
    "|13|You don't really have a headache.",
    "|13|There are three painkiller brands infront of you.",
    "|13|The madman tells you that you have a 1 in 3 chance of it not working.",
    "|10|(|13|1|10|) Tylonel, |10|(|13|2|10|) Bayer, |10|(|13|3|10|) Excedren",
    "|10|Choose your brand [1-3]: ",
    "|10|You swallow the painkiller and.",
    {"|13|it doesn't work!!", "|10|Your headache gets worse and you screem in pain."},
    "|13|your headache slips away!",
};

constexpr Dose kPills{
    "|10|                    (|13|T|10|) |2|Take some drugs",
    "|13|You don't really want any more drugs.",
    "|13|There are three pills infront of you.",
    "|13|The madman tells you that you have a 1 in 3 chance of getting a bad pill.",
    "|10|(|13|1|10|) Blue pill, |10|(|13|2|10|) Green pill, |10|(|13|3|10|) Yellow |10|pill.",
    "|10|Choose your drug [1-3]: ",
    "|10|You swallow the pill and.",
    {"|13|start to feel dizy!",
     "|10|You must have taken the bad pill because before you know it, you",
     "|10|are slumped over your table."},
    "|13|start to feel stronger!",
};

const TableScreen& madman_screen() {
  static const TableScreen screen{
      "The Madman", 34, 32,
      std::string(
          "|5|█ |2|You walk over to a table with a strange man sitting, talking to a spoon.   |5|█"_cp),
      question_line("|5|█ |2|He looks up and asks, "_cp, "What are you looking at?", 27)};
  return screen;
}

void take_dose(Visit& visit, const Dose& dose) {
  igm::PlayerRecord& p = visit.door.player;
  if (visit.daily.drugs_today == 1) {
    refuse(visit, dose.refusal);
    return;
  }
  // Asking is the dose: whatever the answer, the day's one is gone.
  visit.daily.drugs_today = 1;
  print_lines(visit, {dose.first_line, dose.warning, dose.choices});
  const int32_t chosen = numbered_choice(visit, dose.prompt);
  // Drawn after the choice and compared with it, so each of the three answers is bad one time in
  // three. An invalid answer uses up a draw as well.
  const int32_t bad = visit.chance().draw(1, 3);
  if (chosen < 1 || chosen > 3) {
    invalid_choice(visit);
    return;
  }
  // The dose acts before the dots, so that a caller who leaves during them
  // keeps what it did.
  const int32_t lost = int32_t{p.hit_points} - 1;
  // The loss had to be worked out before this overwrite: 40 hit points drop to 1 and 39 are
  // reported.
  if (chosen == bad) {
    p.hit_points = 1;
  } else {
    // Only the maximum grows; the current hit points stay as they were.
    p.max_hit_points = add_clamped(p.max_hit_points, 10);
  }
  print(visit, dose.swallow, false);
  dot_pause(visit, 5, "10");
  if (chosen == bad) {
    for (std::string_view line : dose.bad) {
      if (!line.empty()) print(visit, line);
    }
    print(visit, "|2|(-" + number_to_text(lost) + " hit points)");
  } else {
    print_lines(visit, {dose.good, "|2|(+10 max hit points)"});
  }
  press_enter_pause(visit, "10");
}

}  // namespace

void madman_table(Visit& visit) {
  const Dose& dose = visit.clean_mode() ? kMedicine : kPills;
  while (true) {
    draw_table(visit, madman_screen(),
               {dose.option, "|10|                    (|13|S|10|) |2|Stand up and leave"});
    // Only T or S can come back, so what is not S is a dose. Row 11 suits two option lines; the
    // priest's four put his prompt on row 13, so another option here means another row.
    if (table_key(visit, 11, "TS") == 'S') return;
    take_dose(visit, dose);
  }
}

}  // namespace vmoth
