// Apart from the Qt files: Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

#include "ide/widgets/gui_application.h"

namespace gui {

std::string ChooseQtPlatform() {
  if (std::getenv("QT_QPA_PLATFORM") != nullptr) return "";
  const char* display = std::getenv("DISPLAY");
  bool usable = false;
  if (display != nullptr && *display != '\0') {
    if (Display* d = XOpenDisplay(display)) {
      usable = true;
      XCloseDisplay(d);
    }
  }
  if (usable) return "";
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return "offscreen";
}

}  // namespace gui
