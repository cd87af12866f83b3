/*
 * Moves six kinds of goods between the player record and daily.bank. bank() loops over the menu
 * and sends a digit to choose_item, which shows both sides, asks for the direction and passes on
 * to move_horse or move_amount. Both work through references, so a move changes the record and the
 * bank at once, and each tests its limits before writing either side. undo_bank_moves reverses the
 * moves later from a saved copy of the bank. The kItems order ties menu digits, bank slots and
 * player fields together.
 */
#include "vmoth/bank/bank.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "igm/cp437.h"
#include "igm/input.h"
#include "igm/output.h"
#include "igm/text.h"
#include "vmoth/events/events.h"
#include "vmoth/helpers.h"

namespace vmoth {

using namespace igm::literals;

namespace {

// What the bank keeps, by menu key 1-6 (bank index = key).
struct Item {
  std::string_view word;             // as the messages name it
  std::string_view total;            // its line on the totals screen
  // A pointer to a member, so the same code can read and write whichever field the item names.
  int16_t igm::PlayerRecord::*held;  // what the player carries
};

constexpr int kHorses = 5;  // the item index of the horses
// The order is fixed by the menu: key 1 is index 0 here and in daily.bank, up to key 6 at index 5,
// which kHorses must match. Reordering the rows would mix up the stored balances.
const Item kItems[] = {
    {"forest fights", " |2|Forest Fights", &igm::PlayerRecord::forest_fights},
    {"gems", " |2|Gems", &igm::PlayerRecord::gems},
    {"player fights", " |2|Human Fights", &igm::PlayerRecord::player_fights},
    {"charm", " |2|Charm", &igm::PlayerRecord::charm},
    {"children", " |2|Children", &igm::PlayerRecord::children},
    {"horses", " |2|Horses", &igm::PlayerRecord::horse},
};

enum class Way { kWithdraw, kDeposit };

// Used for an unreadable amount and also when the receiving side has no room left.
constexpr std::string_view kInvalid = "|13|Eh?  Try entering something valid.";
constexpr std::string_view kNoneInBank = "|13|You don't have any in the bank to withdrawl!";

void draw_bank_screen(Visit& visit) {
  igm::clear_screen(visit.door);
  print_box(
      visit, 29, "The Velvet Moth Bar", 28,
      {"|5|█ |2|You step off to the left where you find a door.  You walk in and up to a   |5|█"_cp,
       "|5|█ |2|man behind a counter.  You think about what you wanted to deal with.       |5|█"_cp});
  print_lines(visit, {"", "                    |10|(|13|1|10|)  |2|Forest Fights",
                      "                    |10|(|13|2|10|)  |2|Gems",
                      "                    |10|(|13|3|10|)  |2|Player Fights",
                      "                    |10|(|13|4|10|)  |2|Charm",
                      "                    |10|(|13|5|10|)  |2|Children",
                      "                    |10|(|13|6|10|)  |2|Horses",
                      "                    |10|(|13|V|10|)  |2|View Bank Totals",
                      "                    |10|(|13|R|10|)  |2|Return to Main Bar", ""});
  print(visit, "|10|What are you interested in? |14|", false);
}

// The amount as typed, read as a long: below 1 for no amount (0, a sign, a
// blank, a letter). Digits past the long's range are no amount either,
// rather than the small number they would wrap to.
int32_t typed_amount(std::string_view answer) {
  int64_t value = 0;
  for (char c : answer) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<int32_t>::max()) return -1;
  }
  return static_cast<int32_t>(value);
}

// An amount of items 1-5 out of the bank or into it.
void move_amount(Visit& visit, const Item& item, int16_t& balance, Way way) {
  const bool out = way == Way::kWithdraw;
  int16_t& held = visit.door.player.*item.held;
  // Naming the two sides by direction lets one set of checks serve both ways. Withdrawing 5 with
  // 20 in the bank and 10 held leaves 15 on each side.
  int16_t& from = out ? balance : held;
  int16_t& to = out ? held : balance;
  if (from < 1) return refuse(visit, out ? kNoneInBank : "|13|You don't have any to deposit!");

  print(visit, "|2|(Enter nothing to abort)");
  print(visit,
        out ? "|10|How much do you wish to withdrawl?" : "|10|How much do you wish to deposit?",
        false);
  igm::set_colour(visit.door, 14, 0, 0);
  const std::string answer = igm::line_input(visit.door, " ");
  print(visit, "");
  // Enter leaves without a message, whereas a typed 0 goes on and is refused as invalid.
  if (answer.empty()) return;
  const int32_t amount = typed_amount(answer);
  if (amount < 1) return refuse(visit, kInvalid);
  if (from < amount) return refuse(visit, "|13|You don't have that much!");
  // The amount fits the giving field; the receiving one would wrap into
  // the wrong sign and the goods would be gone.
  if (to > std::numeric_limits<int16_t>::max() - amount) return refuse(visit, kInvalid);

  // Neither line can wrap now. With 32760 on the receiving side, 7 more pass the test above and 8
  // are refused. Both sides change together, so their sum stays the same.
  from = static_cast<int16_t>(from - amount);
  to = static_cast<int16_t>(to + amount);
  print(visit,
        "|10|" + answer + " " + std::string(item.word) + (out ? " withdrawled." : " deposited."));
  press_enter_pause(visit, "10");
}

