// The frame every import unit is written in: a unit is one table of
// declarations in the order the compiler must see them, and everything else
// (the registration, the native wrapper of each routine and the dump record)
// is generated from that table.
//
// Writing a unit: fill the unit's own file bindings/import_<name>.cpp (its
// slot in the registration order and its dump section are already in
// bindings/imports.h; never move a slot):
//
//   void ImportPoint(TTavikScript& script) {
//     static const TDeclaration table[] = {
//         Type<TPoint>("TPoint", "record X, Y: Integer; end"),   // size checked
//         Type("TPointArray", "array of TPoint"),
//         Func<"function TPoint.Offset(X, Y: Integer): TPoint; overload;",
//              [](TPoint self, int32_t x, int32_t y) { return TPoint{self.X + x, self.Y + y}; }>(),
//         Func<"procedure TThing.Free;", [](TThing*& self) { delete self; self = nullptr; }>(),
//         Property<"TBaseClass", "Name", "String", getter, setter>(),   // nullptr: read-only
//         Magic<"_ArrayMin", "TIntegerArray", "Integer", [](const TIntegerArray& a) { return ArrayMin(a); }>(),
//         Source("function TColor.R: Byte;", "begin\n  Result := Self and $FF;\nend;"),
//         Variable("IDENTITY", "TMatrix4", &Identity),           // over native storage
//         Method<"function GetPID: Int32;", [](TTavikScript& s) { RequireCommunication(s, "GetPID"); ... }>(),
//         Section(""),                                           // later rows land in "!Tavik"
//     };
//     Declare(script, table);
//   }
//
// The header text is the declaration exactly as scripts and dumps see it;
// the native is any function or captureless lambda. Its C++ signature says
// how each Params entry is read and the result stored (TScriptValue below):
//   T or const T&      a value parameter (or const/constref), read by copy;
//   T& (non-const)     var/out: read, passed, written back after the call;
//   TOut<T>&           out: starts empty whatever the caller's variable held;
//   T* (T a class)     a class handle: nil raises "<Name>: Object is nil", a
//                      freed tracked object "<Name>: Object was freed";
//   T*&                a handle variable (Free): nil allowed, freed refused,
//                      written back (a Free sets it to nil);
//   TObjectArg<T>      a script object value (TImage-like): checked as above;
//   TScriptObjectValue the record itself, unchecked (Destroy calls
//                      FreeScriptObject with it; bindings/script_objectutil.h);
//   TNewObject<T>      as result: written into the Instance of the fresh
//                      record the engine put into the result slot;
//   TSlot              the parameter's storage, unread;
//   TTavikScript&      first parameter only: the bound script object
//                      (Method rows, declared through addGlobalMethod).
// Methods get Self as their first native parameter, static methods do not.
// Enumerations cross as 4-byte ordinals, Booleans as one byte, small sets as
// a 4-byte struct of bits (TTreeSettings), strings as std::string, dynamic
// arrays as std::vector of the element's native type. The result is assigned
// into the pre-initialised slot (strings and arrays release what it held).
// A record with managed fields gets a TScriptValue specialisation from
// TRecordValue/TField (kdtree_values.h); a type deriving from a vector from
// TDerivedArrayValue (geometry_values.h).
//
// A row is made the first time a compile looks its name up (a type's member:
// its type's member of that name); Define rows, Delayed rows that name
// nothing, and native overrides, are made at once, and a dump makes every
// row in order.
// Making a row checks it against the header the compiler parsed: the
// number of Params entries, a result on both sides or neither, and the
// script storage size of every parameter and the result (a float returned
// for a Double header fails here; return double). Type<T> rows compare the
// compiler's size of the type with T's script size ("<T> import is wrong");
// units also static_assert the field offsets of shared records.
//
// The unit's dump section is set and cleared by RegisterScriptImports from
// the unit table (bindings/imports.h); a Section row changes it mid-table.
// Wrappers run on the calling script thread and take no locks.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base.h"
#include "core/baseclass.h"
#include "engine/compiler/nlpendingkey.h"
#include "engine/foundation/nlmanaged.h"
#include "engine/foundation/nlstrings.h"

