/* An external-input library for the tests: it logs every call with its
   arguments and serves a 100 x 80 buffer whose pixel (x, y) is B = x, G = y,
   R = 7. Built with one of
     KOVA_FULL     every export, refreshed by bounds
     KOVA_EX       no bounds refresh: UpdateImageBufferEx hands out a second
                   buffer (R = 9), plain UpdateImageBuffer exported as well
     KOVA_PLAIN    only the plain refresh besides the basics
     KOVA_REQUEST  only KOVA_RequestTarget */
#include <stdarg.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

typedef struct { uint8_t B, G, R, A; } Pixel;

enum { WIDTH = 100, HEIGHT = 80 };

static char logText[65536];
static Pixel first[WIDTH * HEIGHT], second[WIDTH * HEIGHT];
static int target;

static void logf_(const char* format, ...) {
  size_t used = strlen(logText);
  va_list args;
  va_start(args, format);
  vsnprintf(logText + used, sizeof logText - used, format, args);
  va_end(args);
  used = strlen(logText);
  if (used + 1 < sizeof logText) strcat(logText, "\n");
}

EXPORT char* TestTakeLog(void) {
  char* copy = strdup(logText);
  logText[0] = 0;
  return copy;
}

/* Args "nil" refuses. */
EXPORT void* KOVA_RequestTarget(const char* args) {
  logf_("RequestTarget(%s)", args ? args : "<nil>");
  for (int y = 0; y < HEIGHT; ++y)
    for (int x = 0; x < WIDTH; ++x) {
      first[y * WIDTH + x] = (Pixel){(uint8_t)x, (uint8_t)y, 7, 0};
      second[y * WIDTH + x] = (Pixel){(uint8_t)x, (uint8_t)y, 9, 0};
    }
  return args && strcmp(args, "nil") == 0 ? NULL : &target;
}

#ifndef KOVA_REQUEST
static void checkTarget(void* t) {
  if (t != &target) logf_("wrong target %p", t);
}

EXPORT void KOVA_ReleaseTarget(void* t) { logf_("ReleaseTarget(%p)", t); }
EXPORT void KOVA_GetTargetPosition(void* t) { logf_("GetTargetPosition(%p)", t); }
EXPORT int32_t KOVA_GetKeyCode(void* t, char c) {
  logf_("GetKeyCode(%p,%c)", t, c);
  return 0;
}

EXPORT void KOVA_GetTargetDimensions(void* t, int32_t* w, int32_t* h) {
  checkTarget(t);
  logf_("GetTargetDimensions");
  *w = WIDTH;
  *h = HEIGHT;
}

EXPORT Pixel* KOVA_GetImageBuffer(void* t) {
  checkTarget(t);
  logf_("GetImageBuffer");
  return first;
}

EXPORT void KOVA_UpdateImageBuffer(void* t) {
  checkTarget(t);
  logf_("UpdateImageBuffer");
}

#ifndef KOVA_PLAIN
EXPORT Pixel* KOVA_UpdateImageBufferEx(void* t) {
  checkTarget(t);
  logf_("UpdateImageBufferEx");
  return second;
}
#endif

#ifdef KOVA_FULL
EXPORT void KOVA_UpdateImageBufferBounds(void* t, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  checkTarget(t);
  logf_("UpdateImageBufferBounds(%d,%d,%d,%d)", x1, y1, x2, y2);
}

EXPORT void KOVA_GetMousePosition(void* t, int32_t* x, int32_t* y) {
  static int32_t moves;
  checkTarget(t);
  logf_("GetMousePosition");
  /* Somewhere new each time: the target must ask, not remember. */
  ++moves;
  *x = 10 * moves;
  *y = 20 * moves;
}

EXPORT void KOVA_MoveMouse(void* t, int32_t x, int32_t y) {
  checkTarget(t);
  logf_("MoveMouse(%d,%d)", x, y);
}

#define AT(name)                                                             \
  EXPORT void KOVA_##name(void* t, int32_t x, int32_t y, int32_t v) {        \
    checkTarget(t);                                                          \
    logf_(#name "(%d,%d,%d)", x, y, v);                                      \
  }
AT(ScrollMouse)
AT(HoldMouse)
AT(ReleaseMouse)
#undef AT

EXPORT bool KOVA_IsMouseButtonHeld(void* t, int32_t button) {
  checkTarget(t);
  logf_("IsMouseButtonHeld(%d)", button);
  return button == 2;
}

EXPORT void KOVA_SendString(void* t, const char* text, int32_t keyWait, int32_t keyModWait) {
  checkTarget(t);
  logf_("SendString(%s,%s)", text, keyWait > 0 && keyModWait > 0 ? "timed" : "untimed");
}

#define KEY(name)                                  \
  EXPORT void KOVA_##name(void* t, int32_t key) { \
    checkTarget(t);                                \
    logf_(#name "(%d)", key);                      \
  }
KEY(HoldKey)
KEY(ReleaseKey)
#undef KEY

EXPORT bool KOVA_IsKeyHeld(void* t, int32_t key) {
  checkTarget(t);
  logf_("IsKeyHeld(%d)", key);
  return key == 66;
}
#endif
#endif
