// A small X client the target tests drive: it opens a top-level window with a
// given title, class and _NET_WM_PID, holding one child window, paints four
// known quadrant colours, prints "READY <window> <child>" once painted, and
// appends every key it receives (as typed text) and every button press and
// release ("<B1D>", "<B1U>"; with --positions 1 a press also carries its
// window-relative position, "<B1D 30,40>") to a log file. With --ping 1 it
// lists _NET_WM_PING in WM_PROTOCOLS and answers pings as it reads them, in
// order with its keys, as toolkits do: sent to the root for the clients that
// hear its children (as GTK does), with --ping 2 for those that hear the
// root itself (as Qt 6 does); with --keysyms 1 it logs each key as
// the character of its keysym (also beyond Latin-1); with --busy-after N
// --busy-ms M it reads nothing for M ms once N keys have typed something,
// as a program busy in an event handler (not stopped). It ends with the test
// process that started it, so a test killed on a time-out leaves no window
// behind.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "tests/target/typed_text.h"

namespace {

const char* Arg(int argc, char** argv, const char* name, const char* fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  return fallback;
}

// Quadrant colours, top-left, top-right, bottom-left, bottom-right.
constexpr unsigned long Colors[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

void Paint(Display* d, Window w, GC gc, int width, int height) {
  const int hw = width / 2, hh = height / 2;
  const int xs[4] = {0, hw, 0, hw}, ys[4] = {0, 0, hh, hh};
  const int ws[4] = {hw, width - hw, hw, width - hw}, hs[4] = {hh, hh, height - hh, height - hh};
  for (int i = 0; i < 4; ++i) {
    XSetForeground(d, gc, Colors[i]);
    XFillRectangle(d, w, gc, xs[i], ys[i], ws[i], hs[i]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) return 1;  // the test ended before the line above
  const std::string title = Arg(argc, argv, "--title", "Tavik Test Window");
  const std::string cls = Arg(argc, argv, "--class", "taviktest");
  const int x = std::atoi(Arg(argc, argv, "--x", "100"));
  const int y = std::atoi(Arg(argc, argv, "--y", "100"));
  const int width = std::atoi(Arg(argc, argv, "--width", "300"));
  const int height = std::atoi(Arg(argc, argv, "--height", "200"));
  const long pid = std::atol(Arg(argc, argv, "--pid", std::to_string(getpid()).c_str()));
  const bool positions = std::atoi(Arg(argc, argv, "--positions", "0")) != 0;
  const int pingAnswer = std::atoi(Arg(argc, argv, "--ping", "0"));
  const bool pings = pingAnswer != 0;
  const bool keysyms = std::atoi(Arg(argc, argv, "--keysyms", "0")) != 0;
  int busyAfter = std::atoi(Arg(argc, argv, "--busy-after", "0"));
  const int busyMs = std::atoi(Arg(argc, argv, "--busy-ms", "0"));
  FILE* log = std::fopen(Arg(argc, argv, "--log", "/dev/null"), "w");

  Display* d = XOpenDisplay(nullptr);
  // The keyboard handling is loaded now, as toolkits load theirs at start:
  // loaded at the first key read, Xlib may miss a change of the mapping
  // (a key code lent for typing) made meanwhile.
  XKeysymToKeycode(d, XK_a);
  if (!d || !log) return 1;
  const int screen = DefaultScreen(d);
  XSetWindowAttributes attr{};
  attr.background_pixel = BlackPixel(d, screen);
  attr.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
  Window w = XCreateWindow(d, RootWindow(d, screen), x, y, width, height, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWBackPixel | CWEventMask, &attr);
  XStoreName(d, w, title.c_str());
  XClassHint hint{const_cast<char*>(cls.c_str()), const_cast<char*>("TavikTest")};
  XSetClassHint(d, w, &hint);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  // Keep the requested position even under a window manager.
  XSizeHints size{};
  size.flags = USPosition | PPosition | USSize;
  size.x = x;
  size.y = y;
  size.width = width;
  size.height = height;
  XSetWMNormalHints(d, w, &size);
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
  if (pings) XSetWMProtocols(d, w, const_cast<Atom*>(&ping), 1);

  // An inner control: a 20 x 20 child in the bottom-right quadrant's corner,
  // with its own title and class but no _NET_WM_PID.
  Window child = XCreateSimpleWindow(d, w, width - 30, height - 30, 20, 20, 0, 0, 0x808080);
  XStoreName(d, child, (title + " Inner").c_str());
  XClassHint childHint{const_cast<char*>("tavikchild"), const_cast<char*>("TavikChild")};
  XSetClassHint(d, child, &childHint);
  XMapWindow(d, child);
  XMapWindow(d, w);

  GC gc = XCreateGC(d, w, 0, nullptr);
  bool ready = false, mapped = false;
  int curW = width, curH = height;
  for (;;) {
    // A window manager that is still starting up may drop the map request:
    // ask again until the window is mapped.
    if (!mapped && XPending(d) == 0) {
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      if (poll(&p, 1, 500) == 0) {
        XMapWindow(d, w);
        XFlush(d);
        continue;
      }
    }
    XEvent e;
    XNextEvent(d, &e);
    switch (e.type) {
      case MapNotify:
        if (e.xmap.window == w) mapped = true;
        break;
      case ConfigureNotify:
        curW = e.xconfigure.width;
        curH = e.xconfigure.height;
        break;
      case Expose:
        if (e.xexpose.count != 0) break;
        Paint(d, w, gc, curW, curH);
        XSync(d, False);
        if (!ready) {
          ready = true;
          std::printf("READY %lu %lu\n", w, child);
          std::fflush(stdout);
        }
        break;
      case MappingNotify:
        // A key code lent for typing carries its keysym from this notice on.
        XRefreshKeyboardMapping(&e.xmapping);
        break;
      case KeyPress: {
        char text[16];
        KeySym sym;
        const int n = XLookupString(&e.xkey, text, sizeof(text), &sym, nullptr);
        const std::string typed = keysyms ? KeysymText(sym) : std::string(text, n > 0 ? n : 0);
        std::fputs(typed.c_str(), log);
        std::fflush(log);
        if (!typed.empty() && busyAfter > 0 && --busyAfter == 0) usleep(static_cast<useconds_t>(busyMs) * 1000);
        break;
      }
      case ClientMessage:
        // The answer goes to the root window, as the protocol has it.
        if (pings && e.xclient.message_type == protocols && static_cast<Atom>(e.xclient.data.l[0]) == ping) {
          e.xclient.window = RootWindow(d, screen);
          XSendEvent(d, e.xclient.window, False,
                     (pingAnswer == 2 ? StructureNotifyMask : SubstructureNotifyMask) | SubstructureRedirectMask, &e);
          XFlush(d);
        }
        break;
      case ButtonPress:
      case ButtonRelease:
        if (positions && e.type == ButtonPress)
          std::fprintf(log, "<B%uD %d,%d>", e.xbutton.button, e.xbutton.x, e.xbutton.y);
        else
          std::fprintf(log, "<B%u%c>", e.xbutton.button, e.type == ButtonPress ? 'D' : 'U');
        std::fflush(log);
        break;
    }
  }
}