class TTavikScript;
class TScriptCompiler;

// The engine's native calling form: one pointer per parameter (Self first
// for methods, the bound object first for bound routines) and the result.
using TScriptNative = void (*)(void** params, void* result);

// A header text as a template argument, so that each wrapper knows the
// routine it serves for its messages.
template <size_t N>
struct TFixedText {
  char Text[N]{};
  constexpr TFixedText(const char (&text)[N]) {
    for (size_t i = 0; i < N; ++i) Text[i] = text[i];
  }
};

// "<Name>: <Problem>" with Name the qualified routine name of header
// ("TBaseClass.Free" of "procedure TBaseClass.Free;").
[[noreturn]] void RaiseRoutineError(const char* header, const char* problem);
std::string RoutineQualifiedName(const std::string& header);

// --- Script values: reading a slot into a native value and storing one.

// The string (IsString) or dynamic array in a slot the script gave, once the
// slot, the value's header and its elements of ElementSize bytes are known
// to be readable; else the script's error "Access violation". A native is
// the program's own code, where a fault ends the process: the wild
// reference is caught here, before the native reads through it.
const void* ReadableManaged(const void* slot, bool isString, size_t elementSize);

template <class T>
struct TOut {
  using IsOut = void;
  T Value{};
};

template <class T, class Enable = void>
struct TScriptValue;

// Numbers, enumerations and records without managed fields: the bytes as
// they are.
template <class T>
struct TScriptValue<T, std::enable_if_t<std::is_trivially_copyable_v<T> && !std::is_pointer_v<T> &&
                                        !std::is_same_v<T, bool> && !std::is_enum_v<T>>> {
  static constexpr bool Managed = false;
  static constexpr size_t Size = sizeof(T);
  static T Read(const void* slot) {
    T value;
    std::memcpy(static_cast<void*>(&value), slot, sizeof(T));
    return value;
  }
  static void Store(void* slot, const T& value) { std::memcpy(slot, static_cast<const void*>(&value), sizeof(T)); }
  static void Finalize(void*) {}
};

// Enumerations: the ordinal in 4 bytes, whatever the native type's width.
template <class T>
struct TScriptValue<T, std::enable_if_t<std::is_enum_v<T>>> {
  static constexpr bool Managed = false;
  static constexpr size_t Size = 4;
  static T Read(const void* slot) {
    int32_t ordinal;
    std::memcpy(&ordinal, slot, 4);
    return static_cast<T>(ordinal);
  }
  static void Store(void* slot, T value) {
    const auto ordinal = static_cast<int32_t>(value);
    std::memcpy(slot, &ordinal, 4);
  }
  static void Finalize(void*) {}
};

// Boolean: one byte, 0 or 1 (any other byte reads as True).
template <>
struct TScriptValue<bool> {
  static constexpr bool Managed = false;
  static constexpr size_t Size = 1;
  static bool Read(const void* slot) { return *static_cast<const uint8_t*>(slot) != 0; }
  static void Store(void* slot, bool value) { *static_cast<uint8_t*>(slot) = value ? 1 : 0; }
  static void Finalize(void*) {}
};

// Plain pointers (Pointer, and class handles read without checks).
template <class T>
struct TScriptValue<T*> {
  static constexpr bool Managed = false;
  static constexpr size_t Size = sizeof(void*);
  static T* Read(const void* slot) { return static_cast<T*>(LoadManaged(slot)); }
  static void Store(void* slot, T* value) { StoreManaged(slot, const_cast<void*>(static_cast<const void*>(value))); }
  static void Finalize(void*) {}
};

// Strings: the reference to a managed string, String (8-bit) or WideString
// (UTF-16), read through its view and stored as a new one.
template <class S, auto View, auto Make>
struct TManagedStringValue {
  static constexpr bool Managed = true;
  static constexpr size_t Size = sizeof(void*);
  static S Read(const void* slot) { return S(View(ReadableManaged(slot, true, sizeof(typename S::value_type)))); }
  static void Store(void* slot, const S& value) { MoveManaged(slot, Make(value)); }
  static void Finalize(void* slot) {
    void* data = LoadManaged(slot);
    NoltStringRelease(data);
    StoreManaged(slot, nullptr);
  }
};
template <>
struct TScriptValue<std::string> : TManagedStringValue<std::string, &AnsiView, &NewAnsi> {};
template <>
struct TScriptValue<std::u16string> : TManagedStringValue<std::u16string, &UnicodeView, &NewUnicode> {};

