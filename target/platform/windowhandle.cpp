/*
 * Passes window queries and actions on to the native interface and adds searches by regular
 * expression. A search compiles its pattern first, so that a malformed one raises before any
 * window is looked at, and then tests the titles or class names in the order in which the
 * interface lists the windows. The child searches share WalkChildWindows, whose visitor decides
 * whether to go on. The wide variants convert the UTF-8 answer of their plain counterparts.
 */
#include "target/platform/windowhandle.h"

// Must stand before the include: it makes pcre2.h map the unsuffixed names to the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <unistd.h>

#include <memory>

#include "core/base.h"

namespace {

// A compiled pattern, searched unanchored.
class TPattern {
public:
  // Raises on a malformed pattern. The destructor does not run then, but Code is null and Match
  // not yet made, so nothing is left to free.
  explicit TPattern(const std::string& pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &error,
                         &offset, nullptr);
    if (!Code) {
      PCRE2_UCHAR message[256];
      pcre2_get_error_message(error, message, sizeof(message));
      RaiseTavikException("%s at offset %d in \"%s\"", reinterpret_cast<const char*>(message),
                          static_cast<int64_t>(offset), pattern);
    }
    // Room for the match results, sized for this pattern and written by each call of Found; one
    // object therefore serves one thread at a time.
    Match = pcre2_match_data_create_from_pattern(Code, nullptr);
  }
  ~TPattern() {
    pcre2_match_data_free(Match);
    pcre2_code_free(Code);
  }
  // A copy would hold the same two pointers and free them a second time.
  TPattern(const TPattern&) = delete;
  TPattern& operator=(const TPattern&) = delete;

  // PCRE2 answers with a negative number for no match and for an error alike, so a search that
  // runs into a match limit counts as not found. An empty pattern is found in every text.
  bool Found(const std::string& text) const {
    return pcre2_match(Code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, Match,
                       nullptr) >= 0;
  }

private:
  pcre2_code* Code = nullptr;
  pcre2_match_data* Match = nullptr;
};

// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::u16string Utf8ToWide(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the number of bytes that follow: 0xE2 >> 4 is 14, so two
    // follow. A continuation byte in the lead's place gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    uint32_t cp = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
    // The last byte of the sequence must still lie within the text; a sequence cut off at the end
    // is malformed.
    bool ok = extra >= 0 && i + extra < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 2) ok = false;
      else cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      // Only one byte is skipped, so that the byte which broke the sequence is read afresh: C3 41
      // becomes U+FFFD and "A".
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    i += extra + 1;
    if (cp >= 0x10000) {
      // A surrogate pair for what 16 bits cannot hold: U+1F600 leaves 0xF600, whose upper ten bits
      // give D83D and lower ten DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// Walks the children of every window whose title matches, calling visit for
// those whose class matches until it returns false.
template <class F>
void WalkChildWindows(const std::string& title, const std::string& className, F visit) {
  // Compiled ahead of the window search, so that a malformed class name raises even when no title
  // matches.
  const TPattern classPattern(className);
  for (TWindowHandle parent : FindWindows(title))
    for (TWindowHandle child : WindowGetChildren(parent, true))
      if (classPattern.Found(WindowGetClassName(child)) && !visit(child)) return;
}

}  // namespace

// Handle 0 is answered here, without asking the interface.
bool WindowIsValid(TWindowHandle W) { return W != 0 && NativeInterface().IsWindowValid(W); }
bool WindowIsActive(TWindowHandle W) { return NativeInterface().IsWindowActive(W); }
bool WindowIsVisible(TWindowHandle W) { return NativeInterface().IsWindowVisible(W); }
uint32_t WindowGetPID(TWindowHandle W) { return static_cast<uint32_t>(NativeInterface().GetWindowPID(W)); }
TWindowHandle WindowGetRootWindow(TWindowHandle W) { return NativeInterface().GetRootWindow(W); }
std::string WindowGetTitle(TWindowHandle W) { return NativeInterface().GetWindowTitle(W); }
std::u16string WindowGetTitleW(TWindowHandle W) { return Utf8ToWide(WindowGetTitle(W)); }
std::string WindowGetClassName(TWindowHandle W) { return NativeInterface().GetWindowClass(W); }
std::u16string WindowGetClassNameW(TWindowHandle W) { return Utf8ToWide(WindowGetClassName(W)); }
TBox WindowGetBounds(TWindowHandle W) { return NativeInterface().GetWindowBounds(W); }
TWindowHandleArray WindowGetChildren(TWindowHandle W, bool Recursive) {
  return NativeInterface().GetWindowChildren(W, Recursive);
}
void WindowSetBounds(TWindowHandle W, TBox Bounds) { NativeInterface().SetWindowBounds(W, Bounds); }
bool WindowActivate(TWindowHandle W) { return NativeInterface().ActivateWindow(W); }

void WindowKill(TWindowHandle W) {
  const uint32_t pid = WindowGetPID(W);
  if (pid <= 1 || pid == static_cast<uint32_t>(getpid())) return;
  NativeInterface().TerminateProcess(static_cast<int32_t>(pid));
}

TWindowHandle WindowGetValidOrDesktop(TWindowHandle W) {
  return WindowIsValid(W) ? W : GetDesktopWindow();
}
TPoint WindowGetRelativeCursorPos(TWindowHandle W) { return NativeInterface().MousePosition(W); }

TWindowHandle GetDesktopWindow() { return NativeInterface().GetDesktopWindow(); }
TWindowHandle GetActiveWindow() { return NativeInterface().GetActiveWindow(); }
TWindowHandleArray GetWindows() { return NativeInterface().GetWindows(); }
TWindowHandleArray GetVisibleWindows() { return NativeInterface().GetVisibleWindows(); }
TWindowHandleArray GetTopWindows() { return NativeInterface().GetTopWindows(); }
TWindowHandle GetWindowAtCursor(const TWindowHandleArray& Exclude) {
  return NativeInterface().GetWindowAtCursor(Exclude);
}

// Window is written only on a match and keeps its value otherwise.
bool FindWindow(const std::string& Title, TWindowHandle& Window) {
  const TPattern pattern(Title);
  for (TWindowHandle w : GetWindows())
    if (pattern.Found(WindowGetTitle(w))) {
      Window = w;
      return true;
    }
  return false;
}

TWindowHandleArray FindWindows(const std::string& Title) {
  const TPattern pattern(Title);
  TWindowHandleArray result;
  for (TWindowHandle w : GetWindows())
    if (pattern.Found(WindowGetTitle(w))) result.push_back(w);
  return result;
}

bool FindChildWindow(const std::string& Title, const std::string& ClassName, TWindowHandle& Child) {
  bool found = false;
  WalkChildWindows(Title, ClassName, [&](TWindowHandle w) {
    Child = w;
    found = true;
    // Ends the whole walk, the remaining parents included, so Child is the first match.
    return false;
  });
  return found;
}

TWindowHandleArray FindChildWindows(const std::string& Title, const std::string& ClassName) {
  TWindowHandleArray result;
  WalkChildWindows(Title, ClassName, [&](TWindowHandle w) {
    result.push_back(w);
    return true;
  });
  return result;
}
