#include "vmoth/backtables/back_tables.h"

namespace vmoth {

void back_tables(Visit&) {}

}  // namespace vmoth
