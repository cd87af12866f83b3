// The bar counter's three purchases; each returns to the counter, which
// then draws itself again.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "vmoth/events/events.h"
#include "vmoth/visit.h"

namespace vmoth::bar {

// O: one of seven drinks, five a day. The seventh ends the visit.
void order_drink(Visit& visit, const EventCheck& check);

// A: one of six pieces of information, once a day.
void buy_information(Visit& visit, const EventCheck& check);

// B: whatever the player slips the bartender; no daily limit.
void bribe_bartender(Visit& visit);

// A price list printed under the counter, as drinks and information have.
struct PriceList {
  std::string_view heading;  // after the line-break prefix
  std::span<const std::string_view> lines;
  std::string_view prompt;
  std::string_view lead_in;  // of the special event check, chance 15
};

// Prints the list and the gold in hand, reads one key and runs the event
// check. Returns the row chosen (1 to the number of lines), or 0 when an
// event dropped the choice or the key chose no row (Enter included).
int choose_from_list(Visit& visit, const EventCheck& check, const PriceList& list);

}  // namespace vmoth::bar
