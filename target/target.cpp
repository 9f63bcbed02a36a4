/*
 * Dispatches every use of a target (desktop window, image or plugin) through a table of operations
 * that each setter installs together with the pointer those operations work on. A setter first has
 * ChangeKind drop the previous target, then stores the new one and has Changed publish it and fire
 * the change event. Calls that use the target check first that the table has the operation, and
 * reading dimensions also checks that the target is still valid. Handlers run synchronously on the
 * calling thread and may switch the target while a check is in progress.
 */
#include "target/target.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/base.h"

namespace {

// Indexed by the value of ETavikTargetKind, so the order here must follow the enum.
constexpr const char* KindNames[] = {"NONE", "IMAGE", "WINDOW", "KOVA", "PLUGIN"};

constexpr const char* OperationNames[] = {
#define TAVIK_TARGET_OP_NAME(name, ...) #name,
    TAVIK_TARGET_OPERATIONS(TAVIK_TARGET_OP_NAME)
#undef TAVIK_TARGET_OP_NAME
};

constexpr int INVALID_RETRIES = 5;
constexpr int INVALID_RETRY_WAIT_MS = 100;

}  // namespace

const char* TargetKindName(ETavikTargetKind Kind) { return KindNames[static_cast<int>(Kind)]; }

const char* TargetOperationName(ETargetOperation Op) { return OperationNames[static_cast<int>(Op)]; }

// The switch is generated from the same list as the names, so an operation added there is covered
// here too; a value outside the list counts as absent.
bool TTargetOperations::Has(ETargetOperation Op) const {
  switch (Op) {
#define TAVIK_TARGET_OP_HAS(name, ...) \
  case ETargetOperation::name:         \
    return name != nullptr;
    TAVIK_TARGET_OPERATIONS(TAVIK_TARGET_OP_HAS)
#undef TAVIK_TARGET_OP_HAS
  }
  return false;
}

// Reuses the first slot without a handler before growing the list: with slots 0 to 2 and slot 1
// removed, the next handler gets index 1. The data is copied, so the caller's buffer may go away
// after the call.
int32_t TTavikTargetEventManager::AddEvent(ETargetEvent Event, TTargetEventHandler Handler,
                                           const void* Data, int32_t DataSize) {
  std::vector<TEntry>& entries = Entries[static_cast<int>(Event)];
  size_t index = 0;
  while (index < entries.size() && entries[index].Handler) ++index;
  if (index == entries.size()) entries.emplace_back();
  TEntry& entry = entries[index];
  entry.Handler = std::move(Handler);
  entry.Data.clear();
  if (DataSize > 0 && Data) {
    const auto* bytes = static_cast<const uint8_t*>(Data);
    entry.Data.assign(bytes, bytes + DataSize);
  }
  return static_cast<int32_t>(index);
}

// Blanks the slot instead of erasing it, because erasing would shift the later entries and spoil
// the indices their owners hold. An index out of range is ignored.
void TTavikTargetEventManager::RemoveEvent(ETargetEvent Event, int32_t Index) {
  std::vector<TEntry>& entries = Entries[static_cast<int>(Event)];
  if (Index < 0 || Index >= static_cast<int32_t>(entries.size())) return;
  entries[Index].Handler = nullptr;
  entries[Index].Data.clear();
  entries[Index].Data.shrink_to_fit();
}

bool TTavikTargetEventManager::HasHandlers(ETargetEvent Event) const {
  for (const TEntry& e : Entries[static_cast<int>(Event)])
    if (e.Handler) return true;
  return false;
}

void TTavikTargetEventManager::Fire(TTavikTarget& Target, const TTargetEventData& Event) {
  std::vector<TEntry>& entries = Entries[static_cast<int>(Event.EventType)];
  // By index: a handler may add or remove handlers while we walk.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].Handler) continue;
    // A copy, since the running handler may remove its own entry or add one that makes the vector
    // reallocate, either of which would destroy the callable in the middle of its call.
    TTargetEventHandler handler = entries[i].Handler;
    handler(Target, entries[i].Data.empty() ? nullptr : entries[i].Data.data(), Event);
  }
}

void TWindowTargetSource::SetDesktopOnFirstUse() { FDesktopPending.store(true, std::memory_order_release); }

