// What a script reads pixels from and sends input to: the desktop or a window,
// an image, or a plugin's source. Every kind fills one table of 15 operations;
// the target adds what all kinds share: the missing-operation error, the
// validity check with its retries through event handlers, events, input
// options, a frozen copy of pixels, a custom client area and two locks.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/baseclass.h"
#include "core/threading.h"
#include "geometry/box.h"
#include "geometry/matrix.h"
#include "geometry/point.h"
#include "geometry/quad.h"
#include "image/colormath.h"
#include "image/colormath_distance.h"
#include "target/finders/dtm.h"
#include "target/finders/finder_color.h"
#include "target/platform/keycodes.h"
#include "target/platform/nativeinterface.h"
#include "target/target_kova.h"
#include "target/target_plugin.h"

class TTavikImage;
class TTavikTarget;

enum class ETavikTargetKind : uint8_t { NONE, IMAGE, WINDOW, KOVA, PLUGIN };
const char* TargetKindName(ETavikTargetKind Kind);

// X(name, result, parameters...): the operation table, in slot order. Every
// operation takes the kind's target pointer first.
#define TAVIK_TARGET_OPERATIONS(X)                                                              \
  X(GetDimensions, void, int32_t& Width, int32_t& Height)                                       \
  X(GetImageData, bool, int32_t X, int32_t Y, int32_t Width, int32_t Height, TColorBGRA*& Data, \
    int32_t& DataWidth)                                                                         \
  X(IsValid, bool)                                                                              \
  X(IsFocused, bool)                                                                            \
  X(Focus, bool)                                                                                \
  X(KeyDown, void, EKeyCode Key)                                                                \
  X(KeyUp, void, EKeyCode Key)                                                                  \
  X(KeySend, void, const char* Text, int32_t TextLength, const int32_t* SleepTimes)             \
  X(KeyPressed, bool, EKeyCode Key)                                                             \
  X(MouseTeleport, void, TPoint P)                                                              \
  X(MousePosition, TPoint)                                                                      \
  X(MousePressed, bool, EMouseButton Button)                                                    \
  X(MouseDown, void, EMouseButton Button)                                                       \
  X(MouseUp, void, EMouseButton Button)                                                         \
  X(MouseScroll, void, int32_t Scrolls)

enum class ETargetOperation : uint8_t {
#define TAVIK_TARGET_OP_ENUM(name, ...) name,
  TAVIK_TARGET_OPERATIONS(TAVIK_TARGET_OP_ENUM)
#undef TAVIK_TARGET_OP_ENUM
};

struct TTargetOperations {
#define TAVIK_TARGET_OP_FIELD(name, result, ...) result (*name)(void* Target __VA_OPT__(, ) __VA_ARGS__) = nullptr;
  TAVIK_TARGET_OPERATIONS(TAVIK_TARGET_OP_FIELD)
#undef TAVIK_TARGET_OP_FIELD
  bool Has(ETargetOperation Op) const;
};
const char* TargetOperationName(ETargetOperation Op);

// Input options; scripts read and write the fields directly.
struct TTavikTargetOptions {
  bool ForceFocus = false;
  int32_t MousePressMin = 40;
  int32_t MousePressMax = 220;
  double MouseSpeed = 10.0;
  double MouseGravity = 12.0;
  double MouseWind = 4.0;
  int32_t MouseTimeout = 15000;
  int32_t KeyPressMin = 20;
  int32_t KeyPressMax = 125;
};

enum class ETargetEvent : int32_t { TARGET_CHANGE, TARGET_INVALID, TARGET_RESIZE, MOUSE_TELEPORT, MOUSE_BUTTON };
constexpr int TARGET_EVENT_COUNT = 5;

// Only EventType and the sub-record of that event are set; the rest is zero.
// Scripts read it in this layout: the empty parts take no bytes.
struct TTargetEventData {
  ETargetEvent EventType{};
  struct { int32_t Width, Height; } TargetResize{};
  [[no_unique_address]] struct {} TargetChange{};
  [[no_unique_address]] struct {} TargetInvalid{};
  struct { EMouseButton Button; bool Down; } MouseButton{};
  struct { int32_t X, Y; } MouseTeleport{};
};

// Called with the target, the entry's own copy of the data given to AddEvent
// (nullptr when none) and the event.
using TTargetEventHandler = std::function<void(TTavikTarget& Target, void* Data, const TTargetEventData& Event)>;

