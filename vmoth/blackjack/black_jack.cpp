#include "vmoth/blackjack/black_jack.h"

#include <optional>
#include <string>

#include "igm/cp437.h"
#include "igm/input.h"
#include "igm/output.h"
#include "igm/text.h"
#include "vmoth/blackjack/cards.h"
#include "vmoth/events/events.h"
#include "vmoth/helpers.h"

namespace vmoth {

using namespace igm::literals;
using blackjack::Deal;
using blackjack::Side;

namespace {

// Where a hand stands on the screen.
constexpr int kDealerRow = 2;
constexpr int kPlayerRow = 12;
constexpr int kMessageRow = 21;
// On the last dot of "Dealer takes his turn...".
constexpr int kDealerMessageColumn = 24;
constexpr int kPromptKeyColumn = 21;

// A stake text longer than this is refused before it is converted, so an
// accepted stake fits in 32 bits.
constexpr size_t kLongestStake = 8;

void table_screen(Visit& visit) {
  igm::clear_screen(visit.door);
  print_box(
      visit, 22, "The Velvet Moth Black Jack Tables", 21,
      {"|5|█ |2|You walk over to a group of tables with card games in progress.  You sit   |5|█"_cp,
       "|5|█ |2|down at the closest one and notice the game is Black Jack 21.              |5|█"_cp});
  print(visit, visit.line_break);
}

// The stake for the next hand, or nothing when the player leaves the tables.
std::optional<int32_t> read_stake(Visit& visit) {
  igm::Door& door = visit.door;
  while (true) {
    print(visit, "|14|You have " + number_to_text(door.player.gold) + " gp. ");
    print(visit, "Enter 0 to exit");
    while (true) {
      print(visit, "|10|How much do you want to bet?|14|", false);
      igm::set_colour(door, 14, 0, 0);
      const std::string text = igm::line_input(door, " ");
      if (text.size() > kLongestStake) {
        refuse(visit, "|12|Sorry, we don't allow so large bets.  Try something smaller.");
        break;
      }
      print(visit, " ");
      // An event here interrupts nothing: the stake is taken as typed.
      special_event_check(visit, "You are about to play when...", 15);
      const int32_t stake = decimal_to_long(text);
      if (stake == 0) return std::nullopt;
      if (stake < 0) {
        refuse(visit, "|12|Invalid Amount");
        return std::nullopt;
      }
      if (stake > door.player.gold) {
        refuse(visit, "|12|You don't have that much");
        continue;
      }
      return stake;
    }
  }
}

struct Hand {
  Side dealer;
  Side player;
};

// Both sides as dealt, the dealer's first card face down while the player
// plays.
void show_deal(Visit& visit, const Hand& hand, bool first_hidden) {
  igm::Door& door = visit.door;
  print(visit, "|13|Dealers hand:");
  if (first_hidden) {
    blackjack::show_hidden_card(door);
  } else {
    blackjack::show_card(door, hand.dealer.cards[0], 1, kDealerRow);
  }
  blackjack::show_card(door, hand.dealer.cards[1], 2, kDealerRow);
  print(visit, "|13|Your Hand:");
  blackjack::show_card(door, hand.player.cards[0], 1, kPlayerRow);
  blackjack::show_card(door, hand.player.cards[1], 2, kPlayerRow);
}

void reveal_hidden_card(Visit& visit, const Hand& hand) {
  blackjack::show_card(visit.door, hand.dealer.cards[0], 1, kDealerRow);
  // Every face row ends in a blank right of the card, which fell on the
  // second card's left border: draw that card again.
  blackjack::show_card(visit.door, hand.dealer.cards[1], 2, kDealerRow);
}

// Blanks the prompt and message row and leaves the cursor at its start.
void clear_message_row(Visit& visit) {
  igm::position_cursor(visit.door, kMessageRow, 1);
  print(visit, "|10|" + std::string(72, ' '));
  igm::position_cursor(visit.door, kMessageRow, 1);
}

// The hand's result for the player: +1 wins the stake, -1 loses it, 0 a draw.
using Result = int;

// The player hits until staying, busting or holding five cards; a result
// when the hand ended there.
std::optional<Result> player_turn(Visit& visit, Deal& deal, Hand& hand) {
  Side& player = hand.player;
  while (true) {
    clear_message_row(visit);
    print(visit, "|2|(|13|H|2|)it or (|13|S|2|)tay [S]? ", false);
    std::string key = igm::upper(read_key(visit));
    // Enter is not taken for the bracketed S.
    while (key != "H" && key != "S") {
      igm::position_cursor(visit.door, kMessageRow, kPromptKeyColumn);
      key = igm::upper(read_key(visit));
    }
    if (key == "S") return std::nullopt;

    player.take(deal.draw_card());
    blackjack::show_card(visit.door, player.cards[static_cast<size_t>(player.count - 1)],
                         player.count, kPlayerRow);
    player.correct_soft_aces();
    if (player.total > 21) {
      reveal_hidden_card(visit, hand);
      clear_message_row(visit);
      print(visit, "|13|You busted!");
      return -1;
    }
    if (player.count == 5) {
      reveal_hidden_card(visit, hand);
      clear_message_row(visit);
      print(visit, "|13|You get under 5 without busting (You win)!");
      return 1;
    }
  }
}

// The dealer draws to 15, then the totals are compared.
Result dealer_turn(Visit& visit, Deal& deal, Hand& hand) {
  igm::Door& door = visit.door;
  Side& dealer = hand.dealer;
  reveal_hidden_card(visit, hand);
  clear_message_row(visit);
  print(visit, "|13|Dealer takes his turn...", false);
  while (true) {
    dealer.correct_soft_aces();
    if (dealer.total > 21) {
      igm::position_cursor(door, kMessageRow, kDealerMessageColumn);
      print(visit, "|10|Dealer Busts!");
      return 1;
    }
    if (dealer.total >= 15) break;
    if (dealer.count == 5) {
      igm::position_cursor(door, kMessageRow, kDealerMessageColumn);
      print(visit, "|10|Dealer wins with under 5 cards!");
      return -1;
    }
    dealer.take(deal.draw_card());
    blackjack::show_card(door, dealer.cards[static_cast<size_t>(dealer.count - 1)], dealer.count,
                         kDealerRow);
  }

  igm::position_cursor(door, kMessageRow, kDealerMessageColumn);
  print(visit, "|10|Dealer Stands!");
  if (hand.player.total < dealer.total) {
    igm::position_cursor(door, kMessageRow, kDealerMessageColumn);
    print(visit, "|13|The Dealer Wins!");
    return -1;
  }
  if (hand.player.total > dealer.total) {
    print(visit, "|13|You Won!");
    return 1;
  }
  print(visit, "|13|Its a draw!");
  return 0;
}

// Deals, plays and shows one hand; its result.
Result play_hand(Visit& visit) {
  igm::clear_screen(visit.door);
  Deal deal(visit.chance());
  Hand hand;
  hand.dealer.take(deal.draw_card());
  hand.dealer.take(deal.draw_card());
  hand.player.take(deal.draw_card());
  hand.player.take(deal.draw_card());
  hand.dealer.correct_soft_aces();
  hand.player.correct_soft_aces();

  // The player's natural is looked at first, so it wins over the dealer's.
  if (hand.player.total == 21) {
    show_deal(visit, hand, false);
    print(visit, "|13|You got a Black Jack!");
    return 1;
  }
  if (hand.dealer.total == 21) {
    show_deal(visit, hand, false);
    print(visit, "|13|The Dealer got a Black Jack!");
    return -1;
  }
  show_deal(visit, hand, true);
  if (const std::optional<Result> ended = player_turn(visit, deal, hand)) return *ended;
  return dealer_turn(visit, deal, hand);
}

}  // namespace

void play_black_jack(Visit& visit) {
  igm::PlayerRecord& player = visit.door.player;
  while (true) {
    table_screen(visit);
    const std::optional<int32_t> stake = read_stake(visit);
    if (!stake) return;
    const Result result = play_hand(visit);
    // Settled before the pause, so that a caller who hangs up on seeing the
    // outcome keeps it, loss included.
    player.gold = add_clamped(player.gold, int64_t{result} * *stake);
    press_enter_pause(visit, "10");
  }
}

}  // namespace vmoth
