// The priest's table: a divorce, a confession that answers certain words,
// and healing for gold.
#pragma once

#include <cstdint>
#include <string_view>

#include "vmoth/backtables/table_screen.h"
#include "vmoth/visit.h"

namespace vmoth {

// The priest's table until the player stands up (S).
void priest_table(Visit& visit);

// The priest's three services; each returns to his table.
void divorce(Visit& visit);
void confession(Visit& visit);
void healing(Visit& visit);

// The reply to one confession (upper-cased, at most 60 characters) when it
// holds one of the priest's words, its effect applied; "" when it holds
// none.
std::string_view answer_keyword(Visit& visit, std::string_view confession);

// Gold for one hit point: the level times 5, the level counted as at least
// 1 so that a damaged record never heals for nothing.
int32_t healing_price(const igm::PlayerRecord& player);

}  // namespace vmoth
