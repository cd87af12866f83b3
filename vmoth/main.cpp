// vmoth: The Velvet Moth, started by LORD as
//   vmoth /CP<game directory> /N<node> [/HS<handshake>] [/DB] [/M]
#include <string>

#include "igm/door.h"
#include "vmoth/game.h"

int main(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    tail += ' ';
    tail += argv[i];
  }
  igm::Door door(igm::system_platform(), tail);
  return vmoth::play(door);
}
