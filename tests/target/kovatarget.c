/* An external-input library for the tests: it logs every call with its
   arguments and serves a 100 x 80 buffer whose pixel (x, y) is B = x, G = y,
   R = 7. Built with one of
     KOVA_FULL     every export, refreshed by bounds
     KOVA_EX       no bounds refresh: UpdateImageBufferEx hands out a second
                   buffer (R = 9), plain UpdateImageBuffer exported as well
     KOVA_PLAIN    only the plain refresh besides the basics
     KOVA_REQUEST  only KOVA_RequestTarget */
#include <stdbool.h>
#include <stdint.h>

#include "testlog.h"

typedef struct { uint8_t B, G, R, A; } Pixel;

enum { WIDTH = 100, HEIGHT = 80 };

static Pixel first[WIDTH * HEIGHT], second[WIDTH * HEIGHT];
static int target;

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

LOGGED_2(KOVA_, MoveMouse)

LOGGED_3(KOVA_, ScrollMouse)
LOGGED_3(KOVA_, HoldMouse)
LOGGED_3(KOVA_, ReleaseMouse)

EXPORT bool KOVA_IsMouseButtonHeld(void* t, int32_t button) {
  checkTarget(t);
  logf_("IsMouseButtonHeld(%d)", button);
  return button == 2;
}

EXPORT void KOVA_SendString(void* t, const char* text, int32_t keyWait, int32_t keyModWait) {
  checkTarget(t);
  logf_("SendString(%s,%s)", text, keyWait > 0 && keyModWait > 0 ? "timed" : "untimed");
}

LOGGED_1(KOVA_, HoldKey)
LOGGED_1(KOVA_, ReleaseKey)

EXPORT bool KOVA_IsKeyHeld(void* t, int32_t key) {
  checkTarget(t);
  logf_("IsKeyHeld(%d)", key);
  return key == 66;
}
#endif
#endif
