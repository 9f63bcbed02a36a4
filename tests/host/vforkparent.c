/* A process that cannot be stopped: a parent in vfork waits for its child,
   which never executes anything, in an uninterruptible wait that only a
   kill ends. Both keep what they were given of SIGTERM. */
#include <unistd.h>

int main(void) {
  if (vfork() == 0)
    for (;;) pause();
  return 0;
}
