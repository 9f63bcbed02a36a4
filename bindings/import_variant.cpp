// Kind tests and the type code of script Variants. The kind tests look at
// the low 12 bits (the high ones flag arrays and references); VarType and
// IsNull compare the whole code, so a reference or an array is Unknown and
// never null.
#include <algorithm>
#include <iterator>

#include "bindings/binding.h"
#include "bindings/imports.h"
#include "engine/foundation/nlvariant.h"

namespace {

// EVariantVarType's ordinals, indexed by the full 16-bit code they stand for.
struct TVarTypeName {
  uint16_t Code;
  int32_t Ordinal;
};
constexpr TVarTypeName VarTypeOrdinals[] = {
    {VarEmpty, 1},  {VarNull, 2},     {VarShortInt, 3}, {VarSmallInt, 4}, {VarInteger, 5}, {VarInt64, 6},
    {VarByte, 7},   {VarWord, 8},     {VarLongWord, 9}, {VarUInt64, 10},  {VarSingle, 11}, {VarDouble, 12},
    {VarDate, 13},  {VarCurrency, 14}, {VarBoolean, 15}, {VarVariant, 16}, {VarString, 17}, {VarUString, 18},
    {VarOleStr, 19},
};

int32_t VarTypeOrdinal(uint16_t code) {
  const auto* it = std::find_if(std::begin(VarTypeOrdinals), std::end(VarTypeOrdinals),
                                [code](TVarTypeName n) { return n.Code == code; });
  return it == std::end(VarTypeOrdinals) ? 0 : it->Ordinal;
}

uint16_t Kind(const TNoltVariant& v) { return v.VType & VarTypeMask; }

bool KindIn(const TNoltVariant& v, std::initializer_list<uint16_t> codes) {
  return std::find(codes.begin(), codes.end(), Kind(v)) != codes.end();
}

bool IsIntegerKind(uint16_t k) { return k == VarSmallInt || k == VarInteger || k == VarBoolean || (k >= 16 && k <= 21); }

// A null Variant as a result: a new value the engine's slot takes over.
struct TNullVariant {};

}  // namespace

template <>
struct TScriptValue<TNullVariant> {
  static constexpr bool Managed = true;
  static constexpr size_t Size = sizeof(TNoltVariant);
  static void Store(void* slot, TNullVariant) {
    auto& v = *static_cast<TNoltVariant*>(slot);
    VariantClear(v);
    v.VType = VarNull;
  }
};

void ImportVariant(TTavikScript& script) {
  using V = const TNoltVariant&;
  static constexpr TDeclaration table[] = {
      Type("TVariantArray", "array of Variant"),
      Type("EVariantVarType",
           "enum(Unknown, Unassigned, Null, Int8, Int16, Int32, Int64, UInt8, UInt16, UInt32, UInt64, Single, Double, "
           "DateTime, Currency, Boolean, Variant, AString, UString, WString)"),
      Func<"function Variant.VarType: EVariantVarType;", [](V v) { return VarTypeOrdinal(v.VType); }>(),
      Func<"function Variant.IsNumeric: Boolean;",
           [](V v) { return IsIntegerKind(Kind(v)) || KindIn(v, {VarSingle, VarDouble, VarCurrency, VarDecimal}); }>(),
      Func<"function Variant.IsInteger: Boolean;", [](V v) { return IsIntegerKind(Kind(v)); }>(),
      Func<"function Variant.IsFloat: Boolean;",
           [](V v) { return KindIn(v, {VarSingle, VarDouble, VarCurrency, VarDecimal}); }>(),
      Func<"function Variant.IsString: Boolean;", [](V v) { return KindIn(v, {VarOleStr, VarString, VarUString}); }>(),
      Func<"function Variant.IsBoolean: Boolean;", [](V v) { return Kind(v) == VarBoolean; }>(),
      Func<"function Variant.IsVariant: Boolean;", [](V v) { return Kind(v) == VarVariant; }>(),
      // An interface kind with no interface behind it is not assigned.
      Func<"function Variant.IsAssigned: Boolean;", [](V v) {
        if (Kind(v) == VarEmpty) return false;
        return !(KindIn(v, {VarDispatch, VarUnknown}) && v.VPointer == nullptr);
      }>(),
      Func<"function Variant.IsNull: Boolean;", [](V v) { return v.VType == VarNull; }>(),
      Func<"function Variant.NULL: Variant; static;", [] { return TNullVariant{}; }>(),
  };
  Declare(script, table);
}
