// What the GUI class units share: the native class record of each layer
// class, and rows whose wrapper runs on the GUI thread. Widgets belong to
// the GUI thread, so every row that touches one (constructors included)
// runs there with the calling thread waiting and any error carried back;
// string lists, streams and lone graphics objects use the plain rows and
// stay on the caller.
#pragma once

#include "bindings/binding.h"
#include "geometry/point.h"
#include "host/scriptcompiler.h"
#include "ide/widgets/gui_application.h"
#include "ide/widgets/gui_graphics.h"
#include "ide/widgets/gui_object.h"

// Made once per layer class, with its ancestors.
const TNativeClass* NativeClassOf(const gui::TClassInfo& info);

template <class T>
TDeclaration LazClass(const char* name, const char* parent) {
  return Class(name, parent, NativeClassOf(T::ClassInfo));
}

// A class argument where nil is allowed (an owner, a parent to leave);
// a freed object is still refused.
template <class T>
T* Nilable(void* object) {
  if (object != nullptr && !gui::TObject::IsLive(object)) RaiseTavikException("Object was freed");
  return static_cast<T*>(object);
}

inline ::TPoint ToScript(gui::TPoint p) { return {p.X, p.Y}; }
inline gui::TPoint FromScript(::TPoint p) { return {p.X, p.Y}; }

template <TFixedText Header, auto Fn>
void WrapOnGui(void** params, void* result) {
  gui::Sync([&] { WrapNative<Header, Fn>(params, result); });
}

// Runs the row's wrapper on the GUI thread, the caller waiting.
struct TCallOnGui {
  template <TFixedText Header, auto Fn>
  static constexpr TScriptNative Wrapper = &WrapOnGui<Header, Fn>;
};

template <TFixedText Header, auto Fn>
TDeclaration GFunc() {
  return Func<Header, Fn, TCallOnGui>();
}

template <TFixedText Owner, TFixedText Name, TFixedText Typ, auto Getter, auto Setter>
TDeclaration GProperty() {
  return Property<Owner, Name, Typ, Getter, Setter, TCallOnGui>();
}

template <TFixedText Owner, TFixedText Name, TFixedText Params, TFixedText Typ, auto Getter, auto Setter>
TDeclaration GIndexedProperty() {
  return IndexedProperty<Owner, Name, Params, Typ, Getter, Setter, TCallOnGui>();
}

template <TFixedText Owner, TFixedText Params, auto Fn>
TDeclaration GConstructor() {
  return Constructor<Owner, Params, Fn, false, TCallOnGui>();
}

// An event property: the 16-byte handler read and written as it stands.
#define LAZ_EVENT(Owner, Cls, Name, Typ) \
  GProperty<Owner, #Name, Typ, [](Cls* self) -> gui::TMethod { return self->Name; }, \
            [](Cls* self, gui::TMethod m) { self->Name = m; }>()
// OnMouseMove, set through the control so that it also gets the moves
// made without a button.
#define LAZ_MOUSEMOVE_EVENT(Owner, Cls) \
  GProperty<Owner, "OnMouseMove", "TLazMouseMoveEvent", [](Cls* self) -> gui::TMethod { return self->OnMouseMove; }, \
            [](Cls* self, gui::TMethod m) { self->SetOnMouseMove(m); }>()
// A plain field property on the GUI thread.
#define LAZ_FIELD(Owner, Cls, Name, Typ) \
  GProperty<Owner, #Name, Typ, [](Cls* self) { return self->Name; }, [](Cls* self, decltype(Cls::Name) v) { self->Name = v; }>()
// A getter/setter pair named Name and SetName.
#define LAZ_PROP(Owner, Cls, Name, Typ) \
  GProperty<Owner, #Name, Typ, [](Cls* self) { return self->Name(); }, \
            [](Cls* self, std::remove_cvref_t<decltype(std::declval<Cls>().Name())> v) { self->Set##Name(v); }>()
#define LAZ_READ(Owner, Cls, Name, Typ) GProperty<Owner, #Name, Typ, [](Cls* self) { return self->Name(); }, nullptr>()
// A component's constructor: Create(AOwner), nil allowed.
#define LAZ_CONSTRUCTOR(Owner, Params, Cls) \
  GConstructor<Owner, Params, [](void* owner) { return new Cls(Nilable<gui::TComponent>(owner)); }>()
