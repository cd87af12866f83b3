#include "vmoth/tables/table_service.h"

namespace vmoth {

void table_service(Visit&) {}

}  // namespace vmoth