void TWindowTargetSource::Set(TWindowHandle Window) {
  FHandle = Window;
  // Cleared after the handle is stored: a thread that sees the flag down with an acquire load also
  // sees the new handle.
  FDesktopPending.store(false, std::memory_order_release);
}

TWindowHandle TWindowTargetSource::Handle() {
  if (FDesktopPending.load(std::memory_order_acquire)) {
    // Threads sharing a target may use it first at the same time.
    static std::mutex Resolving;
    std::lock_guard<std::mutex> Guard(Resolving);
    // Checked again under the lock, as another thread may have resolved the handle while this one
    // waited; relaxed is enough here because the mutex gives the ordering.
    if (FDesktopPending.load(std::memory_order_relaxed)) {
      FHandle = NativeInterface().GetDesktopWindow();
      FDesktopPending.store(false, std::memory_order_release);
    }
  }
  return FHandle;
}

// A pending desktop answers true without being resolved, so asking leaves the handle unset.
bool TWindowTargetSource::IsDesktop() {
  return FDesktopPending.load(std::memory_order_acquire) || FHandle == NativeInterface().GetDesktopWindow();
}

// As SetDesktop, with the desktop's window looked up at first use. Nobody
// can have added a handler yet, so the change event reaches no one.
TTavikTarget::TTavikTarget() {
  FKind = ETavikTargetKind::WINDOW;
  FWindow.SetDesktopOnFirstUse();
  Changed(&FWindow, WindowTargetOperations());
}

TTavikTarget::~TTavikTarget() { ChangeKind(ETavikTargetKind::NONE); }

// Runs before the new target is stored, since it decides by the old FKind whether an image has to
// be given up.
void TTavikTarget::ChangeKind(ETavikTargetKind Kind) {
  if (FKind == ETavikTargetKind::IMAGE && FImage) {
    DeleteOwnedImage(FImage);
    FImage = nullptr;
  }
  // Stops a debug canvas's resizing thread; the libraries stay loaded and
  // their targets are never released.
  FPlugin = TTavikPluginTarget{};
  FKOVA = TKOVATarget{};
  FOperations = TTargetOperations{};
  FKind = Kind;
}

// Target and operations are in place before the event fires, so a handler already works with the
// new target.
void TTavikTarget::Changed(void* Target, const TTargetOperations& Operations) {
  FTarget = Target;
  FOperations = Operations;
  TTargetEventData event;
  event.EventType = ETargetEvent::TARGET_CHANGE;
  Fire(event);
}

void TTavikTarget::SetDesktop() { SetWindow(NativeInterface().GetDesktopWindow()); }

void TTavikTarget::SetWindow(TWindowHandle Window) {
  if (FKind == ETavikTargetKind::WINDOW && FWindow.Handle() == Window) return;
  ChangeKind(ETavikTargetKind::WINDOW);
  FWindow.Set(Window);
  Changed(&FWindow, WindowTargetOperations());
}

void TTavikTarget::SetImage(TTavikImage* Image) {
  // Setting the same image again must stop here, or ChangeKind would pass to DeleteOwnedImage the
  // very image about to be stored.
  if (FKind == ETavikTargetKind::IMAGE && FImage == Image) return;
  ChangeKind(ETavikTargetKind::IMAGE);
  FImage = Image;
  Changed(Image, ImageTargetOperations());
}

// Unlike SetWindow and SetImage, makes no comparison with the current target: equal arguments
// still request a new one and fire the change event.
void TTavikTarget::SetKOVA(const std::string& Plugin, const std::string& Args) {
  ChangeKind(ETavikTargetKind::KOVA);
  FKOVA = SetTargetKOVA(Plugin, Args);
  Changed(&FKOVA, KOVATargetOperations());
}

void TTavikTarget::SetPlugin(const std::string& Plugin, const std::string& Args) {
  ChangeKind(ETavikTargetKind::PLUGIN);
  FPlugin = RequestPluginTarget(Plugin, Args);
  Changed(&FPlugin, PluginTargetOperations());
}

void TTavikTarget::SetPlugin(const std::string& Plugin, const std::string& Args, TTavikExternalCanvas*& Canvas) {
  ChangeKind(ETavikTargetKind::PLUGIN);
  FPlugin = RequestPluginTarget(Plugin, Args, Canvas);
  Changed(&FPlugin, PluginTargetOperations());
}

