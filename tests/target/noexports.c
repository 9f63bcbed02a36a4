/* A library that is no target of either kind: it exports nothing a target
   looks for. */
__attribute__((visibility("default"))) int NothingHere(void) { return 0; }
