// The root of the widget layer's class tree: every class knows its name and
// its parent (for ClassName and for which handles a variable accepts), every
// object is listed while it lives (so that a stale handle is refused rather
// than read), and events are (code, data) pairs that native code calls as
// code(data, args...).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gui {

struct TClassInfo {
  const char* Name;
  const TClassInfo* Parent;
  bool InheritsFrom(const TClassInfo* ancestor) const;
};

// In a class body: its class record and the override that reports it.
#define GUI_CLASS(Self, Base)                                        \
public:                                                              \
  static inline const ::gui::TClassInfo ClassInfo{#Self, &Base::ClassInfo}; \
  const ::gui::TClassInfo& Class() const override { return ClassInfo; } \
                                                                     \
private:

class TObject {
public:
  static inline const TClassInfo ClassInfo{"TObject", nullptr};
  TObject();
  virtual ~TObject();
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;

  virtual const TClassInfo& Class() const { return ClassInfo; }
  std::string ClassName() const { return Class().Name; }
  // Whether object is a layer object that still lives (any thread).
  static bool IsLive(const void* object);
};

// A handler: a code address called with the data pointer first.
struct TMethod {
  void* Code = nullptr;
  void* Data = nullptr;
  explicit operator bool() const { return Code != nullptr; }
};

template <class... A>
struct TEvent : TMethod {
  TEvent& operator=(const TMethod& m) {
    Code = m.Code;
    Data = m.Data;
    return *this;
  }
  void operator()(A... args) const {
    if (Code) reinterpret_cast<void (*)(void*, A...)>(Code)(Data, args...);
  }
};
using TNotifyEvent = TEvent<TObject*>;

// Runs a handler raised by the toolkit (paint, input, timers): no exception
// may unwind through Qt, so a handler's error becomes an output line.
template <class F>
void Dispatch(F&& handler);
void ReportHandlerError(const char* what);

template <class F>
void Dispatch(F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ReportHandlerError(e.what());
  } catch (...) {
    ReportHandlerError("Unknown exception");
  }
}

// Components: an owner frees what it owns; a freed component leaves its
// owner's list.
class TComponent : public TObject {
  GUI_CLASS(TComponent, TObject)
public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  int32_t ComponentCount() const { return static_cast<int32_t>(FComponents.size()); }
  TComponent* GetComponent(int32_t index) const;
  // Case-insensitive; nil when none is named so.
  TComponent* FindComponent(const std::string& name) const;
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

  const std::string& Name() const { return FName; }
  // Raises on a name that is no identifier, or one a sibling already has.
  virtual void SetName(const std::string& name);
  intptr_t Tag = 0;

private:
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  std::string FName;
};

bool SameText(const std::string& a, const std::string& b);

}  // namespace gui
