#include "vmoth/brawl/brawl.h"

namespace vmoth {

void start_brawl_from_menu(Visit&) {}
void brawl(Visit&) {}

}  // namespace vmoth