// Dynamic arrays: the reference to a counted block of elements of the
// element's own script layout.
template <class E>
struct TScriptValue<std::vector<E>> {
  static constexpr bool Managed = true;
  static constexpr size_t Size = sizeof(void*);
  // The script layout of an element, which for managed elements is not the
  // C++ one (a String element is one reference, a std::string is not).
  static constexpr size_t ElementSize = TScriptValue<E>::Size;
  static_assert(!std::is_same_v<E, bool>, "script Boolean arrays are arrays of one-byte TBoolean");

  static std::vector<E> Read(const void* slot) {
    const auto* data = static_cast<const uint8_t*>(ReadableManaged(slot, false, ElementSize));
    const int64_t length = NoltArrayLength(data);
    std::vector<E> value;
    if (length <= 0) return value;
    if constexpr (!TScriptValue<E>::Managed) {
      value.resize(static_cast<size_t>(length));
      std::memcpy(static_cast<void*>(value.data()), data, static_cast<size_t>(length) * sizeof(E));
    } else {
      value.reserve(static_cast<size_t>(length));
      for (int64_t i = 0; i < length; ++i) value.push_back(TScriptValue<E>::Read(data + i * ElementSize));
    }
    return value;
  }

  // A new block with one reference holding value.
  static void* Build(const std::vector<E>& value) {
    void* block = NoltArrayAllocate(static_cast<int64_t>(value.size()), ElementSize);
    if (block == nullptr) return nullptr;
    if constexpr (!TScriptValue<E>::Managed) {
      std::memcpy(block, static_cast<const void*>(value.data()), value.size() * sizeof(E));
    } else {
      auto* elements = static_cast<uint8_t*>(block);
      for (size_t i = 0; i < value.size(); ++i) TScriptValue<E>::Store(elements + i * ElementSize, value[i]);
    }
    return block;
  }

  static void Release(void* data) {
    if (!NoltDecRef(data)) return;
    if constexpr (TScriptValue<E>::Managed) {
      auto* elements = static_cast<uint8_t*>(data);
      for (int64_t i = 0, n = NoltArrayLength(data); i < n; ++i) TScriptValue<E>::Finalize(elements + i * ElementSize);
    }
    NoltArrayFree(data);
  }

  static void Store(void* slot, const std::vector<E>& value) {
    void* old = LoadManaged(slot);
    StoreManaged(slot, Build(value));
    Release(old);
  }
  static void Finalize(void* slot) {
    Release(LoadManaged(slot));
    StoreManaged(slot, nullptr);
  }
};

// A native type that is a dynamic array by inheritance (TPolygon is a
// TPointArray): the layout of the array it is.
template <class T, class Array>
struct TDerivedArrayValue {
  static constexpr bool Managed = true;
  static constexpr size_t Size = sizeof(void*);
  static T Read(const void* slot) { return T(TScriptValue<Array>::Read(slot)); }
  static void Store(void* slot, const T& value) { TScriptValue<Array>::Store(slot, value); }
  static void Finalize(void* slot) { TScriptValue<Array>::Finalize(slot); }
};

// A native record whose script form has managed fields (a string or an
// array inside): each field read and stored at its script offset. Storing
// assigns field by field, so what the slot held is released.
template <auto Member, size_t Offset>
struct TField;
template <class T, class F, F T::*Member, size_t Offset>
struct TField<Member, Offset> {
  using Value = TScriptValue<F>;
  static constexpr bool Managed = Value::Managed;
  static void Read(T& record, const void* slot) { record.*Member = Value::Read(static_cast<const uint8_t*>(slot) + Offset); }
  static void Store(void* slot, const T& record) { Value::Store(static_cast<uint8_t*>(slot) + Offset, record.*Member); }
  static void Finalize(void* slot) { Value::Finalize(static_cast<uint8_t*>(slot) + Offset); }
};

