/*
 * Decodes card numbers, keeps one side's running count and paints card faces on the door.
 * Deal::draw_card finds an unused number and card_of turns it into the Card that Side::take counts
 * and show_card prints. Taking a card leaves the aces unsettled, so correct_soft_aces must run
 * before a total over 21 is judged.
 */
#include "vmoth/blackjack/cards.h"

#include <algorithm>
#include <string_view>

#include "igm/cp437.h"
#include "igm/output.h"
#include "igm/text.h"

namespace vmoth::blackjack {

using namespace igm::literals;

namespace {

// By the card number's remainder of 4. Hearts and diamonds are black here,
// clubs and spades light red.
struct Suit {
  int16_t glyph;
  int16_t colour;
};
constexpr Suit kSuits[4] = {{3, 0}, {4, 0}, {5, 12}, {6, 12}};

constexpr int kFaceRows = 9;

int face_column(int position) { return position == 1 ? 1 : 15 * position - 14; }

// A face row printed, then the line ended in blue on black: the blank that
// ends it lands in the column right of the card.
void face_row(igm::Door& door, int colour, int background, std::string_view text) {
  igm::print_colour(door, colour, background, 0, text, false);
  igm::set_colour(door, 1, 0, 0);
  igm::print_colour(door, 0, 0, 0, "", true);
}

}  // namespace

Card card_of(int32_t number) {
  Card card;
  // Four numbers in a row share a denomination: 45 gives 48 / 4 = 12, a queen worth 10, and 45 % 4
  // = 1 picks glyph 4.
  card.denomination = static_cast<int16_t>((number + 3) / 4);
  card.points = card.denomination == 1 ? 11 : std::min<int16_t>(card.denomination, 10);
  const Suit& suit = kSuits[number % 4];
  card.suit = suit.glyph;
  card.colour = suit.colour;
  return card;
}

std::string card_label(int16_t denomination) {
  switch (denomination) {
    case 1:
      return " A";
    case 11:
      return " J";
    case 12:
      return " Q";
    case 13:
      return " K";
    default: {
      const std::string digits = igm::decimal(denomination);
      return digits.size() < 2 ? " " + digits : digits;
    }
  }
}

Card Deal::draw_card() {
  // Numbers index the marks directly, leaving slot 0 unused. The redraw needs at least one number
  // still free to end.
  int32_t number = chance_.draw(1, 52);
  while (dealt_[static_cast<size_t>(number)]) number = chance_.draw(1, 52);
  dealt_[static_cast<size_t>(number)] = true;
  return card_of(number);
}

void Side::take(const Card& card) {
  // The caller must stop at five cards, since count is the index into a five-slot array.
  cards[static_cast<size_t>(count)] = card;
  ++count;
  if (card.points == 11) ++soft_aces;
  total = static_cast<int16_t>(total + card.points);
}

void Side::correct_soft_aces() {
  // Two aces make 22 with two soft aces; one pass leaves 12 and one soft ace, which a later card
  // can still turn.
  while (total > 21 && soft_aces > 0) {
    total = static_cast<int16_t>(total - 10);
    --soft_aces;
  }
}

void show_card(igm::Door& door, const Card& card, int position, int top_row) {
  const int column = face_column(position);
  const std::string label = card_label(card.denomination);
  const std::string suit(1, static_cast<char>(card.suit));
  const std::string rows[kFaceRows] = {
      std::string("┌─────────────┐"_cp),
      std::string("│"_cp) + label + " " + suit + std::string(9, ' ') + std::string("│"_cp),
      std::string("│             │"_cp),
      std::string("│             │"_cp),
      std::string("│             │"_cp),
      std::string("│             │"_cp),
      std::string("│             │"_cp),
      std::string("│"_cp) + std::string(9, ' ') + suit + label + std::string(" │"_cp),
      std::string("└─────────────┘"_cp),
  };
  for (int r = 0; r < kFaceRows; ++r) {
    // face_row ends the line, so each row needs its own move back to the card's column.
    igm::position_cursor(door, top_row + r, column);
    face_row(door, card.colour, 7, rows[r]);
  }
}

void show_hidden_card(igm::Door& door) {
  constexpr std::string_view kBack[kFaceRows] = {
      "┌─────────────┐"_cp, "│░▓░▓░▓░▓░▓░▓░│"_cp, "│▓░▓░▓░▓░▓░▓░▓│"_cp,
      "│░▓░▓░▓░▓░▓░▓░│"_cp, "│▓░▓░▓░▓░▓░▓░▓│"_cp, "│░▓░▓░▓░▓░▓░▓░│"_cp,
      "│▓░▓░▓░▓░▓░▓░▓│"_cp, "│░▓░▓░▓░▓░▓░▓░│"_cp, "└─────────────┘"_cp,
  };
  // Only face_row's line end moves the cursor down, so rows after the first start at the left
  // edge.
  for (std::string_view row : kBack) face_row(door, 1, 7, row);
}

}  // namespace vmoth::blackjack
