// vmoth: The Velvet Moth, started by LORD as
//   vmoth /CP<game directory> /N<node> [/HS<handshake>] [/DB] [/M]
// A sysop may also ask `vmoth --help` (or -h) or `vmoth --version`; those answer on
// stdout and touch no file. Every other command line is LORD's.
#include <cstdio>
#include <string>
#include <string_view>

#include "igm/door.h"
#include "igm/text.h"
#include "vmoth/game.h"
#include "vmoth/visit.h"

namespace {

// Adjacent literals join into one constant, so each piece carries its own line end. A doubled
// backslash prints as one: the example shows C:\DOORS\VMOTH.
constexpr std::string_view kHelp =
    "Usage: vmoth /CP<game directory> /N<node> [/HS<handshake>] [/DB] [/M]\n"
    "       vmoth -h | --help | --version\n"
    "\n"
    "An in-game module for LORD: a bar a player walks into from town. LORD\n"
    "starts it from its own directory, for the player on node <node>.\n"
    "\n"
    "  /CP<dir>   the game's directory (a DOS path like C:\\DOORS\\VMOTH, or a\n"
    "             Linux path), followed by one blank and /N\n"
    "  /N<node>   LORD's node: names INFO.<node> and NODE<node>.DAT\n"
    "  /HS<n>     flow control on a serial port: 0 none, 1 XON/XOFF,\n"
    "             2 RTS/CTS, 3 both\n"
    "  /DB        the status line shows the player's figures\n"
    "  /M         accepted for compatibility; no effect\n"
    "\n"
    "Environment:\n"
    "  ZOZORI_DRIVE_<X>  the directory that drive <X>: stands for\n"
    "  ZOZORI_COM<N>     the serial device of comm port N (default /dev/ttyS<N-1>)\n"
    "  ZOZORI_LOCAL      in a remote run, the terminal where the sysop watches,\n"
    "                    or none\n"
    "  ZOZORI_CHARSET    the caller's terminal: cp437 (the default) or utf-8\n"
    "  ZOZORI_PROBE      on (the default) or off: with off, the node file's ANSI\n"
    "                    is trusted and the caller is not probed\n"
    "\n"
    "Exit status: 0 after a normal visit, 1 after a stop written to ZOZORI.ERR.\n"
    "vmoth-setup adds the bar to LORD's 3RDPARTY.DAT; see vmoth(1) and\n"
    "vmoth-setup(1).\n"
    "\n"
    "Example, by hand for the player on node 1, from LORD's directory:\n"
    "  ZOZORI_DRIVE_C=/srv/bbs vmoth '/CPC:\\DOORS\\VMOTH' /N1\n";

// True only when all bytes were accepted and the flush succeeded. The flush matters because fwrite
// may merely fill the buffer: a full disk can show up first at fflush, and main turns that into
// exit status 1.
bool print(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The options count only when they stand alone, hence argc == 2. Wrapping argv[1] in a
  // string_view makes == compare characters, not pointers.
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    return print(kHelp) ? 0 : 1;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    const std::string line =
        std::string(vmoth::kGameName) + " " + igm::trim(std::string(vmoth::kGameVersion)) + "\n";
    return print(line) ? 0 : 1;
  }
  // The door takes one command tail, not an argument list, so the arguments are joined again with
  // a blank before each: "/CPC:\DOORS\VMOTH" and "/N1" become " /CPC:\DOORS\VMOTH /N1". That
  // restores the one blank before /N. Without arguments the tail stays empty and the door is still
  // built.
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    tail += ' ';
    tail += argv[i];
  }
  // The door must outlive the whole visit, since play works on it by reference; play's result
  // becomes the exit status.
  igm::Door door(igm::system_platform(), tail);
  return vmoth::play(door);
}