template <class T, size_t ScriptSize, class... Fields>
struct TRecordValue {
  static constexpr bool Managed = (Fields::Managed || ...);
  static constexpr size_t Size = ScriptSize;
  static T Read(const void* slot) {
    T record{};
    (Fields::Read(record, slot), ...);
    return record;
  }
  static void Store(void* slot, const T& record) { (Fields::Store(slot, record), ...); }
  static void Finalize(void* slot) { (Fields::Finalize(slot), ...); }
};

// --- Native objects in script values.

// The checks every wrapper makes on a handle: nil, and, for tracked
// objects, that the object still lives.
// Classes that keep their own set of live objects say so with a static
// IsLive(const void*).
template <class T>
concept TKeepsLiveSet = requires(const void* p) {
  { T::IsLive(p) } -> std::convertible_to<bool>;
};

template <class T>
T* CheckedInstance(void* instance, const char* header) {
  if (instance == nullptr) RaiseRoutineError(header, "Object is nil");
  if constexpr (std::is_base_of_v<TTavikBaseClass, T>) {
    if (!IsTrackedObject(static_cast<TTavikBaseClass*>(instance))) RaiseRoutineError(header, "Object was freed");
    return static_cast<T*>(static_cast<TTavikBaseClass*>(instance));
  } else if constexpr (TKeepsLiveSet<T>) {
    if (!T::IsLive(instance)) RaiseRoutineError(header, "Object was freed");
    return static_cast<T*>(instance);
  } else {
    return static_cast<T*>(instance);
  }
}

// The block a script object value refers to: Instance, then DontManage.
struct TScriptObjectRecord {
  void* Instance;
  uint8_t DontManage;
};

// A parameter of a script object type (TImage, TTarget ...).
template <class T>
struct TObjectArg {
  using IsObjectArg = void;
  T* Instance = nullptr;
  T* operator->() const { return Instance; }
  T& operator*() const { return *Instance; }
};

// A result of a script object type: the new native instance, which the
// script then manages.
template <class T>
struct TNewObject {
  using IsNewObject = void;
  T* Instance = nullptr;
};

// --- Reading one parameter and writing it back.

template <class P, class Enable = void>
struct TParam {
  using T = std::remove_cvref_t<P>;
  static constexpr bool WritesBack = std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;
  T Value;
  TParam(void* slot, const char*) : Value(TScriptValue<T>::Read(slot)) {}
  T& Get() { return Value; }
  void Finish(void* slot) {
    if constexpr (WritesBack) TScriptValue<T>::Store(slot, Value);
  }
};

template <class T>
struct TParam<TOut<T>&> {
  TOut<T> Value;
  TParam(void*, const char*) {}
  TOut<T>& Get() { return Value; }
  void Finish(void* slot) { TScriptValue<T>::Store(slot, Value.Value); }
};

template <class T>
struct TParam<T*, std::enable_if_t<std::is_class_v<T>>> {
  T* Value;
  TParam(void* slot, const char* header) : Value(CheckedInstance<T>(LoadManaged(slot), header)) {}
  T* Get() { return Value; }
  void Finish(void*) {}
};

template <class T>
struct TParam<T*&, std::enable_if_t<std::is_class_v<T>>> {
  T* Value;
  TParam(void* slot, const char* header) {
    void* instance = LoadManaged(slot);
    Value = instance == nullptr ? nullptr : CheckedInstance<T>(instance, header);
  }
  T*& Get() { return Value; }
  void Finish(void* slot) { StoreManaged(slot, Value); }
};

template <class T>
struct TParam<TObjectArg<T>> {
  TObjectArg<T> Value;
  TParam(void* slot, const char* header) {
    auto* record = static_cast<TScriptObjectRecord*>(LoadManaged(slot));
    void* instance = nullptr;
    if (record != nullptr) std::memcpy(&instance, &record->Instance, sizeof instance);
    Value.Instance = CheckedInstance<T>(instance, header);
  }
  TObjectArg<T> Get() { return Value; }
  void Finish(void*) {}
};
template <class T>
struct TParam<const TObjectArg<T>&> : TParam<TObjectArg<T>> {
  using TParam<TObjectArg<T>>::TParam;
};

