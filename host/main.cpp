// Program entry. The headless runner and the IDE are not built yet; until
// they are, the executable says so and fails rather than pretend to run.
#include <cstdio>

#include "core/initializations.h"

int main(int argc, char** argv) {
  (void)argv;
  RunInitMethods(4);
  if (argc <= 1)
    std::fprintf(stderr, "tavik: the IDE is not built yet\n");
  else
    std::fprintf(stderr, "tavik: the script runner is not built yet\n");
  RunInitMethods(5);
  return 2;
}