class TTavikTargetEventManager {
public:
  // Reuses the lowest free entry of that kind, so indexes stay stable.
  int32_t AddEvent(ETargetEvent Event, TTargetEventHandler Handler, const void* Data, int32_t DataSize);
  // Indexes outside the kind's entries are ignored; the list does not shrink.
  void RemoveEvent(ETargetEvent Event, int32_t Index);
  bool HasHandlers(ETargetEvent Event) const;
  // Calls every handler of the event's kind in index order.
  void Fire(TTavikTarget& Target, const TTargetEventData& Event);

private:
  struct TEntry {
    TTargetEventHandler Handler;
    std::vector<uint8_t> Data;
  };
  std::vector<TEntry> Entries[TARGET_EVENT_COUNT];
};

// Holds a target lock for a scope.
class TTargetLock {
public:
  explicit TTargetLock(TEnterableLock& Lock) : FLock(Lock) { FLock.Enter(); }
  ~TTargetLock() { FLock.Leave(); }
  TTargetLock(const TTargetLock&) = delete;
  TTargetLock& operator=(const TTargetLock&) = delete;

private:
  TEnterableLock& FLock;
};

// Thrown by a kind's input operation whose window went away during the
// input; the target reports it as it reports any invalid target.
struct ETargetGone {};

// The window of the WINDOW kind. A new target starts on the desktop, whose
// window is looked up at its first use: a target that is never used opens no
// display and loads no X library.
class TWindowTargetSource {
public:
  void SetDesktopOnFirstUse();
  void Set(TWindowHandle Window);
  TWindowHandle Handle();
  // The desktop's window, which never goes away; also while it is not yet
  // looked up.
  bool IsDesktop();

private:
  TWindowHandle FHandle = 0;
  std::atomic<bool> FDesktopPending{false};
};

class TTavikTarget : public TTavikBaseClass {
public:
  TTavikTarget();
  ~TTavikTarget() override;

  void SetDesktop();
  void SetWindow(TWindowHandle Window);
  // Takes ownership of Image: it is freed when the kind changes again and
  // with the target.
  void SetImage(TTavikImage* Image);
  // Loads the library each time, even the same one again. A failed load
  // leaves the kind set and no operations, so every later use reports that
  // the target cannot do it.
  void SetKOVA(const std::string& Plugin, const std::string& Args);
  void SetPlugin(const std::string& Plugin, const std::string& Args);
  // Also receives the plugin's debug canvas (nil when it gives none); one
  // created for automatic resizing is kept at the target's size by a thread
  // that lives as long as this kind.
  void SetPlugin(const std::string& Plugin, const std::string& Args, TTavikExternalCanvas*& Canvas);

  int32_t AddEvent(ETargetEvent Event, TTargetEventHandler Handler, const void* Data = nullptr,
                   int32_t DataSize = 0);
  void RemoveEvent(ETargetEvent Event, int32_t Index);

  bool IsValid();
  bool IsFocused();
  bool Focus();
  void GetDimensions(int32_t& Width, int32_t& Height);
  int32_t Width();
  int32_t Height();
  TBox Bounds();  // [0, 0, Width - 1, Height - 1]
  std::string ToString();

  // Input; each takes the input lock (re-entrant) around its operation.
  void MouseTeleport(TPoint P);
  void MouseDown(EMouseButton Button);
  void MouseUp(EMouseButton Button);
  void MouseClick(EMouseButton Button);
  void MouseScroll(int32_t Scrolls);
  bool MousePressed(EMouseButton Button);
  TPoint MouseXY();
  void SetMouseXY(TPoint P);
  int32_t MouseX() { return MouseXY().X; }
  int32_t MouseY() { return MouseXY().Y; }
  void SetMouseX(int32_t X);
  void SetMouseY(int32_t Y);
  void MouseMove(TPoint Dest);
  // To a point crowded toward the centre of the area, unless the pointer is
  // already inside it and ForcedMove is False.
  void MouseMove(TBox Box, bool ForcedMove = false);
  void MouseMove(const TQuad& Quad, bool ForcedMove = false);
  void KeyDown(EKeyCode Key);
  void KeyUp(EKeyCode Key);
  void KeyPress(EKeyCode Key);
  void KeySend(const std::string& Text);
  bool KeyPressed(EKeyCode Key);
  static EKeyCode KeyCodeFromChar(char C);

