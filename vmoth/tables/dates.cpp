/*
 * Sells the player a date that costs gold and moves the charm. Control runs from get_a_date, which
 * checks the day's flag, to date_menu, which reads a key, lets a special event cut in, marks the
 * day and looks up the row in kDates, and then to date_dinner or date_night by clean mode. The two
 * outcomes check the cash themselves, and change the record in the door before they pause. All
 * strings for the menu come ready-made from the table.
 */
#include "vmoth/tables/dates.h"

#include <string_view>

#include "igm/cp437.h"
#include "igm/news.h"
#include "igm/output.h"
#include "vmoth/events/events.h"
#include "vmoth/helpers.h"

namespace vmoth {

using namespace igm::literals;

namespace {

struct Date {
  int32_t price;
  int32_t amount;  // of charm, never negative
  Direction direction;
  std::string_view for_male;  // the menu lines: a woman for a male player
  std::string_view for_female;
};

// The row is the menu digit less 1, so the order here must match the digits in the texts. Each
// price stands three times, once as the number charged and once in each menu line; change them
// together. The third date moves the charm by 0 and is shown as a gain of +0.
constexpr Date kDates[] = {
    {500, 5, Direction::kDown, "|1|     (|13|1|1|) |2|Bertha             -  |14|500 gp",
     "|1|     (|13|1|1|) |2|Chuck              -  |14|500 gp"},
    {1000, 3, Direction::kDown, "|1|     (|13|2|1|) |2|Sue                -  |14|1,000 gp",
     "|1|     (|13|2|1|) |2|Dan                -  |14|1,000 gp"},
    {3000, 0, Direction::kUp, "|1|     (|13|3|1|) |2|Andrea             -  |14|3,000 gp",
     "|1|     (|13|3|1|) |2|Joe                -  |14|3,000 gp"},
    {5000, 1, Direction::kUp, "|1|     (|13|4|1|) |2|Karen              -  |14|5,000 gp",
     "|1|     (|13|4|1|) |2|Tom                -  |14|5,000 gp"},
    {10000, 1, Direction::kUp, "|1|     (|13|5|1|) |2|Lauren             -  |14|10,000 gp",
     "|1|     (|13|5|1|) |2|Tim                -  |14|10,000 gp"},
    {50000, 5, Direction::kUp, "|1|     (|13|6|1|) |2|Sarah              -  |14|50,000 gp",
     "|1|     (|13|6|1|) |2|Jake               -  |14|50,000 gp"},
    {500000, 10, Direction::kUp, "|1|     (|13|7|1|) |2|Jenny              -  |14|500,000 gp",
     "|1|     (|13|7|1|) |2|Rory               -  |14|500,000 gp"},
};

void draw_date_menu(Visit& visit) {
  igm::Door& door = visit.door;
  // Chosen by the player's sex: a female player is offered the for_female lines, which list the
  // men.
  const bool female = visit.female();
  print(visit, " ");
  igm::clear_screen(door);
  print_box(
      visit, 31, "Getting a Date", 31,
      {"|5|█ |2|The bartender looks at you for a sec then looks at a sheet below.  \"These|5|  █"_cp,
       // Both lines end in column 80, like every line of the frame.
       female
           ? "|5|█|2| are the the available males,\" he says.                                     |5|█"_cp
           : "|5|█|2| are the the available females,\" he says.                                   |5|█"_cp});
  print(visit, "");
  for (const Date& date : kDates) print(visit, female ? date.for_female : date.for_male);
  print(visit, "");
  print(visit,
        "|2|(Enter nothing to abort.) |14|You have " + number_to_text(door.player.gold) + " gp");
}

// The table keeps amounts without a sign because the messages print their own + or -; the sign is
// put on here. 5 with kDown gives -5, widened to 64 bits so that add_clamped gets the plain
// change.
int64_t charm_change(int32_t amount, Direction direction) {
  return direction == Direction::kUp ? int64_t{amount} : -int64_t{amount};
}

}  // namespace

void get_a_date(Visit& visit) {
  // Tested before the menu is drawn, so a refused player never sees the list or meets its event
  // check.
  if (visit.daily.date_today == 1) {
    print(visit, " ");
    refuse(visit, "|13|I think you've had enough for today.");
    return;
  }
  date_menu(visit);
}

void date_menu(Visit& visit) {
  draw_date_menu(visit);
  print(visit, "|10|Which one do you want? |14|", false);
  // The key is read before the event check but judged after it, so an event can strike whatever
  // was pressed, even a key that offers nothing.
  const std::string key = read_key(visit);
  print(visit, "");
  special_event_check(visit, "You are about to get yourself a date when...", 15);
  if (visit.event_flag == 1) return;  // the day's date is still there
  // Only a single digit from 1 to 7 passes, which keeps the index below within 0..6: '4' - '1' is
  // 3, the date for 5,000 gp. An empty key ends here too.
  if (key.size() != 1 || key[0] < '1' || key[0] > '7') return;
  const Date& date = kDates[key[0] - '1'];
  // Used up by the choice itself, whether or not the player can pay.
  visit.daily.date_today = 1;
  if (visit.clean_mode()) {
    date_dinner(visit, date.price, date.amount, date.direction);
  } else {
    date_night(visit, date.price, date.amount, date.direction);
  }
}

void date_dinner(Visit& visit, int32_t price, int32_t amount, Direction direction) {
  // Both outcomes refuse the same way, without taking anything.
  if (cash_check(visit, price, "13") == 1) return;
  igm::PlayerRecord& p = visit.door.player;
  // The cash check above has shown that the gold covers the price: 1,200 in hand less 1,000 leaves
  // 200. Moving the charge ahead of it would take gold from a player who is then refused.
  p.gold = add_clamped(p.gold, -int64_t{price});
  print(visit, "|10|You and your date go to a romantic dinner by candle light.");
  // A dinner reaches the news whichever way the charm goes, unlike a night, which is told only
  // when the charm goes up.
  igm::news_entry(visit.door, "`%" + trimmed_name(visit) +
                                  "`5 went to dinner with a new date at the Velvet Moth.");
  if (direction == Direction::kDown) {
    print(visit, "|10|You then realize that your date is not your type.");
    print(visit, "|2|(-" + number_to_text(amount) + " charm)");
  } else {
    print(visit, "|10|You eat dinner and go home feeling a new sense of love.");
    print(visit, "|2|(+" + number_to_text(amount) + " charm)");
  }
  // Before the pause, so that a visit ending there keeps what was paid for.
  p.charm = add_clamped(p.charm, charm_change(amount, direction));
  press_enter_pause(visit, "10");
}

void date_night(Visit& visit, int32_t price, int32_t amount, Direction direction) {
  // Both outcomes refuse the same way, without taking anything.
  if (cash_check(visit, price, "13") == 1) return;
  igm::PlayerRecord& p = visit.door.player;
  p.gold = add_clamped(p.gold, -int64_t{price});
  print_lines(visit, {"|10|Your new date grabs you close.  You walk to a back room and",
                      "|10|a hour later you are glad you spent the money."});
  // Left without a line end so that the branch below completes it: a date of 5 downwards reads
  // "(+1 lays, -5 charm)".
  print(visit, "|2|(+1 lays, ", false);
  if (direction == Direction::kDown) {
    print(visit, "|2|-" + number_to_text(amount) + " charm)");
  } else {
    igm::news_entry(visit.door, "`%" + trimmed_name(visit) +
                                    " spent the night with his new date at the Velvet Moth");
    print(visit, "|2|+" + number_to_text(amount) + " charm)");
  }
  // Both changes stand outside the branch: a date that lowers the charm still counts as a lay.
  // They come ahead of the pause for the same reason as in date_dinner.
  p.charm = add_clamped(p.charm, charm_change(amount, direction));
  p.lays = add_clamped(p.lays, 1);
  press_enter_pause(visit, "10");
}

}  // namespace vmoth
