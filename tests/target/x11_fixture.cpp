// The parts of the X11 test fixture that talk to Xlib directly, kept out of
// the header so that Xlib's macros (KeyPress, None) stay out of the tests.
#include "x11_fixture.h"

#include <X11/Xatom.h>

#include "target/platform/xlib.h"

unsigned long WindowLongProperty(TWindowHandle window, const char* name) {
  const TTavikXLib& x = TavikXLib();
  Atom type;
  int format;
  unsigned long items = 0, after;
  unsigned char* value = nullptr;
  // The length 1 counts 32-bit units, so one item of a format 32 property is read, which Xlib
  // hands back as an unsigned long.
  if (!x.GetWindowProperty(window, x.InternAtom(name), 0, 1, false, AnyPropertyType, &type, &format, &items,
                           &after, &value) ||
      !value)
    return 0;
  // A property that exists but is empty gives a non-null buffer with no items, so the count is
  // checked before reading.
  const unsigned long result = items > 0 ? *reinterpret_cast<unsigned long*>(value) : 0;
  TTavikXLib::Free(value);
  return result;
}

std::vector<TWindowHandle> ManagedWindows() {
  const TTavikXLib& x = TavikXLib();
  Atom type;
  int format;
  unsigned long items = 0, after;
  unsigned char* value = nullptr;
  if (!x.GetWindowProperty(x.DesktopWindow(), x.InternAtom("_NET_CLIENT_LIST"), 0, 4096, false, XA_WINDOW, &type,
                           &format, &items, &after, &value) ||
      !value)
    return {};
  const auto* windows = reinterpret_cast<const unsigned long*>(value);
  // The ids are copied out before the buffer they point into is freed.
  std::vector<TWindowHandle> result(windows, windows + items);
  TTavikXLib::Free(value);
  return result;
}

bool WindowManagerRunning() {
  // The static keeps the first answer for the whole process: a manager that starts after a failed
  // wait is not noticed.
  static const bool running = WaitUntil(
      [] {
        const TWindowHandle check = WindowLongProperty(TavikXLib().DesktopWindow(), "_NET_SUPPORTING_WM_CHECK");
        // The root's value alone may be left over from a manager that has died, so the window it
        // names must also name itself.
        return check != 0 && WindowLongProperty(check, "_NET_SUPPORTING_WM_CHECK") == check;
      },
      10000);
  return running;
}

TWindowHandle ActiveWindow() { return WindowLongProperty(TavikXLib().DesktopWindow(), "_NET_ACTIVE_WINDOW"); }
