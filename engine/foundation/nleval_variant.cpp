// The Variant routines: type tests that read the type code, conversions,
// comparisons and Variant arrays, all over the same support the Variant
// operators use (nlvariant, nlvariant_array).
#include "engine/foundation/nleval_library.h"
#include "engine/foundation/nlmessages.h"
#include "engine/foundation/nlvariant_array.h"

using namespace nolt_library;

namespace {

// The exact code Resolved follows: a reference to a Variant. By-reference codes of other types,
// arrays included, do not match it.
constexpr uint16_t VarRefToVariant = VarByRef | VarVariant;
constexpr uint16_t FirstCustomType = 271;

// The value of a Variant argument, copied (slots may be unaligned).
TNoltVariant Load(void** p, int i) { return LoadAs<TNoltVariant>(p[i]); }
// The whole type code, flags included, so VarArray and VarByRef are still visible to the caller.
uint16_t Code(void** p, int i) { return Load(p, i).VType; }
// The code under VarTypeMask. The KindIs tests and VarIsClear use this, whereas VarIsEmpty and
// VarIsNull compare the whole code.
uint16_t Kind(void** p, int i) { return Code(p, i) & VarTypeMask; }

// Result slots of Variant functions hold a valid Variant.
void ResultVariant(void* r, TNoltVariant& value) {
  // The old content is kept aside and released last, when the slot already holds its new value.
  // The source is emptied in between because its content now belongs to the slot: callers pass the
  // V of a TVariantTemp, and two owners would release the same content twice.
  TNoltVariant old = LoadAs<TNoltVariant>(r);
  StoreAs<TNoltVariant>(r, value);
  value = TNoltVariant{};
  VariantClear(old);
}

// References to Variants followed, repeatedly.
TNoltVariant Resolved(TNoltVariant v) {
  while (v.VType == VarRefToVariant && v.VPointer != nullptr) v = LoadAs<TNoltVariant>(v.VPointer);
  // A reference whose pointer is null ends the loop and is returned as it stands, so the result
  // can still carry the by-reference code.
  return v;
}

// Booleans count as ordinal here, and through IsNumeric as numeric too.
bool IsOrdinal(uint16_t k) {
  switch (k) {
    case VarSmallInt: case VarInteger: case VarBoolean: case VarShortInt: case VarByte: case VarWord:
    case VarLongWord: case VarInt64: case VarUInt64:
      return true;
    default:
      return false;
  }
}
// Currency and Decimal count as floats. VarDate is in neither this test nor IsOrdinal, so a date
// is not numeric although VarFromDateTime stores it as a double.
bool IsFloat(uint16_t k) { return k == VarSingle || k == VarDouble || k == VarCurrency || k == VarDecimal; }
bool IsStr(uint16_t k) { return k == VarOleStr || k == VarString || k == VarUString; }
bool IsEmptyOrNull(const TNoltVariant& v) { return v.VType == VarEmpty || v.VType == VarNull; }

// The predicate is a template argument, so each instantiation is a plain function with the (p, r)
// signature the routine table takes.
template <bool (*Test)(uint16_t)> void KindIs(void** p, void* r) { ResultBool(r, Test(Kind(p, 0))); }

void VarType(void** p, void* r) { Result<uint16_t>(r, Code(p, 0)); }
void VarAsType(void** p, void* r) {
  TVariantTemp converted;
  // The conversion goes into a temporary first, so the result slot is not touched until it has
  // finished.
  VariantChangeType(converted.V, Load(p, 0), Arg<uint16_t>(p, 1));
  ResultVariant(r, converted.V);
}
void VarIsByRef(void** p, void* r) { ResultBool(r, (Code(p, 0) & VarByRef) != 0); }
void VarIsEmpty(void** p, void* r) { ResultBool(r, Code(p, 0) == VarEmpty); }
void VarIsNull(void** p, void* r) { ResultBool(r, Code(p, 0) == VarNull); }
// No custom types are registered, and no interface is ever held.
void VarIsClear(void** p, void* r) {
  const uint16_t k = Kind(p, 0);
  ResultBool(r, k == VarEmpty || ((k == VarDispatch || k == VarUnknown) && Load(p, 0).VPointer == nullptr));
}
void VarIsError(void** p, void* r) {
  const TNoltVariant v = Load(p, 0);
  // The out parameter is written only for an error Variant; otherwise it keeps what it held.
  if (v.VType == VarError) Out<int32_t>(p, 1, v.VError);
  ResultBool(r, v.VType == VarError);
}
void VarAsError(void** p, void* r) {
  TNoltVariant v{};
  v.VType = VarError;
  v.VError = Arg<int32_t>(p, 0);
  ResultVariant(r, v);
}
void VarIsCustom(void** p, void* r) { ResultBool(r, Code(p, 0) >= FirstCustomType); }
bool IsNumeric(uint16_t k) { return IsOrdinal(k) || IsFloat(k); }
void VarIsArray(void** p, void* r) {
  // A reference to a Variant that holds an array has no VarArray flag of its own, so it counts as
  // an array only when resolving is asked for. What VarArrayRef returns keeps the flag and answers
  // True either way.
  const TNoltVariant v = Arg<uint8_t>(p, 1) ? Resolved(Load(p, 0)) : Load(p, 0);
  ResultBool(r, (v.VType & VarArray) != 0);
}

// A Null gives ADefault (or the empty text); an empty Variant the empty text.
template <bool Wide, bool WithDefault> void VarToText(void** p, void* r) {
  const TNoltVariant v = Load(p, 0);
  if (v.VType == VarNull) {
    // The default is read only in the instantiations that declare it; the others have no second
    // argument, so p[1] must not be touched there. The default still belongs to the caller and is
    // therefore assigned, while the freshly converted text below is moved into the result.
    if constexpr (WithDefault) AssignManaged(r, LoadManaged(p[1]));
    else MoveManaged(r, nullptr);
    return;
  }
  MoveManaged(r, Wide ? VariantToUnicode(v) : VariantToAnsi(v));
}

void VarToDateTime(void** p, void* r) {
  TVariantTemp date;
  // A VarDate Variant keeps its value in VDouble, which is why the double can be read straight
  // after the conversion. VarFromDateTime fills the same field directly.
  VariantChangeType(date.V, Load(p, 0), VarDate);
  Result<double>(r, date.V.VDouble);
}
void VarFromDateTime(void** p, void* r) {
  TNoltVariant v{};
  v.VType = VarDate;
  v.VDouble = Arg<double>(p, 0);
  ResultVariant(r, v);
}

bool Compare(const TNoltVariant& a, const TNoltVariant& b, EOperator op) { return VariantCompare(a, b, op); }
void VarInRange(void** p, void* r) {
  const TNoltVariant v = Load(p, 0);
  // Both bounds are inclusive: 10 lies in the range 1 to 10.
  ResultBool(r, Compare(v, Load(p, 1), op_cmp_GreaterThanOrEqual) && Compare(v, Load(p, 2), op_cmp_LessThanOrEqual));
}
void VarEnsureRange(void** p, void* r) {
  const TNoltVariant v = Load(p, 0), lo = Load(p, 1), hi = Load(p, 2);
  TVariantTemp out;
  // The upper bound is tested first and wins when the bounds are crossed: 5 with a minimum of 10
  // and a maximum of 3 gives 3. The choice is copied because all three values still belong to the
  // arguments.
  VariantCopy(out.V, Compare(v, hi, op_cmp_GreaterThan) ? hi : Compare(v, lo, op_cmp_LessThan) ? lo : v);
  ResultVariant(r, out.V);
}
void VarSameValue(void** p, void* r) {
  const TNoltVariant a = Resolved(Load(p, 0)), b = Resolved(Load(p, 1));
  // Empty and Null are settled by type code before any comparison: each equals only its own kind,
  // so Empty against Null is False, as is either against a real value.
  if (IsEmptyOrNull(a)) return ResultBool(r, a.VType == b.VType);
  if (IsEmptyOrNull(b)) return ResultBool(r, false);
  ResultBool(r, Compare(a, b, op_cmp_Equal));
}
// The script receives these as the ordinals of TVariantRelationship, in one byte, so the order
// here must stay that of the script's type.
enum ERelationship : uint8_t { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };
void VarCompareValue(void** p, void* r) {
  const TNoltVariant a = Load(p, 0), b = Load(p, 1);
  ERelationship relation;
  // Unlike VarSameValue, this does not follow references first. One Empty or Null side gives
  // vrNotEqual, since no order exists there. For 2 and 5 the equal and greater tests both fail,
  // which leaves vrLessThan.
  if ((a.VType == VarEmpty && b.VType == VarEmpty) || (a.VType == VarNull && b.VType == VarNull)) relation = vrEqual;
  else if (IsEmptyOrNull(a) || IsEmptyOrNull(b)) relation = vrNotEqual;
  else if (Compare(a, b, op_cmp_Equal)) relation = vrEqual;
  else if (Compare(a, b, op_cmp_GreaterThan)) relation = vrGreaterThan;
  else relation = vrLessThan;
  Result<uint8_t>(r, relation);
}

void ValidArrayType(void** p, void* r) { ResultBool(r, VarTypeIsValidArrayType(Arg<uint16_t>(p, 0))); }
void VarTypeIsValidElementType(void** p, void* r) {
  // An array or reference code is judged by its element type, so the flags come off first. The
  // strict comparison leaves out VarDecimal itself.
  const uint16_t k = Arg<uint16_t>(p, 0) & ~(VarArray | VarByRef);
  ResultBool(r, k < VarDecimal || (k >= VarShortInt && k <= VarInt64));
}

// ---- Arrays

TNoltVarArray& ArrayOf(const TNoltVariant& v) {
  // The array is shared with the Variant, not copied, so changes through the returned reference
  // reach the script's array. Anything that is not an array raises here, which spares the callers
  // a null check.
  TNoltVarArray* a = VarArrayOf(v);
  if (a == nullptr) NoltException("Variant array bounds error");
  return *a;
}

void VarArrayCreate(void** p, void* r) {
  size_t count;
  const int64_t* bounds = ArrayArg<int64_t>(p, 0, count);
  // Bounds come as pairs of low and high, so an odd number is refused before the loop reads
  // bounds[i + 1]. The four values 0, 4, 1, 3 describe two dimensions, 0..4 and 1..3.
  if (count == 0 || count % 2 != 0) NoltException("Variant array cannot be created");
  std::vector<TNoltVarArrayBound> dims;
  for (size_t i = 0; i < count; i += 2)
    dims.push_back({bounds[i], VarArrayCount(bounds[i], bounds[i + 1])});
  TVariantTemp array;
  VarArrayMake(array.V, Arg<uint16_t>(p, 1), dims);
  ResultVariant(r, array.V);
}
void VarArrayOfValues(void** p, void* r) {
  size_t count;
  const TNoltVariant* values = ArrayArg<TNoltVariant>(p, 0, count);
  TVariantTemp array;
  // One zero-based dimension with Variant elements, so values of different types can sit side by
  // side. An empty list gives a dimension with a count of 0.
  VarArrayMake(array.V, VarVariant, {{0, static_cast<int64_t>(count)}});
  for (size_t i = 0; i < count; ++i) VarArraySetElement(*VarArrayOf(array.V), i, values[i]);
  ResultVariant(r, array.V);
}
// Load copies only the Variant; the array behind it is the same one, so it is resized in place.
void VarArrayRedim(void** p) { VarArrayResize(ArrayOf(Load(p, 0)), Arg<int64_t>(p, 1)); }
// The pointer is to the array's descriptor, not its elements (VarArrayLock gives those), and takes
// no reference: it is good only while some Variant holds the array.
void VarArrayAsPSafeArray(void** p, void* r) { Result<void*>(r, &ArrayOf(Load(p, 0))); }
void VarCopyNoInd(void** p) {
  // References are followed before copying, so Dest receives the value itself and not a reference
  // to it.
  const TNoltVariant source = Resolved(Load(p, 1));
  TVariantTemp copy;
  if (source.VType & VarArray) VarArrayCopyInto(copy.V, source, true);
  else VariantCopy(copy.V, source);
  // The copy is complete before the old destination is released, so Dest and Source may be the
  // same Variant.
  TNoltVariant old = Load(p, 0);
  StoreAs<TNoltVariant>(p[0], copy.V);
  copy.V = TNoltVariant{};
  VariantClear(old);
}
void VarArrayDimCount(void** p, void* r) {
  const TNoltVarArray* a = VarArrayOf(Load(p, 0));
  // A Variant that is no array has 0 dimensions; this is the one array query here that does not
  // raise for it.
  Result<int64_t>(r, a == nullptr ? 0 : static_cast<int64_t>(a->Bounds.size()));
}
const TNoltVarArrayBound& Dimension(void** p) {
  const TNoltVarArray& a = ArrayOf(Load(p, 0));
  const int64_t dim = Arg<int64_t>(p, 1);
  // Dimensions are numbered from 1: an array with two accepts 1 and 2, while 0 and 3 raise.
  if (dim < 1 || dim > static_cast<int64_t>(a.Bounds.size())) NoltException("Variant array bounds error");
  return a.Bounds[static_cast<size_t>(dim - 1)];
}
void VarArrayLowBound(void** p, void* r) { Result<int64_t>(r, Dimension(p).Low); }
// A low bound of 1 with a count of 3 gives 3. An empty dimension gives one less than its low
// bound, such as -1 for 0.
void VarArrayHighBound(void** p, void* r) { Result<int64_t>(r, Dimension(p).Low + Dimension(p).Count - 1); }
void VarArrayLock(void** p, void* r) {
  TNoltVarArray& a = ArrayOf(Load(p, 0));
  // Locks are counted, so every lock needs an unlock of its own.
  ++a.LockCount;
  Result<void*>(r, a.Data.data());
}
void VarArrayUnlock(void** p) {
  TNoltVarArray& a = ArrayOf(Load(p, 0));
  // An unlock without a matching lock is ignored, which keeps the count from going below zero.
  if (a.LockCount > 0) --a.LockCount;
}
// A counted reference: the array lives as long as its last holder.
void VarArrayRef(void** p, void* r) {
  const TNoltVariant a = Load(p, 0);
  TNoltVarArray& array = ArrayOf(a);
  // The new holder is counted before the result slot is written: that write releases the slot's
  // old content, which may be a reference to this same array.
  ++array.RefCount;
  TNoltVariant ref = a;
  ref.VType |= VarByRef;
  ResultVariant(r, ref);
}
void VarArrayGet(void** p, void* r) {
  TNoltVarArray& a = ArrayOf(Load(p, 0));
  size_t count;
  // The number of indices goes along to VarArrayPosition, which turns them into one position among
  // the elements.
  const int32_t* indices = ArrayArg<int32_t>(p, 1, count);
  const size_t at = VarArrayPosition(a, indices, count);
  TVariantTemp element;
  VarArrayGetElement(a, at, element.V);
  ResultVariant(r, element.V);
}
void VarArraySet(void** p) {
  TNoltVarArray& a = ArrayOf(Load(p, 0));
  size_t count;
  // The indices are argument 2 here, not 1 as in VarArrayGet, because the declaration puts Value
  // before them.
  const int32_t* indices = ArrayArg<int32_t>(p, 2, count);
  VarArraySetElement(a, VarArrayPosition(a, indices, count), Load(p, 1));
}

}  // namespace

