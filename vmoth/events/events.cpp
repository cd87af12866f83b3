/*
 * Decides whether a choice in the bar is interrupted by a chance event, and plays that event.
 * Control runs from drawn_event_check, which makes the draws, to special_event, which raises the
 * flag and the day's count, and on to run_event, which turns the number into a block of ten.
 * Blocks that merely tell are handled here in two steps, the change to the player record before
 * the first pause and the text after it. Blocks that ask the player something go to the functions
 * of event_parts.h, which settle their own results. Callers learn the outcome from
 * visit.event_flag.
 */
#include "vmoth/events/events.h"

#include <initializer_list>

#include "igm/input.h"
#include "igm/news.h"
#include "igm/text.h"
#include "vmoth/events/event_parts.h"
#include "vmoth/helpers.h"

namespace vmoth {
namespace {

// The events that only tell and change; each block of ten numbers is one
// event, `block` counting from 0 for 1-10. The change comes first, before
// the check's pause, so that a caller who leaves there has had the event
// the day counted.
void plain_event_change(Visit& visit, int block) {
  // A reference into the door's own record, so a change made here is in place before run_event
  // prints anything. Blocks without a case fall to the default and change nothing: the asking
  // ones, and 17 and 18, which are text alone.
  igm::PlayerRecord& p = visit.door.player;
  switch (block) {
    case 4:  // 41-50, found gold
      // add_clamped stops at the largest value the field can hold, so a player close to that limit
      // gains just the part that fits.
      p.gold = add_clamped(p.gold, 20000);
      break;
    case 5:  // 51-60, funny rock
      p.attack = add_clamped(p.attack, 1000);
      break;
    case 7:  // 71-80, mint
      p.charm = add_clamped(p.charm, 1);
      break;
    case 9:  // 91-100, found child
      p.children = add_clamped(p.children, 1);
      break;
    case 10:  // 101-110, scroll
      // Zero clears the mark of a visit already made, which is what makes good the text's promise
      // of another. A player who has not gone yet gains nothing from it. love_letter and
      // master_visit below work the same way.
      p.partner_visit = 0;
      break;
    case 11:  // 111-120, pouch
      p.gems = add_clamped(p.gems, 10);
      break;
    case 12:  // 121-130, love letter
      p.love_letter = 0;
      break;
    case 13:  // 131-140, book
      p.master_visit = 0;
      break;
    case 14:  // 141-150, funny feeling
      p.weird_event = 5;
      break;
    case 15:  // 151-160, slapped
      p.charm = add_clamped(p.charm, -3);
      break;
    case 16:  // 161-170, cracked head
      // Set outright rather than subtracted, so the player is left with exactly 1 whatever the
      // count was before.
      p.hit_points = 1;
      break;
    case 19:  // 191-200, light fixture
      igm::news_entry(visit.door,
                      "`5" + news_name(visit) + "`5 bashed his head in at the Velvet Moth!");
      p.attack = add_clamped(p.attack, -2);
      break;
    default:
      break;
  }
}

// Tells what plain_event_change has already done, so nothing may be changed here: the player may
// have left at the pause between the two. The block numbers must stay in step with that switch,
// and an amount named in the text with the amount added there.
void plain_event_text(Visit& visit, int block) {
  const bool female = visit.female();
  switch (block) {
    case 4:
      print(visit, "|13|You find 20,000 gold!");
      break;
    case 5:
      print_lines(visit, {"|13|You trip over a funny looking rock!",
                          "|2|You pick it up and examine it.  You conclude",
                          "|2|that it's a hunk of crap and just before you throw",
                          "|2|it down, you seem to feel stronger.", "|10|Attack strength raised!"});
      break;
    case 7:
      print_lines(
          visit, {"|10|You find a mint!", "|2|You eat it and you seem to notice your fresh breath.",
                  "|2|(+1 charm)"});
      break;
    case 9:
      print_lines(visit, {"|10|You find a child!", "|2|Some child is standing next to you.",
                          "|2|You wonder where this child came from but when you ask him",
                          "|2|you calls you dad.  You decide to take him with you."});
      break;
    case 10:
      print_lines(visit, {"|10|You notice a small scroll!", "|10|You pick it up and you read it."});
      print(visit, female ? "|10|The scroll is a love letter to seth able."
                          : "|10|The scroll is a love letter to violet.");
      print(visit, "|10|You learn a lot from the letter and you feel as though");
      if (female) {
        print_lines(visit, {"|10|you should see seth able.",
                            "|2|(You may see seth able agian if you have already before.)"});
      } else {
        print_lines(visit, {"|10|you should see violet.",
                            "|2|(You may see violet agian if you have already before.)"});
      }
      break;
    case 11:
      print_lines(visit, {"|10|You find a pouch!", "|2|You look inside and find 10 gems."});
      break;
    case 12:
      print_lines(visit,
                  {"|10|You find a love letter!", "|2|You read it and learn a lot about flirting.",
                   "|2|(You may send a love letter agian today if you have already.)"});
      break;
    case 13:
      print_lines(visit, {"|13|You find a book!",
                          "|2|You read the book and you learn about skill training.",
                          "|2|(You may see your master agian if you have already.)"});
      break;
    case 14:
      print(visit, "|13|You get this funny feeling that something weird might happen.");
      break;
    case 15:
      print(visit, female ? "|10|You get slaped in the face by some man!"
                          : "|10|You get slaped in the face by some girl!");
      print_lines(visit, {"|2|You wonder what you did to desirve that but you just forget it.",
                          "|2|(-3 charm)"});
      break;
    case 16:
      print_lines(visit, {"|13|You trip and crack your head in!",
                          "|2|You pick yourself up and stubble away."});
      break;
    case 17:  // 171-180, spoon
      print(visit, "|13|You find a spoon!");
      break;
    case 18:  // 181-190, stalked
      print(visit, "|13|You have this funny feeling you are being stalked.");
      break;
    case 19:
      print_lines(visit, {"|10|You bash your head into the light fixture!",
                          "|2|You curse and then walk on.", "|2|(-2 strength)"});
      break;
    default:
      break;
  }
}

// True for the blocks that run_event passes to an asking function: 0 to 3, 6 and 8. The list must
// match the switch there. A plain block named here by mistake would still show its text, but its
// change to the player would be skipped.
bool asks(int block) { return block <= 3 || block == 6 || block == 8; }

}  // namespace

// With chance 10 a draw of 105 gives 10.5, which rounds to 10 and passes, while 106 gives 10.6,
// rounds to 11 and fails: 105 draws in 1000. With chance 15 a draw of 155 gives 15.5, which rounds
// up to 16, so 154 is the last to pass.
bool event_happens(int32_t first_draw, int chance) {
  return round_even(static_cast<double>(first_draw) / 10.0) <= chance;
}

void run_event(Visit& visit, int number, std::string_view lead_in) {
  // Subtracting 1 first keeps the tens together: 1 and 10 both give block 0, 11 gives 1, and 200
  // gives 19.
  const int block = (number - 1) / 10;
  if (!asks(block)) plain_event_change(visit, block);
  print(visit, "");
  print(visit, "|10|" + std::string(lead_in));
  press_enter_pause(visit, "10");
  print(visit, "|13|Special Event:");
  print(visit, "|7|--------------");

  switch (block) {
    case 0:
      events::punch_and_brawl(visit);
      return;  // the brawl has had the last word
    case 1:
      events::wishing_well(visit);
      break;
    case 2:
      events::tripped(visit);
      break;
    case 3:
      events::new_love(visit);
      break;
    case 6:
      events::number_guessing_man(visit);
      break;
    case 8:
      events::mug_of_mixture(visit);
      break;
    default:
      plain_event_text(visit, block);
      break;
  }
  press_enter_pause(visit, "10");
}

void special_event_check(Visit& visit, std::string_view lead_in, int chance) {
  // Leaves the decision to the visit's chance object, the same one drawn_event_check takes its
  // numbers from.
  visit.chance().event_check(visit, lead_in, chance);
}

void drawn_event_check(Visit& visit, std::string_view lead_in, int chance) {
  // Drawn before the allowance is looked at, so a check uses up one number even on a day whose
  // events are spent. The second number is drawn just when an event does take place; a scripted
  // run of draws has to follow that order.
  const int32_t first_draw = visit.chance().draw(1, 1000);
  const DailyRecord& daily = visit.daily;
  if (!event_happens(first_draw, chance) || daily.events_today == daily.event_allowance) {
    // Cleared on this path too, or a menu reading the flag after the check would act on an earlier
    // event.
    visit.event_flag = 0;
    return;
  }
  special_event(visit, visit.chance().draw(1, 200), lead_in);
}

void special_event(Visit& visit, int number, std::string_view lead_in) {
  // Flag and count are set before the event runs, because the event may end the visit and not come
  // back here. Tests that call run_event directly skip both.
  visit.event_flag = 1;
  visit.daily.events_today = add_clamped(visit.daily.events_today, 1);
  run_event(visit, number, lead_in);
}

}  // namespace vmoth
