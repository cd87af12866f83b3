// Black jack's cards: what a card number 1..52 stands for, a hand's draw
// without repeats, one side's count with its soft aces, and the card faces.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "igm/door.h"
#include "vmoth/chance.h"

namespace vmoth::blackjack {

struct Card {
  int16_t denomination = 0;  // 1 ace .. 11 jack, 12 queen, 13 king
  int16_t points = 0;        // an ace 11 when dealt, the faces 10
  int16_t suit = 0;          // the suit's CP437 glyph, 3..6
  int16_t colour = 0;        // its colour on the white face
};

// The card of number 1..52.
Card card_of(int32_t number);

// The two-character corner label: " A", " 2" .. " 9", "10", " J", " Q", " K".
std::string card_label(int16_t denomination);

// One hand's dealt marks: every card comes at most once per hand.
class Deal {
 public:
  explicit Deal(Chance& chance) : chance_(chance) {}
  // Draws a number 1..52, again while the number drawn is already out.
  Card draw_card();

 private:
  Chance& chance_;
  std::array<bool, 53> dealt_{};
};

// One side of the table: its cards in the order dealt (at most five), the
// total, and the aces that still count 11.
struct Side {
  std::array<Card, 5> cards{};
  int16_t count = 0;
  int16_t total = 0;
  int16_t soft_aces = 0;

  void take(const Card& card);
  // An ace at a time counts 1 instead of 11 until the total is 21 or less or
  // no ace counts 11: a soft 21 that draws a second ace is 12, not 22.
  void correct_soft_aces();
};

// The face of `card` at position 1..5 of a row of cards (columns 1, 16, 31,
// 46, 61), its top at `top_row`; nine rows.
void show_card(igm::Door& door, const Card& card, int position, int top_row);

// The dealer's face-down card, nine rows from the cursor down.
void show_hidden_card(igm::Door& door);

}  // namespace vmoth::blackjack