// The parameter's storage itself, for a native that must point into the
// script's own value (a node pointer into the caller's tree).
struct TSlot {
  void* Address;
};
template <>
struct TParam<TSlot> {
  TSlot Value;
  TParam(void* slot, const char*) : Value{slot} {}
  TSlot Get() { return Value; }
  void Finish(void*) {}
};

template <>
struct TParam<TTavikScript&> {
  TTavikScript* Value;
  TParam(void* entry, const char*) : Value(static_cast<TTavikScript*>(entry)) {}
  TTavikScript& Get() { return *Value; }
  void Finish(void*) {}
};

// Stores a native result into the result slot.
template <class R>
struct TResult {
  static void Store(void* slot, const R& value) { TScriptValue<R>::Store(slot, value); }
};
template <class T>
struct TResult<TNewObject<T>> {
  static void Store(void* slot, const TNewObject<T>& value);
};
// A native that makes a new object hands it over to the script.
template <class T>
struct TResult<std::unique_ptr<T>> {
  static void Store(void* slot, const std::unique_ptr<T>& value) {
    TResult<TNewObject<T>>::Store(slot, {const_cast<std::unique_ptr<T>&>(value).release()});
  }
};

// Writes instance into the record of the object value at slot, making the
// record first should the slot hold none.
void StoreObjectInstance(void* slot, void* instance);

template <class T>
void TResult<TNewObject<T>>::Store(void* slot, const TNewObject<T>& value) {
  static_assert(std::is_base_of_v<TTavikBaseClass, T>, "script objects hold tracked objects");
  StoreObjectInstance(slot, static_cast<TTavikBaseClass*>(value.Instance));
}

// --- The wrapper generated for one native.

template <class R, class... A>
struct TCallOf {
  template <auto Fn, size_t... I>
  // A native without parameters reads neither params nor header.
  static void Call([[maybe_unused]] void** params, void* result, [[maybe_unused]] const char* header,
                   std::index_sequence<I...>) {
    // Each parameter is read before the call and written back after it, in
    // declaration order; a parameter that fails its check raises before the
    // native runs.
    (void)header;  // a routine without parameters has nothing to check
    std::tuple<TParam<A>...> args{TParam<A>(params[I], header)...};
    if constexpr (std::is_void_v<R>) {
      Fn(std::get<I>(args).Get()...);
    } else {
      TResult<R>::Store(result, Fn(std::get<I>(args).Get()...));
    }
    (std::get<I>(args).Finish(params[I]), ...);
  }
};

template <class R, class... A>
TCallOf<R, A...> CallOf(R (*)(A...));
template <class R, class... A>
constexpr size_t ArityOf(R (*)(A...)) {
  return sizeof...(A);
}
template <class R, class... A>
constexpr bool ReturnsValue(R (*)(A...)) {
  return !std::is_void_v<R>;
}


// The wrapper of native Fn (a function or a captureless lambda) serving
// header.
template <TFixedText Header, auto Fn>
void WrapNative(void** params, void* result) {
  using TCall = decltype(CallOf(+Fn));
  TCall::template Call<Fn>(params, result, Header.Text, std::make_index_sequence<ArityOf(+Fn)>{});
}

// --- Declaration rows.

enum class EDeclarationKind : uint8_t {
  Section,      // Name: the dump section from here on
  Type,         // Name = Text; Size > 0: compared with the compiler's size
  Routine,      // Text: header; Native
  Method,       // Text: header; Native bound to the script object
  Property,     // Owner.Name: Type; Native getter, Setter
  Magic,        // Name: built-in; Text: parameter types; Result; Native
  Source,       // Text: header; Body: script source
  Class,        // Name below Owner (parent) for the native class in Storage
  Callback,     // Name = Text, a method type native code calls
  Constructor,  // Owner.Create with the parameter text Text; Native
  Variable,     // Name: Text over Storage
  Constant,     // Name: Text = Body
  Define,       // Name: a base define with an empty value (not recorded)
  Delayed,      // Body: script source lines compiled with the script; Name: its file name;
                // Text: the names it declares, comma separated (none: made at once)
};