const TNoltRoutineTable& NoltVariantRoutines() {
  // Each declaration must agree with its function: the parameter order gives the p[i] numbers the
  // function reads, and the types give the widths it loads and stores. One C++ function may serve
  // several declarations, as VarToText<true, ...> does for WideString and UnicodeString.
  static const TNoltRuntimeRoutine Routines[] = {
      Func<VarType>("function VarType(const V: Variant): TVarType;"),
      Func<VarAsType>("function VarAsType(const V: Variant; aVarType: TVarType): Variant;"),
      Func<VarIsByRef>("function VarIsByRef(const V: Variant): Boolean;"),
      Func<VarIsEmpty>("function VarIsEmpty(const V: Variant): Boolean;"),
      Func<VarIsNull>("function VarIsNull(const V: Variant): Boolean;"),
      Func<VarIsClear>("function VarIsClear(const V: Variant): Boolean;"),
      Func<VarIsError>("function VarIsError(const V: Variant; out AResult: HRESULT): Boolean;"),
      Func<VarAsError>("function VarAsError(AResult: HRESULT): Variant;"),
      Func<VarIsCustom>("function VarIsCustom(const V: Variant): Boolean;"),
      Func<KindIs<IsOrdinal>>("function VarIsOrdinal(const V: Variant): Boolean;"),
      Func<KindIs<IsFloat>>("function VarIsFloat(const V: Variant): Boolean;"),
      Func<KindIs<IsNumeric>>("function VarIsNumeric(const V: Variant): Boolean;"),
      Func<KindIs<IsStr>>("function VarIsStr(const V: Variant): Boolean;"),
      Func<VarIsArray>("function VarIsArray(const A: Variant; AResolveByRef: Boolean = True): Boolean;"),
      Func<VarToText<false, false>>("function VarToStr(const V: Variant): string; overload;"),
      Func<VarToText<false, true>>("function VarToStr(const V: Variant; ADefault: string): string; overload;"),
      Func<VarToText<true, false>>("function VarToWideStr(const V: Variant): WideString; overload;"),
      Func<VarToText<true, true>>("function VarToWideStr(const V: Variant; ADefault: WideString): WideString; overload;"),
      Func<VarToText<true, false>>("function VarToUnicodeStr(const V: Variant): UnicodeString; overload;"),
      Func<VarToText<true, true>>(
          "function VarToUnicodeStr(const V: Variant; ADefault: UnicodeString): UnicodeString; overload;"),
      Func<VarToDateTime>("function VarToDateTime(const V: Variant): TDateTime;"),
      Func<VarFromDateTime>("function VarFromDateTime(DateTime: TDateTime): Variant;"),
      Func<VarInRange>("function VarInRange(const AValue, AMin, AMax: Variant): Boolean;"),
      Func<VarEnsureRange>("function VarEnsureRange(const AValue, AMin, AMax: Variant): Variant;"),
      Func<VarSameValue>("function VarSameValue(const A, B: Variant): Boolean;"),
      Func<VarCompareValue>("function VarCompareValue(const A, B: Variant): TVariantRelationship;"),
      Func<ValidArrayType>("function VarTypeIsValidArrayType(aVarType: TVarType): Boolean;"),
      Func<VarTypeIsValidElementType>("function VarTypeIsValidElementType(aVarType: TVarType): Boolean;"),
      Func<VarArrayCreate>("function VarArrayCreate(Bounds: array of SizeInt; aVarType: TVarType): Variant;"),
      Func<VarArrayOfValues>("function VarArrayOf(Values: array of Variant): Variant;"),
      Proc<VarArrayRedim>("procedure VarArrayRedim(var A: Variant; HighBound: SizeInt);"),
      Func<VarArrayAsPSafeArray>("function VarArrayAsPSafeArray(const A: Variant): Pointer;"),
      Proc<VarCopyNoInd>("procedure VarCopyNoInd(var Dest: Variant; const Source: Variant);"),
      Func<VarArrayDimCount>("function VarArrayDimCount(const A: Variant): SizeInt;"),
      Func<VarArrayLowBound>("function VarArrayLowBound(const A: Variant; Dim: SizeInt): SizeInt;"),
      Func<VarArrayHighBound>("function VarArrayHighBound(const A: Variant; Dim: SizeInt): SizeInt;"),
      Func<VarArrayLock>("function VarArrayLock(const A: Variant): Pointer;"),
      Proc<VarArrayUnlock>("procedure VarArrayUnlock(const A: Variant);"),
      Func<VarArrayRef>("function VarArrayRef(const A: Variant): Variant;"),
      Func<VarArrayGet>("function VarArrayGet(const A: Variant; Indices: array of Int32): Variant;"),
      Proc<VarArraySet>("procedure VarArraySet(var A: Variant; const Value: Variant; Indices: array of Int32);"),
  };
  // Both objects are static because the table is returned by reference and refers to Routines;
  // they are built once, on the first call.
  static const TNoltRoutineTable Table{Routines, static_cast<int>(std::size(Routines))};
  return Table;
}