int32_t TTavikTarget::AddEvent(ETargetEvent Event, TTargetEventHandler Handler, const void* Data,
                               int32_t DataSize) {
  return FEvents.AddEvent(Event, std::move(Handler), Data, DataSize);
}

void TTavikTarget::RemoveEvent(ETargetEvent Event, int32_t Index) { FEvents.RemoveEvent(Event, Index); }

void TTavikTarget::CheckOperation(ETargetOperation Op) const {
  if (!FOperations.Has(Op))
    RaiseTavikException("Target \"%s\" cannot %s", TargetKindName(FKind), TargetOperationName(Op));
}

bool TTavikTarget::IsValid() {
  CheckOperation(ETargetOperation::IsValid);
  return FOperations.IsValid(FTarget);
}

bool TTavikTarget::IsFocused() {
  CheckOperation(ETargetOperation::IsFocused);
  return FOperations.IsFocused(FTarget);
}

bool TTavikTarget::Focus() {
  CheckOperation(ETargetOperation::Focus);
  return FOperations.Focus(FTarget);
}

// With a TARGET_INVALID handler present, waits 100 ms, fires and tests again, up to five times, so
// about 500 ms plus the handlers' time pass before it raises. A handler can rescue the call by
// setting another target, because IsValid reads the current one anew.
void TTavikTarget::CheckValidity() {
  if (IsValid()) return;
  if (FEvents.HasHandlers(ETargetEvent::TARGET_INVALID)) {
    TTargetEventData event;
    event.EventType = ETargetEvent::TARGET_INVALID;
    for (int i = 0; i < INVALID_RETRIES; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(INVALID_RETRY_WAIT_MS));
      Fire(event);
      if (IsValid()) return;
    }
  }
  RaiseTavikException("Target is invalid: %s", ToString());
}

void TTavikTarget::CheckInput(ETargetOperation Op) {
  CheckOperation(Op);
  // Input for a window that is gone would reach whatever lies at its last
  // place on the desktop: a window target must still exist, as for reading.
  if (FKind == ETavikTargetKind::WINDOW && !FWindow.IsDesktop()) CheckValidity();
}

void TTavikTarget::GetDimensions(int32_t& Width, int32_t& Height) {
  CheckOperation(ETargetOperation::GetDimensions);
  CheckValidity();
  Width = 0;
  Height = 0;
  FOperations.GetDimensions(FTarget, Width, Height);
  if (Width != LastWidth || Height != LastHeight) {
    // Recorded before firing, so a handler that asks for the dimensions again finds them unchanged
    // and does not set off the event endlessly. Switching targets leaves the recorded size alone,
    // so a new target of another size also reports a resize when next measured.
    LastWidth = Width;
    LastHeight = Height;
    TTargetEventData event;
    event.EventType = ETargetEvent::TARGET_RESIZE;
    event.TargetResize = {Width, Height};
    Fire(event);
  }
}

int32_t TTavikTarget::Width() {
  int32_t w, h;
  GetDimensions(w, h);
  return w;
}

int32_t TTavikTarget::Height() {
  int32_t w, h;
  GetDimensions(w, h);
  return h;
}

TBox TTavikTarget::Bounds() {
  int32_t w, h;
  GetDimensions(w, h);
  // The corners are inclusive: 800 by 600 gives 0, 0, 799, 599, and an empty target gives -1 for
  // the far corner.
  return TBox{0, 0, w - 1, h - 1};
}

std::string TTavikTarget::ToString() {
  std::string text = Format("%p - ", static_cast<const void*>(this));
  switch (FKind) {
    case ETavikTargetKind::NONE:
      return text + "NONE";
    case ETavikTargetKind::IMAGE:
      return text + ImageTargetDescription(FImage);
    case ETavikTargetKind::WINDOW:
      // Uses IsValid and not CheckValidity, which builds its error text with this method and would
      // recurse.
      return text + Format("WINDOW: Handle=%d, Valid: %s", FWindow.Handle(), BooleanToString(IsValid()));
    case ETavikTargetKind::KOVA:
      return text + Format("KOVA: File=\"%s\" Target=%p", FKOVA.FileName, FKOVA.Target);
    case ETavikTargetKind::PLUGIN:
      return text + Format("PLUGIN: File=\"%s\" Target=%p", FPlugin.FileName, FPlugin.Target);
  }
  return text + TargetKindName(FKind);
}