// The keys of rows that are no routines: a property's or constructor's
// owner and member, a type's name.
constexpr TNoltPendingKey MemberKey(const char* owner, const char* member) {
  TNoltPendingKey key;
  key.Hash = NoltPendingNameHash(owner);
  key.MemberHash = NoltPendingNameHash(member);
  key.Known = true;
  return key;
}
constexpr TNoltPendingKey NameKey(const char* name) {
  TNoltPendingKey key;
  key.Hash = NoltPendingNameHash(name);
  key.Known = true;
  return key;
}

struct TDeclaration {
  EDeclarationKind Kind;
  // Constructor: declared as one more overload.
  bool Overload = false;
  // Routine: the header overrides what the engine declared (made at once).
  bool Override = false;
  // What the natives take and give, checked against the parsed header at
  // registration: a table row that disagrees with its header fails loudly
  // instead of reading past the arguments. (Small fields first: a row
  // has no hole between them.)
  bool Returns = false;
  int8_t Arity = -1, SetterArity = -1;
  // The script storage size of the result, and of each native parameter
  // (ParamSizes; 0: not comparable), compared with the sizes of the
  // header's types.
  uint16_t ResultSize = 0;
  const char* Name = "";
  const char* Text = "";
  TScriptNative Native = nullptr;
  TScriptNative Setter = nullptr;
  const char* Owner = "";
  const char* Body = "";
  void* Storage = nullptr;
  // Property: the index parameter text of an indexed property.
  const char* Params = nullptr;
  const uint16_t* ParamSizes = nullptr;
  int32_t Size = 0;
  // Magic: one EParameterPassing per parameter, 0 value, 1 var.
  uint32_t VarParams = 0;
  // What the row is found under, told when the row is built so that
  // registering reads no header; not Known: read when registered (a row
  // built by hand).
  TNoltPendingKey Key = {};
};

// Whether header has the word "override" in any case, told when the row is
// built rather than at every registration.
constexpr bool NamesOverride(const char* header) {
  constexpr char word[] = "override";
  for (const char* at = header; *at != '\0'; ++at) {
    size_t i = 0;
    while (word[i] != '\0' && (at[i] | 0x20) == word[i]) ++i;
    if (word[i] == '\0') return true;
  }
  return false;
}

// The script storage a native parameter reads (0 where no script type
// corresponds: the bound script object, a raw slot).
template <class P>
constexpr uint16_t ParamScriptSize() {
  using T = std::remove_cvref_t<P>;
  if constexpr (std::is_same_v<T, TSlot> || std::is_same_v<T, TTavikScript>) return 0;
  else if constexpr (std::is_pointer_v<T>) return sizeof(void*);
  else if constexpr (requires { typename T::IsObjectArg; }) return sizeof(void*);
  else if constexpr (requires { typename T::IsOut; }) return TScriptValue<decltype(T::Value)>::Size;
  else return TScriptValue<T>::Size;
}
template <class R>
constexpr uint16_t ResultScriptSize() {
  if constexpr (std::is_void_v<R>) return 0;
  else if constexpr (requires { typename R::IsNewObject; }) return sizeof(void*);
  else if constexpr (requires { typename R::element_type; typename R::deleter_type; }) return sizeof(void*);
  else return TScriptValue<R>::Size;
}
template <class R, class... A>
struct TNativeSizes {
  static constexpr uint16_t Params[sizeof...(A) + 1] = {ParamScriptSize<A>()..., 0};
  static constexpr uint16_t Result = ResultScriptSize<R>();
};
template <class R, class... A>
TNativeSizes<R, A...> SizesOf(R (*)(A...));

// Sets the arity, result and size checks of d from native Fn.
template <auto Fn>
constexpr void NoteNative(TDeclaration& d) {
  using TSizes = decltype(SizesOf(+Fn));
  d.Arity = static_cast<int8_t>(ArityOf(+Fn));
  d.Returns = ReturnsValue(+Fn);
  d.ParamSizes = TSizes::Params;
  d.ResultSize = TSizes::Result;
}

