/* The call log both test libraries keep, and the export the tests read it
   through. Included once per library. */
#pragma once

#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static pthread_mutex_t logLock = PTHREAD_MUTEX_INITIALIZER;
static char logText[65536];

/* Appends one formatted line; threads may log at once. */
static void logf_(const char* format, ...) {
  pthread_mutex_lock(&logLock);
  size_t used = strlen(logText);
  va_list args;
  va_start(args, format);
  vsnprintf(logText + used, sizeof logText - used, format, args);
  va_end(args);
  used = strlen(logText);
  if (used + 1 < sizeof logText) strcat(logText, "\n");
  pthread_mutex_unlock(&logLock);
}

/* The log so far, as a copy the caller frees; the log starts again empty. */
EXPORT char* TestTakeLog(void) {
  pthread_mutex_lock(&logLock);
  char* copy = strdup(logText);
  logText[0] = 0;
  pthread_mutex_unlock(&logLock);
  return copy;
}

/* Exports Prefix##Name(Target, integers...) that checks the target with the
   library's checkTarget and logs "Name(a,b,...)". */
#define LOGGED_1(Prefix, Name)                             \
  EXPORT void Prefix##Name(void* t, int32_t a) {           \
    checkTarget(t);                                        \
    logf_(#Name "(%d)", a);                                \
  }
#define LOGGED_2(Prefix, Name)                             \
  EXPORT void Prefix##Name(void* t, int32_t a, int32_t b) { \
    checkTarget(t);                                        \
    logf_(#Name "(%d,%d)", a, b);                          \
  }
#define LOGGED_3(Prefix, Name)                                        \
  EXPORT void Prefix##Name(void* t, int32_t a, int32_t b, int32_t c) { \
    checkTarget(t);                                                   \
    logf_(#Name "(%d,%d,%d)", a, b, c);                               \
  }
