/* The floor of the start-up benchmark: a program that does nothing but what
 * no door can skip. It waits one second as the door waits with its credit
 * lines, opens the line named by ZOZORI_COM1 and writes the first byte the
 * caller gets, then waits to be told to end. No program that waits the
 * second measures below it in the same run. */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

int main(void) {
  prctl(PR_SET_TIMERSLACK, 1);
  struct timespec until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += 1;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, NULL) != 0) {
  }
  const char* line = getenv("ZOZORI_COM1");
  const int fd = line ? open(line, O_RDWR | O_NOCTTY | O_NONBLOCK) : -1;
  if (fd < 0 || write(fd, "\x1b[6n", 4) != 4) return 1;
  pause();
  return 0;
}
