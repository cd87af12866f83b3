#include "vmoth/bathroom/bathroom.h"

namespace vmoth {

void bathroom(Visit&) {}

}  // namespace vmoth
