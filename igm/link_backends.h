// The backends behind make_serial_link, for the dispatcher and for tests
// that hand the FOSSIL backend descriptors of their own.
#pragma once

#include <memory>

#include "igm/environment.h"
#include "igm/link.h"

namespace igm::link_detail {

// The terminal device of ZOZORI_COM<N> (default /dev/ttyS<N-1>).
std::unique_ptr<Link> make_uart_link(const Environment& env, int send_timeout_ms);

// The connection handed over on `in_fd` and `out_fd` (the door uses 0 and
// 1). `also_fd` (-1 for none) is one more descriptor that the hang-up lets
// go of when it refers to the same line: stderr under a BBS.
std::unique_ptr<Link> make_fossil_link(int in_fd, int out_fd, int also_fd, int send_timeout_ms);

}  // namespace igm::link_detail