  // Image access. A True GetImageData must be paired with FreeImageData.
  bool ResolveBounds(TBox& Bounds);
  bool GetImageData(TBox& Bounds, TColorBGRA*& Data, int32_t& DataWidth);
  void FreeImageData(TColorBGRA* Data);
  void FreezeImage(TBox Bounds = {-1, -1, -1, -1});
  void UnFreezeImage();
  bool IsImageFrozen() const { return !FrozenData.empty(); }
  // The area as a new image with opaque pixels; an empty image when the area
  // resolves to nothing. Under the image lock.
  std::unique_ptr<TTavikImage> GetImage(TBox Bounds = {-1, -1, -1, -1});
  // The area as captured, alpha untouched; no lock of its own.
  bool CaptureImage(TBox& Bounds, std::unique_ptr<TTavikImage>& Image);
  // Points (in target coordinates) whose colour changed between two captures
  // WaitTime milliseconds apart. Holds the image lock throughout.
  TPointArray GetPixelDifference(int32_t WaitTime, float Tolerance = 0, TBox Bounds = {-1, -1, -1, -1});
  // FindTemplateOnTarget under the image lock (target_findtemplate.cpp).
  TPoint FindTemplate(const TTavikImage& Templ, float& Match, TBox Bounds = {-1, -1, -1, -1});

  // Finding (target_find.cpp). Each holds the image lock for the search and
  // returns target coordinates, except FindEdges, whose points are relative
  // to the resolved area. RGB with unit weights where no space is given.
  TPointArray FindColor(TColor Color, float Tolerance, TBox Bounds = {-1, -1, -1, -1});
  TPointArray FindColor(const TColorTolerance& Color, TBox Bounds = {-1, -1, -1, -1});
  int32_t CountColor(TColor Color, float Tolerance, TBox Bounds = {-1, -1, -1, -1});
  int32_t CountColor(const TColorTolerance& Color, TBox Bounds = {-1, -1, -1, -1});
  // True once MinCount matching pixels are counted.
  bool HasColor(TColor Color, float Tolerance, int32_t MinCount = 1, TBox Bounds = {-1, -1, -1, -1});
  bool HasColor(const TColorTolerance& Color, int32_t MinCount = 1, TBox Bounds = {-1, -1, -1, -1});
  TSingleMatrix MatchColor(TColor Color, EColorSpace ColorSpace, const TChannelMultipliers& Multipliers,
                           TBox Bounds = {-1, -1, -1, -1});
  // -1 when the point cannot be read.
  TColor GetColor(TPoint P);
  TColorArray GetColors(const TPointArray& Points);
  TIntegerMatrix GetColorsMatrix(TBox Bounds = {-1, -1, -1, -1});
  TPointArray FindEdges(float MinDiff, EColorSpace ColorSpace, const TChannelMultipliers& Multipliers,
                        TBox Bounds = {-1, -1, -1, -1});
  TPointArray FindEdges(float MinDiff, TBox Bounds = {-1, -1, -1, -1});
  int32_t GetBrightness(ETavikTargetBrightnessAlgo Algo, TBox Bounds = {-1, -1, -1, -1});
  TPointArray FindImageEx(const TTavikImage& Image, float Tolerance, int32_t MaxToFind = -1,
                          TBox Bounds = {-1, -1, -1, -1});
  TPointArray FindImageEx(const TTavikImage& Image, float Tolerance, EColorSpace ColorSpace,
                          const TChannelMultipliers& Multipliers, int32_t MaxToFind = -1,
                          TBox Bounds = {-1, -1, -1, -1});
  // The first fit, or (-1, -1).
  TPoint FindImage(const TTavikImage& Image, float Tolerance, TBox Bounds = {-1, -1, -1, -1});
  TPoint FindImage(const TTavikImage& Image, float Tolerance, EColorSpace ColorSpace,
                   const TChannelMultipliers& Multipliers, TBox Bounds = {-1, -1, -1, -1});
  // The DTM is normalised in place when it is valid.
  TPointArray FindDTMEx(TDTM& DTM, int32_t MaxToFind = -1, TBox Bounds = {-1, -1, -1, -1});
  TPoint FindDTM(TDTM& DTM, TBox Bounds = {-1, -1, -1, -1});
  TPointArray FindDTMRotatedEx(TDTM& DTM, double StartDegrees, double EndDegrees, double Step,
                               TDoubleArray& FoundDegrees, int32_t MaxToFind = -1, TBox Bounds = {-1, -1, -1, -1});
  TPoint FindDTMRotated(TDTM& DTM, double StartDegrees, double EndDegrees, double Step, TDoubleArray& FoundDegrees,
                        TBox Bounds = {-1, -1, -1, -1});

