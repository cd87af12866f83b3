// LORD's daily news and the sysop's display files.
#pragma once

#include <string>
#include <string_view>

namespace igm {

class Door;

// The line that ends every news entry: "`." and 32 blanks, then seven
// groups alternating "`2-" and "`0=".
std::string news_separator();

// Appends the non-empty lines and the separator to LOGNOW.TXT in LORD's
// directory, in one write.
void news_entry(Door& door, std::string_view line1, std::string_view line2 = {},
                std::string_view line3 = {}, std::string_view line4 = {});

// Shows NAME.RIP (RIP mode), NAME.CLR (ANSI mode) or NAME.BBS from the
// current directory; a name with a "." is used as it is. Returns false when
// the file does not exist.
bool show_display_file(Door& door, std::string_view name, bool clear_first = false,
                       bool paging = false);

}  // namespace igm
