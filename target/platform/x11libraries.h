// libX11, libXext (shared-memory capture), libXtst (synthetic input) and
// libXRes (the process of a window's client, for typing),
// opened on their first use with the libraries they bring (xcb, Xau, Xdmcp,
// bsd, md): about 1 ms of every start for a script that never touches the
// desktop. libxkbcommon, for the table of the characters that keysyms type,
// the same way.
//
// A call reads X11Library().XSync(...); the types are the headers' own.
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>
#include <xkbcommon/xkbcommon.h>

#include "core/dynlibrary.h"

#define TAVIK_X11_FUNCTIONS(X)                                                                              \
  X(XInitThreads) X(XSetErrorHandler) X(XOpenDisplay) X(XCloseDisplay) X(XFlush) X(XSync) X(XFree)        \
  X(XInternAtom) X(XDefaultRootWindow) X(XQueryTree) X(XQueryPointer) X(XWarpPointer) X(XQueryKeymap)     \
  X(XGetWindowAttributes) X(XGetWindowProperty) X(XGetWMName) X(XGetClassHint) X(XTranslateCoordinates)   \
  X(XMoveResizeWindow) X(XSendEvent) X(XGetImage) X(XGetKeyboardMapping) X(XKeysymToKeycode)              \
  X(XStringToKeysym) X(XDisplayKeycodes) X(XChangeKeyboardMapping) X(XCheckTypedEvent) \
  X(XRefreshKeyboardMapping) X(XGrabServer) X(XUngrabServer) X(XChangeProperty) X(XCreateWindow)        \
  X(XCheckTypedWindowEvent) X(XConnectionNumber) X(XkbGetMap) X(XkbChangeMap) X(XkbGetState) X(XkbFreeKeyboard)        \
  X(XkbLockModifiers) X(XkbLockGroup) X(XGetInputFocus) X(XSelectInput) X(XPending) X(XNextEvent) X(XDisplayString)      \
  X(XCheckIfEvent) X(XSetInputFocus) X(XRaiseWindow) X(XGetModifierMapping) X(XFreeModifiermap)           \
  X(XKeysymToString) X(XConfigureWindow) X(XDeleteProperty) X(XkbChangeTypesOfKey)                        \
  X(XkbResizeKeySyms)

#define TAVIK_XEXT_FUNCTIONS(X) \
  X(XShmQueryVersion) X(XShmCreateImage) X(XShmAttach) X(XShmDetach) X(XShmGetImage)

#define TAVIK_XTST_FUNCTIONS(X) X(XTestFakeKeyEvent) X(XTestFakeButtonEvent)

#define TAVIK_XRES_FUNCTIONS(X) X(XResQueryClientIds) X(XResGetClientPid) X(XResClientIdsDestroy)

#define TAVIK_XKBCOMMON_FUNCTIONS(X) X(xkb_keysym_to_utf32) X(xkb_keysym_to_upper) X(xkb_keysym_to_lower)

// Raise "<name> is missing: ..." when the library or one of its functions is
// not there.
TAVIK_LIBRARY(TX11Library, X11Library, "libX11", "libX11.so.6", TAVIK_X11_FUNCTIONS)
TAVIK_LIBRARY(TXextLibrary, XextLibrary, "libXext", "libXext.so.6", TAVIK_XEXT_FUNCTIONS)
TAVIK_LIBRARY(TXtstLibrary, XtstLibrary, "libXtst", "libXtst.so.6", TAVIK_XTST_FUNCTIONS)
TAVIK_LIBRARY(TXResLibrary, XResLibrary, "libXRes", "libXRes.so.1", TAVIK_XRES_FUNCTIONS)
TAVIK_LIBRARY(TXkbCommonLibrary, XkbCommonLibrary, "libxkbcommon", "libxkbcommon.so.0", TAVIK_XKBCOMMON_FUNCTIONS)