// Whether the player answered Y to a horse question.
bool says_yes(Visit& visit) { return igm::upper(igm::hotkey_read(visit.door)) == "Y"; }

// The one horse the player may carry, out of the bank or into it.
void move_horse(Visit& visit, int16_t& balance, Way way) {
  int16_t& horse = visit.door.player.horse;
  if (way == Way::kWithdraw) {
    if (balance < 1) return refuse(visit, kNoneInBank);
    // Without this test the bank would give up a horse while the field simply stayed at 1.
    if (horse == 1) {
      return refuse(visit, "|13|You already have a horse.  You may only have one with you!");
    }
    print(visit, "|2|Do you wish to take a horse from the bank [y/N]? ", false);
    if (!says_yes(visit)) return;
    balance = static_cast<int16_t>(balance - 1);
    horse = 1;
    print(visit, "|10|You now have a horse.");
  } else {
    if (horse != 1) return refuse(visit, "|13|You don't have a horse to deposit!");
    print(visit, "|2|Do you wish to put your horse in the bank [y/N]? ", false);
    const bool yes = says_yes(visit);
    print(visit, "");
    if (!yes) return;
    // Tested before either write, so with a full bank slot the player keeps the horse.
    if (balance == std::numeric_limits<int16_t>::max()) return refuse(visit, kInvalid);
    balance = static_cast<int16_t>(balance + 1);
    horse = 0;
    print(visit, "|10|You now have no horse.");
  }
  press_enter_pause(visit, "10");
}

void choose_item(Visit& visit, int index) {
  const Item& item = kItems[index];
  // A reference into the daily data: the move routines change the stored balance through it.
  int16_t& balance = visit.daily.bank[static_cast<size_t>(index)];
  // A copy for the messages only; the move routines fetch the field again themselves.
  const int16_t held = visit.door.player.*item.held;
  const std::string word(item.word);
  print(visit, "|14|You have " + number_to_text(balance) + " " + word + " in the bank.");
  if (index == kHorses) {
    print(visit, std::string("|2|You have ") + (held == 1 ? "a" : "no") + " horse.");
  } else {
    print(visit, "|2|You have " + number_to_text(held) + " " + word + ".");
  }
  print(visit, "|2|[|13|D|2|]eposit or [|13|W|2|]ithdrawl? ", false);
  const std::string way = igm::upper(igm::hotkey_read(visit.door));
  print(visit, "");
  // Any other key drops the request without a message, and bank() redraws the menu.
  if (way != "W" && way != "D") return;
  const Way chosen = way == "W" ? Way::kWithdraw : Way::kDeposit;
  if (index == kHorses) {
    move_horse(visit, balance, chosen);
  } else {
    move_amount(visit, item, balance, chosen);
  }
}

void show_totals(Visit& visit) {
  igm::clear_screen(visit.door);
  print_lines(visit,
              {"|13|                          The Velvet Moth Bank Totals",
               "|5|-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-",
               "", "|10|Current bank totals:"});
  // Runs over kItems, relying on daily.bank having a slot for each row in the same order.
  for (size_t i = 0; i < std::size(kItems); ++i) {
    print(visit, "|14|" + number_to_text(visit.daily.bank[i]) + std::string(kItems[i].total));
  }
  print(visit, "");
  press_enter_pause(visit, "10");
}

}  // namespace

// Gives back only what the bank moved, so other changes to the player's goods remain. With 10
// saved, 4 now in the bank and 9 held, the player took 6 out: 9 + (4 - 10) leaves 3 held and the
// bank is back at 10. A deposit works the other way round.
void undo_bank_moves(Visit& visit, const std::array<int16_t, 6>& saved) {
  for (size_t i = 0; i < std::size(kItems); ++i) {
    int16_t& held = visit.door.player.*kItems[i].held;
    // Must come before the balance is overwritten, since the difference is taken from it. It is
    // formed in 64 bits, so two 16-bit extremes cannot overflow.
    held = add_clamped(held, int64_t{visit.daily.bank[i]} - saved[i]);
    visit.daily.bank[i] = saved[i];
  }
}

void bank(Visit& visit) {
  draw_bank_screen(visit);
  while (true) {
    const std::string key =
        menu_key(visit, 17, 28, "You are about to decide what you are goning to do when...", 10);
    if (key == "R") return;
    // The size test comes first because key[0] means nothing for an empty or longer key.
    // Subtracting '1' turns the digit into an index from 0 to 5.
    if (key.size() == 1 && key[0] >= '1' && key[0] <= '6') {
      choose_item(visit, key[0] - '1');
    } else if (key == "V") {
      show_totals(visit);
    } else if (visit.event_flag != 1) {
      continue;  // nothing to redraw
    }
    // Reached after an item, after the totals, or after another key when event_flag is 1.
    draw_bank_screen(visit);
  }
}

}  // namespace vmoth