constexpr TDeclaration Section(const char* name) { return {.Kind = EDeclarationKind::Section, .Name = name}; }

constexpr TDeclaration Type(const char* name, const char* text) {
  TDeclaration d{.Kind = EDeclarationKind::Type, .Name = name, .Text = text};
  d.Key = NameKey(name);
  return d;
}
// A type shared with native code: its script size must be the size of its
// script layout (sizeof(T) for plain records).
template <class T>
constexpr TDeclaration Type(const char* name, const char* text) {
  TDeclaration d = Type(name, text);
  d.Size = static_cast<int32_t>(TScriptValue<T>::Size);
  return d;
}

// How a row's native is called: this policy calls it on the calling thread;
// another (the GUI rows') may run the same wrapper elsewhere.
struct TCallHere {
  template <TFixedText Header, auto Fn>
  static constexpr TScriptNative Wrapper = &WrapNative<Header, Fn>;
};

template <TFixedText Header, auto Fn, class Call = TCallHere>
constexpr TDeclaration Func() {
  TDeclaration d{.Kind = EDeclarationKind::Routine, .Text = Header.Text, .Native = Call::template Wrapper<Header, Fn>};
  NoteNative<Fn>(d);
  d.Override = NamesOverride(Header.Text);
  d.Key = NoltRoutineKey(Header.Text);
  return d;
}

// A routine bound to the script object: the native's first parameter is
// TTavikScript&.
template <TFixedText Header, auto Fn>
constexpr TDeclaration Method() {
  TDeclaration d{.Kind = EDeclarationKind::Method, .Text = Header.Text, .Native = &WrapNative<Header, Fn>};
  NoteNative<Fn>(d);
  d.Key = NoltRoutineKey(Header.Text);
  return d;
}

template <size_t A, size_t B>
constexpr auto JoinName(const TFixedText<A>& owner, const TFixedText<B>& name) {
  char text[A + B] = {};
  size_t n = 0;
  for (size_t i = 0; i + 1 < A; ++i) text[n++] = owner.Text[i];
  text[n++] = '.';
  for (size_t i = 0; i + 1 < B; ++i) text[n++] = name.Text[i];
  return TFixedText<A + B>(text);
}

// "property Owner.Name: Typ" and "property Owner.Name(Value: Typ)" through
// addProperty; either native may be nullptr.
template <TFixedText Owner, TFixedText Name, TFixedText Typ, auto Getter, auto Setter, class Call = TCallHere>
constexpr TDeclaration Property() {
  constexpr auto qualified = JoinName(Owner, Name);
  TDeclaration d{.Kind = EDeclarationKind::Property, .Name = Name.Text, .Text = Typ.Text};
  d.Owner = Owner.Text;
  d.Key = MemberKey(Owner.Text, Name.Text);
  if constexpr (!std::is_null_pointer_v<decltype(Getter)>) {
    d.Native = Call::template Wrapper<qualified, Getter>;
    NoteNative<Getter>(d);
  }
  if constexpr (!std::is_null_pointer_v<decltype(Setter)>) {
    d.Setter = Call::template Wrapper<qualified, Setter>;
    d.SetterArity = static_cast<int8_t>(ArityOf(+Setter));
  }
  return d;
}

// "property Owner.Name(Params): Typ" through addPropertyIndexed; the
// natives take the index parameters after Self (and the setter the value
// last).
template <TFixedText Owner, TFixedText Name, TFixedText Params, TFixedText Typ, auto Getter, auto Setter,
          class Call = TCallHere>
constexpr TDeclaration IndexedProperty() {
  TDeclaration d = Property<Owner, Name, Typ, Getter, Setter, Call>();
  d.Params = Params.Text;
  return d;
}

struct TNativeClass;
// A class-pointer type name below parent for native class cls.
constexpr TDeclaration Class(const char* name, const char* parent, const TNativeClass* cls) {
  TDeclaration d{.Kind = EDeclarationKind::Class, .Name = name};
  d.Owner = parent;
  d.Storage = const_cast<TNativeClass*>(cls);
  return d;
}

// A method type native code can call, of the 64-bit Unix convention.
constexpr TDeclaration Callback(const char* name, const char* text) { return {.Kind = EDeclarationKind::Callback, .Name = name, .Text = text}; }

