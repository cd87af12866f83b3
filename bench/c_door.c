/* The start-up yardstick: a minimal door in C that does the door's file
 * work up to its first byte and nothing else. It reads the command line
 * (/CP<dir> /N<node>), maps drive C through ZOZORI_DRIVE_C, reads
 * ZOZORI.DAT (its first line is LORD's directory), LORD's node file
 * INFO.<node> (14 lines: the record number, the comm port) and NODE<n>.DAT,
 * reads the player's 236-byte record from PLAYER.DAT, opens the line named
 * by ZOZORI_COM<port> in raw mode and writes the first byte the caller gets
 * (the cursor position request), then ends. Names are found as given or,
 * failing that, in lower case, as a door on Linux must.
 *
 *   c_door /CPC:\DIR /N1   (with ZOZORI_DRIVE_C and ZOZORI_COM1 set) */
#include <ctype.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

/* Host path of a DOS path: drive C mapped, "\" to "/", each missing
 * component tried in lower case. */
static void host_path(const char* dos, char* out, size_t size) {
  const char* root = getenv("ZOZORI_DRIVE_C");
  size_t n = (size_t)snprintf(out, size, "%s", root ? root : "");
  if (dos[0] && dos[1] == ':') dos += 2;
  while (*dos && n + 2 < size) {
    while (*dos == '\\' || *dos == '/') ++dos;
    if (!*dos) break;
    size_t start = n;
    out[n++] = '/';
    while (*dos && *dos != '\\' && *dos != '/' && n + 1 < size) out[n++] = *dos++;
    out[n] = 0;
    struct stat st;
    if (stat(out, &st) != 0) {
      for (size_t k = start + 1; k < n; ++k) out[k] = (char)tolower((unsigned char)out[k]);
    }
  }
  out[n] = 0;
}

/* Reads up to `count` lines of a text file into `lines` (each cut at 79). */
static int read_lines(const char* dos, char lines[][80], int count) {
  char path[512];
  host_path(dos, path, sizeof path);
  FILE* f = fopen(path, "rb");
  if (!f) return -1;
  int n = 0;
  while (n < count && fgets(lines[n], 80, f)) {
    lines[n][strcspn(lines[n], "\r\n")] = 0;
    ++n;
  }
  fclose(f);
  return n;
}

int main(int argc, char** argv) {
  if (argc < 3 || strncmp(argv[1], "/CP", 3) != 0 || strncmp(argv[2], "/N", 2) != 0) return 2;
  const char* game = argv[1] + 3;
  const int node = atoi(argv[2] + 2);

  char name[256], lines[14][80];
  snprintf(name, sizeof name, "%s\\ZOZORI.DAT", game);
  if (read_lines(name, lines, 6) < 1) return 3;
  char lord[80];
  snprintf(lord, sizeof lord, "%s", lines[0]);

  snprintf(name, sizeof name, "%sINFO.%d", lord, node);
  if (read_lines(name, lines, 14) < 14) return 4;
  const long record = atol(lines[0]) + 1;
  const int port = atoi(lines[8]);

  char port_lines[8][80];
  snprintf(name, sizeof name, "%sNODE%d.DAT", lord, node);
  if (read_lines(name, port_lines, 8) < 0) return 5;

  char path[512];
  snprintf(name, sizeof name, "%sPLAYER.DAT", lord);
  host_path(name, path, sizeof path);
  const int players = open(path, O_RDWR);
  unsigned char player[236];
  if (players < 0 || pread(players, player, sizeof player, (record - 1) * 236) != 236) return 6;
  close(players);

  char com[32];
  snprintf(com, sizeof com, "ZOZORI_COM%d", port);
  const char* device = getenv(com);
  const int line = device ? open(device, O_RDWR | O_NOCTTY) : -1;
  if (line < 0) return 7;
  struct termios raw;
  tcgetattr(line, &raw);
  cfmakeraw(&raw);
  tcsetattr(line, TCSANOW, &raw);
  if (write(line, "\x1b[6n", 4) != 4) return 8;
  /* The reader has the byte before the line goes away. */
  usleep(200000);
  return 0;
}
