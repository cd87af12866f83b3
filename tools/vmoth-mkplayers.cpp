// Writes the sample installation's PLAYER.DAT: vmoth-mkplayers FILE
#include <cstdio>

#include "tools/sample_players.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PLAYER.DAT\n", argv[0]);
    return 2;
  }
  const std::string bytes = sample::player_file();
  std::FILE* f = std::fopen(argv[1], "wb");
  // Buffered bytes may fail to reach the disk only at fclose, so its result counts too. The "b"
  // mode keeps newline bytes from being translated.
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
      std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