// "function Owner.Create" + Params + ": Owner; static;" (and " overload;"
// after it when IsOverload).
template <TFixedText Owner, TFixedText Params, auto Fn, bool IsOverload = false, class Call = TCallHere>
constexpr TDeclaration Constructor() {
  constexpr auto qualified = JoinName(Owner, TFixedText("Create"));
  TDeclaration d{
      .Kind = EDeclarationKind::Constructor, .Text = Params.Text, .Native = Call::template Wrapper<qualified, Fn>};
  d.Owner = Owner.Text;
  d.Overload = IsOverload;
  d.Key = MemberKey(Owner.Text, "Create");
  NoteNative<Fn>(d);
  return d;
}

template <class R, class... A>
constexpr uint32_t VarParamBits(R (*)(A...)) {
  uint32_t bits = 0, bit = 1;
  ((bits |= (TParam<A>::WritesBack ? bit : 0), bit <<= 1), ...);
  return bits;
}

// One more native overload of the engine's array built-in Name; types is a
// comma list, the passing of each parameter comes from the native (a
// non-const reference is var), an empty result makes a procedure.
template <TFixedText Name, TFixedText Types, TFixedText Result, auto Fn>
constexpr TDeclaration Magic() {
  TDeclaration d{.Kind = EDeclarationKind::Magic, .Name = Name.Text, .Text = Types.Text, .Native = &WrapNative<Name, Fn>};
  d.Body = Result.Text;
  d.VarParams = VarParamBits(+Fn);
  NoteNative<Fn>(d);
  return d;
}

// A routine written in script: header, then its body lines ("\n" apart).
constexpr TDeclaration Source(const char* header, const char* body) {
  TDeclaration d{.Kind = EDeclarationKind::Source, .Text = header};
  d.Body = body;
  d.Key = NoltRoutineKey(header);
  return d;
}

// A global of type text kept in native storage.
constexpr TDeclaration Variable(const char* name, const char* type, void* storage) {
  TDeclaration d{.Kind = EDeclarationKind::Variable, .Name = name, .Text = type};
  d.Storage = storage;
  return d;
}

// A global constant of type text with the value text.
constexpr TDeclaration Constant(const char* name, const char* type, const char* value) {
  TDeclaration d{.Kind = EDeclarationKind::Constant, .Name = name, .Text = type};
  d.Body = value;
  return d;
}

constexpr TDeclaration Define(const char* name) { return {.Kind = EDeclarationKind::Define, .Name = name}; }

// Script source compiled after the main program with every script (not in
// declaration dumps when fileName is empty or starts with "!"). Source that
// only declares routines and types names what it declares ("ToString",
// "TStopwatch"): it is parsed when a compile first looks one of them up, so
// a script that never names them never pays for it. Source without names
// (it runs code, or the host calls into it by name) is made at once.
constexpr TDeclaration Delayed(const char* fileName, const char* lines, const char* declares = "") {
  TDeclaration d{.Kind = EDeclarationKind::Delayed, .Name = fileName, .Text = declares};
  d.Body = lines;
  return d;
}

// Registers the rows on the compiler, in order; Method rows bind to script
// (nullptr when the table has none).
void Declare(TScriptCompiler& compiler, TTavikScript* script, std::span<const TDeclaration> table);

// The entries below take the script object and are built with the import
// units (bindings/binding_script.cpp): the frame's own library stands below
// the script object.

// Registers the rows on the script's compiler, in order.
void Declare(TTavikScript& script, std::span<const TDeclaration> table);

// Declarations that are made only once a compile needs one of names (a
// global name, or a type whose members are looked up): provide runs once,
// in the global scope, and declares them (through Declare). For units whose
// code lives in a library opened on demand. The names' texts must live as
// long as the program (literals): the compiler keeps the views.
void DeclareOnFirstUse(TTavikScript& script, std::span<const std::string_view> names, void (*provide)(TTavikScript&));

// For routines that need the IDE channel: raises "<Name> requires Tavik
// communication" when the script runs without one.
void RequireCommunication(TTavikScript& script, const char* name);
