/* A plugin with nearly nothing: it is attached, and its function table is
   not read without a function count. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

EXPORT int32_t GetFunctionInfo(int32_t index, void** address, char** header) {
  (void)index;
  *address = NULL;
  strcpy(*header, "procedure NeverRead;");
  return 0;
}

EXPORT void OnAttach(void* data) {
  printf("attached with %s\n", data == NULL ? "nil" : "data");
  fflush(stdout);
}
