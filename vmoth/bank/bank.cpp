#include "vmoth/bank/bank.h"

namespace vmoth {

void bank(Visit&) {}

}  // namespace vmoth
