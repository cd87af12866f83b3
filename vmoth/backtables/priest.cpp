/*
 * Loops over a four-way menu and calls one service per key; each returns here and the table is
 * drawn afresh. Divorce is handled in this file, while confession and healing are defined
 * elsewhere. Divorce depends on daily.divorce_today and on the spouse name and links in the player
 * record, and it stores its outcome before the dots and the reply.
 */
#include "vmoth/backtables/priest.h"

#include "igm/cp437.h"
#include "igm/text.h"
#include "vmoth/helpers.h"

namespace vmoth {

using namespace igm::literals;

namespace {

const TableScreen& priest_screen() {
  static const TableScreen screen{
      "The Priest", 33, 33,
      std::string(
          "|5|█ |2|You walk to a table with a priest reading the bible.  You sit across from  |5|█"_cp),
      question_line("|5|█ |2|him and he looks up and asks, "_cp, "What can I do for you?", 21)};
  return screen;
}

// Unmarried takes all three: no spouse name, and both links at -1.
bool married(const igm::PlayerRecord& p) {
  return !(igm::trim_right(p.spouse_name).empty() && p.spouse_link == -1 &&
           p.second_spouse_link == -1);
}

}  // namespace

void priest_table(Visit& visit) {
  while (true) {
    draw_table(visit, priest_screen(),
               {"|10|                    (|13|G|10|) |2|Get a divorce",
                "|10|                    (|13|C|10|) |2|Confess your sins",
                "|10|                    (|13|H|10|) |2|Heal wounds",
                "|10|                    (|13|S|10|) |2|Stand up and leave"});
    // table_key gives back only one of these four letters, so the default case is S.
    switch (table_key(visit, 13, "GCHS")) {
      case 'G':
        divorce(visit);
        break;
      case 'C':
        confession(visit);
        break;
      case 'H':
        healing(visit);
        break;
      default:
        return;
    }
  }
}

void divorce(Visit& visit) {
  igm::PlayerRecord& p = visit.door.player;
  // Tested before the marriage, so a player divorced earlier today is told not to try again rather
  // than that he isn't married.
  if (visit.daily.divorce_today == 1) {
    print(visit, "|13|You don't think it is wise to try agian.");
  } else if (!married(p)) {
    // Asking unmarried is no request: the day's one stays.
    print(visit, "|13|You aren't married!");
  } else {
    // A draw of 1 or 3 grants and 2 refuses: two chances in three.
    const bool granted = visit.chance().draw(1, 3) != 2;
    // Decided and done before the dots, with the day's request: a caller
    // who leaves while he considers it finds both as they will be shown.
    visit.daily.divorce_today = 1;
    if (granted) {
      p.spouse_link = -1;
      p.second_spouse_link = -1;
      // Blanks of the same length keep the field's width, and married() trims them to an empty
      // name.
      p.spouse_name = std::string(p.spouse_name.size(), ' ');
    }
    print(visit, "|10|You beg the priest to let you have a divorce.");
    print(visit, "|10|He considers it and.", false);
    dot_pause(visit, 5, "10");
    if (!granted) {
      print(visit, "|13|decides agianst it!");
      print(visit, visit.female() ? "|2|You decide you are lucky to have such a great husband."
                                  : "|2|You decide you are lucky to have such a great wife.");
    } else {
      print(visit, "|13|grants you a divorce!");
      print(visit, "|2|You feel as if a great weight has been lifted from your shoulders.");
    }
  }
  press_enter_pause(visit, "10");
}

}  // namespace vmoth
