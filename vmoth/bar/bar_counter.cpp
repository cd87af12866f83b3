#include "vmoth/bar/bar_counter.h"

namespace vmoth {

void bar_counter(Visit&) {}

}  // namespace vmoth