  ETavikTargetKind Kind() const { return FKind; }
  TWindowHandle Window() { return FWindow.Handle(); }
  TTavikImage* Image() const { return FImage; }
  const TTavikPluginTarget& PluginTarget() const { return FPlugin; }
  const TKOVATarget& KOVATarget() const { return FKOVA; }
  TTavikTargetOptions& Options() { return FOptions; }
  const TTargetOperations& Operations() const { return FOperations; }

  // [0, 0, 0, 0] is none; boxes are then taken relative to this area.
  TBox CustomClientArea{0, 0, 0, 0};

  TEnterableLock InputLock;
  TEnterableLock ImageLock;

private:
  void ChangeKind(ETavikTargetKind Kind);
  // Raises "Target \"%s\" cannot %s" when the kind has no such operation.
  void CheckOperation(ETargetOperation Op) const;
  void CheckValidity();
  // The operation check, and for a window other than the desktop the
  // validity check: input never goes to a window that is gone.
  void CheckInput(ETargetOperation Op);
  // With ForceFocus on, brings the focus into the window before input Op;
  // raises when it cannot, so that no input reaches another window.
  void FocusIfForced(ETargetOperation Op);
  // Raises for input Op whose window went or hid while it was sent.
  [[noreturn]] void RaiseWindowLost(ETargetOperation Op);
  // A press or a release, with its event, through the kind's operation.
  void SendMouseButton(EMouseButton Button, bool Down);
  void Fire(const TTargetEventData& Event) { FEvents.Fire(*this, Event); }
  // The end of every successful setter.
  void Changed(void* Target, const TTargetOperations& Operations);

  ETavikTargetKind FKind = ETavikTargetKind::NONE;
  TTavikImage* FImage = nullptr;
  TWindowTargetSource FWindow;
  TKOVATarget FKOVA;
  TTavikPluginTarget FPlugin;
  void* FTarget = nullptr;
  TTargetOperations FOperations;
  TTavikTargetOptions FOptions;
  TBox FrozenBounds{0, 0, 0, 0};
  int32_t FrozenDataWidth = 0;
  std::vector<TColorBGRA> FrozenData;
  TTavikTargetEventManager FEvents;
  int32_t LastWidth = 0;
  int32_t LastHeight = 0;
};

// The kinds' operation tables.
TTargetOperations WindowTargetOperations();
TTargetOperations ImageTargetOperations();
TTargetOperations KOVATargetOperations();
TTargetOperations PluginTargetOperations();
// The IMAGE kind's part of ToString, and the release of the image it owns.
std::string ImageTargetDescription(const TTavikImage* Image);
void DeleteOwnedImage(TTavikImage* Image);

// The operations of the library kinds, all but IsFocused and Focus (their
// sources have no focus of their own), for a unit that defines functions of
// these names.
#define TAVIK_LIBRARY_TARGET_OPERATIONS(ops)                                                    \
  ops.GetDimensions = &GetDimensions;                                                           \
  ops.GetImageData = &GetImageData;                                                             \
  ops.IsValid = &IsValid;                                                                       \
  ops.KeyDown = &KeyDown;                                                                       \
  ops.KeyUp = &KeyUp;                                                                           \
  ops.KeySend = &KeySend;                                                                       \
  ops.KeyPressed = &KeyPressed;                                                                 \
  ops.MouseTeleport = &MouseTeleport;                                                           \
  ops.MousePosition = &MousePosition;                                                           \
  ops.MousePressed = &MousePressed;                                                             \
  ops.MouseDown = &MouseDown;                                                                   \
  ops.MouseUp = &MouseUp;                                                                       \
  ops.MouseScroll = &MouseScroll

// The best TM_CCOEFF_NORMED placement of Templ in the area, in target
// coordinates, with its score in Match; (-1, -1) with Match 0 when the area
// cannot be captured.
TPoint FindTemplateOnTarget(TTavikTarget& Target, const TTavikImage& Templ, float& Match, TBox Bounds);
