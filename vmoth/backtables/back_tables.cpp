/*
 * Prints a numbered menu, reads one key and hands control to the matching table, which keeps it
 * until the player stands up. There is no loop: when a table ends, back_tables returns too, and
 * the menu is not drawn again. The three trainers share one function and differ only in the
 * Trainer value passed.
 */
#include "vmoth/backtables/back_tables.h"

#include "vmoth/backtables/madman.h"
#include "vmoth/backtables/priest.h"
#include "vmoth/backtables/trainers.h"
#include "vmoth/helpers.h"

namespace vmoth {

void back_tables(Visit& visit) {
  print(visit, visit.line_break + "|13|So, what table are you headed to?");
  print_lines(visit, {"|5|-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-",
                      "|1|(|13|1|1|) |2|The Priest", "|1|(|13|2|1|) |2|The Warrior",
                      "|1|(|13|3|1|) |2|The Theif", "|1|(|13|4|1|) |2|The Wizard",
                      "|1|(|13|5|1|) |2|The Mad Man", "|2|(Enter nothing to abort.)"});
  print(visit, "|10|Who do you want to visit? |14|", false);
  read_key(visit);
  print(visit, "");
  if (visit.key == "1") {
    priest_table(visit);
  } else if (visit.key == "2") {
    trainer_table(visit, Trainer::kWarrior);
  } else if (visit.key == "3") {
    trainer_table(visit, Trainer::kThief);
  } else if (visit.key == "4") {
    trainer_table(visit, Trainer::kWizard);
  } else if (visit.key == "5") {
    madman_table(visit);
  }
}

}  // namespace vmoth
