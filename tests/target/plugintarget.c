/* A plugin-target library for the tests: it logs every call with its
   arguments, serves a known pixel pattern of a size the test sets, and with
   the debug-image request makes a canvas through the host routines it was
   given at registration. Built in full and, with PLUGIN_MINIMAL, with only
   Request, GetDimensions and GetImageData. */
#include <stdbool.h>
#include <stdint.h>

#include "testlog.h"

typedef struct { uint8_t B, G, R, A; } Pixel;

/* The host routine table: only the canvas entries (17 to 22) are used. */
typedef struct {
  void* Other[17];
  void* (*ExternalCanvasCreate)(bool autoUpdate);
  void (*ExternalCanvasSetMemory)(void* canvas, void* data, int32_t width, int32_t height);
  void (*ExternalCanvasSetSize)(void* canvas, int32_t width, int32_t height);
  void (*ExternalCanvasSetUserData)(void* canvas, void* userData);
  void* (*ExternalCanvasGetUserData)(void* canvas);
  void (*ExternalCanvasSetName)(void* object, const char* name);
} HostRoutines;

enum { MAX_SIDE = 400 };

static const HostRoutines* host;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static int32_t width = 100, height = 50;
static Pixel pixels[MAX_SIDE * MAX_SIDE];
static int target;  /* its address is the handle */
static void* canvas;

/* Pixel (x, y) is B = x, G = y, R = 7: every colour names its place. */
static void paint(void) {
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) pixels[y * width + x] = (Pixel){(uint8_t)x, (uint8_t)y, 7, 0};
}

static void checkTarget(void* t) {
  if (t != &target) logf_("wrong target %p", t);
}

EXPORT void RegisterTavikPlugin(void* info, const HostRoutines* routines) {
  (void)info;
  host = routines;
}

EXPORT void TestSetDimensions(int32_t w, int32_t h) {
  pthread_mutex_lock(&lock);
  width = w;
  height = h;
  paint();
  pthread_mutex_unlock(&lock);
}

EXPORT void* TestCanvas(void) { return canvas; }

EXPORT void* TavikPluginTarget_Request(const char* args) {
  logf_("Request(%s)", args ? args : "<nil>");
  paint();
  return &target;
}

EXPORT void TavikPluginTarget_GetDimensions(void* t, int32_t* w, int32_t* h) {
  checkTarget(t);
  pthread_mutex_lock(&lock);
  *w = width;
  *h = height;
  pthread_mutex_unlock(&lock);
  logf_("GetDimensions");
}

EXPORT bool TavikPluginTarget_GetImageData(void* t, int32_t x, int32_t y, int32_t w, int32_t h, Pixel** data,
                                           int32_t* dataWidth) {
  checkTarget(t);
  logf_("GetImageData(%d,%d,%d,%d)", x, y, w, h);
  *data = pixels + y * width + x;
  *dataWidth = width;
  return true;
}

#ifndef PLUGIN_MINIMAL
static Pixel canvasPixels[MAX_SIDE * MAX_SIDE];

/* Args: "none" hands out no canvas, "fixed" one without automatic resizing.
   The canvas starts over the plugin's buffer at the current size. */
EXPORT void* TavikPluginTarget_RequestWithDebugImage(const char* args, void** out) {
  logf_("RequestWithDebugImage(%s)", args);
  paint();
  if (strcmp(args, "none") == 0) {
    *out = NULL;
    return &target;
  }
  canvas = host->ExternalCanvasCreate(strcmp(args, "fixed") != 0);
  host->ExternalCanvasSetMemory(canvas, canvasPixels, width, height);
  host->ExternalCanvasSetUserData(canvas, &target);
  if (host->ExternalCanvasGetUserData(canvas) != &target) logf_("user data lost");
  host->ExternalCanvasSetName(canvas, "debug canvas");
  *out = canvas;
  return &target;
}

/* The plugin's own view grew: the canvas follows over the same buffer. */
EXPORT void TestResizeCanvas(int32_t w, int32_t h) { host->ExternalCanvasSetSize(canvas, w, h); }

EXPORT void TavikPluginTarget_Release(void* t) { logf_("Release(%p)", t); }

EXPORT bool TavikPluginTarget_MousePressed(void* t, int32_t button) {
  checkTarget(t);
  logf_("MousePressed(%d)", button);
  return button == 3;
}

EXPORT void TavikPluginTarget_MousePosition(void* t, int32_t* x, int32_t* y) {
  checkTarget(t);
  logf_("MousePosition");
  *x = 11;
  *y = 12;
}

LOGGED_2(TavikPluginTarget_, MouseTeleport)
LOGGED_1(TavikPluginTarget_, MouseUp)
LOGGED_1(TavikPluginTarget_, MouseDown)
LOGGED_1(TavikPluginTarget_, MouseScroll)
LOGGED_1(TavikPluginTarget_, KeyDown)
LOGGED_1(TavikPluginTarget_, KeyUp)

EXPORT void TavikPluginTarget_KeySend(void* t, const char* text, int32_t length, const int32_t* sleeps) {
  checkTarget(t);
  int positive = 1;
  for (int32_t i = 0; i < 4 * length; ++i) positive = positive && sleeps[i] > 0;
  logf_("KeySend(%.*s,%d,%s)", (int)length, text, length, positive ? "timed" : "untimed");
}

EXPORT bool TavikPluginTarget_KeyPressed(void* t, int32_t key) {
  checkTarget(t);
  logf_("KeyPressed(%d)", key);
  return key == 65;
}
#endif
