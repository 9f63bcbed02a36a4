/*
 * Creates, copies, indexes, resizes and frees the descriptors behind array Variants, and converts
 * single Variants from one type to another. VarArrayPosition turns indices into the flat position
 * that VarArrayGetElement and VarArraySetElement take without checking it again, so it has to run
 * first. Elements lie as raw bytes in Data; strings and nested Variants among them own content,
 * which is why copying, shrinking and releasing walk the elements. Writing an element goes through
 * VariantChangeType unless the array holds Variants.
 */
#include "engine/foundation/nlvariant_array.h"

#include <cstring>

#include "engine/foundation/nlmessages.h"
#include "engine/foundation/nlstrings.h"

namespace {

[[noreturn]] void RaiseBounds() { NoltException("Variant array bounds error"); }

// Arrays hold at most 2^31 elements, so sizes never wrap.
constexpr int64_t MaxElements = int64_t{1} << 31;
// Dividing instead of multiplying keeps the test itself from overflowing: 2^20 elements times a
// count of 2^11 passes, since 2^31 / 2^11 is 2^20, and one element more fails. A count of 0 is
// accepted before the division.
bool FitsCount(int64_t elements, int64_t count) {
  return count >= 0 && count <= MaxElements && (count == 0 || elements <= MaxElements / count);
}

size_t ElementSizeOf(uint16_t type) {
  switch (type) {
    case VarShortInt: case VarByte: return 1;
    case VarSmallInt: case VarWord: case VarBoolean: return 2;
    case VarInteger: case VarSingle: case VarError: case VarLongWord: return 4;
    case VarVariant: return sizeof(TNoltVariant);
    default: return 8;  // Double, Currency, Date and the pointers
  }
}

bool HoldsString(uint16_t type) { return type == VarOleStr; }

// Releases the managed content of the elements from `from` on.
void FinalizeElements(TNoltVarArray& a, size_t from) {
  // The element bytes keep their stale pointers afterwards, so the caller must drop those bytes at
  // once, as VarArrayResize and VarArrayRelease do.
  for (size_t i = from; i < a.ElementCount(); ++i) {
    if (a.ElementType == VarVariant) {
      TNoltVariant v;
      std::memcpy(&v, a.Element(i), sizeof v);
      VariantClear(v);
    } else if (HoldsString(a.ElementType)) {
      void* s = LoadManaged(a.Element(i));
      NoltStringRelease(s);
    }
  }
}

}  // namespace

int64_t VarArrayCount(int64_t Low, int64_t High) {
  // High - Low can exceed 64 bits, hence the wider type. Bounds 0 and -1 give 0, an empty
  // dimension; 0 and -2 give -1, which FitsCount refuses just as it refuses MaxElements + 1.
  const __int128 count = static_cast<__int128>(High) - Low + 1;
  return count < 0 ? -1 : count > MaxElements ? MaxElements + 1 : static_cast<int64_t>(count);
}

bool VarTypeIsValidArrayType(uint16_t VarType) {
  return (VarType >= VarSmallInt && VarType <= VarUnknown) || (VarType >= VarShortInt && VarType <= VarLongWord);
}

void VarArrayMake(TNoltVariant& V, uint16_t ElementType, const std::vector<TNoltVarArrayBound>& Bounds) {
  if (!VarTypeIsValidArrayType(ElementType) || Bounds.empty()) NoltException("Variant array cannot be created");
  int64_t count = 1;
  for (const TNoltVarArrayBound& b : Bounds) {
    // Checked before each multiplication, so count never passes MaxElements. V is written only
    // after the last check.
    if (!FitsCount(count, b.Count)) NoltException("Variant array cannot be created");
    count *= b.Count;
  }
  auto* a = new TNoltVarArray;
  a->ElementType = ElementType;
  a->ElementSize = ElementSizeOf(ElementType);
  a->Bounds = Bounds;
  a->Data.assign(static_cast<size_t>(count) * a->ElementSize, 0);
  V = TNoltVariant{};
  V.VType = VarArray | ElementType;
  V.VArray = a;
}

TNoltVarArray* VarArrayOf(const TNoltVariant& V) {
  return (V.VType & VarArray) != 0 ? static_cast<TNoltVarArray*>(V.VArray) : nullptr;
}

void VarArrayCopyInto(TNoltVariant& Dest, const TNoltVariant& Src, bool followRefs) {
  TNoltVarArray* a = VarArrayOf(Src);
  if ((Src.VType & VarByRef) != 0 && !followRefs) {
    ++a->RefCount;
    Dest = Src;
    return;
  }
  // This duplicates the raw bytes, so strings and nested Variants are at first shared without
  // being counted. The loop below gives the copy its own hold on each of them. Src must be an
  // array, as its descriptor is used unchecked.
  auto* copy = new TNoltVarArray(*a);
  copy->RefCount = 1;
  copy->LockCount = 0;
  for (size_t i = 0; i < copy->ElementCount(); ++i) {
    if (copy->ElementType == VarVariant) {
      TNoltVariant v{};
      VariantCopy(v, *reinterpret_cast<const TNoltVariant*>(a->Element(i)));
      std::memcpy(copy->Element(i), &v, sizeof v);
    } else if (HoldsString(copy->ElementType)) {
      NoltAddRef(LoadManaged(copy->Element(i)));
    }
  }
  Dest = TNoltVariant{};
  Dest.VType = static_cast<uint16_t>(Src.VType & ~VarByRef);
  Dest.VArray = copy;
}

void VarArrayRelease(TNoltVariant& V) {
  TNoltVarArray* a = VarArrayOf(V);
  if (a != nullptr && --a->RefCount == 0) {
    FinalizeElements(*a, 0);
    delete a;
  }
  V = TNoltVariant{};
}

size_t VarArrayPosition(const TNoltVarArray& A, const int32_t* Indices, size_t Count) {
  if (Count != A.Bounds.size()) RaiseBounds();
  // The stride is the product of the counts before dimension d. With counts 3 and 2, both from 0,
  // the indices (2, 1) give 2 * 1 + 1 * 3 = 5.
  size_t position = 0, stride = 1;
  for (size_t d = 0; d < Count; ++d) {
    const int64_t offset = int64_t{Indices[d]} - A.Bounds[d].Low;
    if (offset < 0 || offset >= A.Bounds[d].Count) RaiseBounds();
    position += static_cast<size_t>(offset) * stride;
    stride *= static_cast<size_t>(A.Bounds[d].Count);
  }
  return position;
}

void VarArrayGetElement(TNoltVarArray& A, size_t Position, TNoltVariant& Dest) {
  Dest = TNoltVariant{};
  const uint8_t* e = A.Element(Position);
  if (A.ElementType == VarVariant) {
    VariantCopy(Dest, *reinterpret_cast<const TNoltVariant*>(e));
  } else if (HoldsString(A.ElementType)) {
    VariantMakeUnicode(Dest, LoadManaged(e));
    Dest.VType = VarOleStr;
  } else {
    Dest.VType = A.ElementType;
    std::memcpy(&Dest.VInt64, e, A.ElementSize);
  }
}

void VarArraySetElement(TNoltVarArray& A, size_t Position, const TNoltVariant& Value) {
  uint8_t* e = A.Element(Position);
  if (A.ElementType == VarVariant) {
    TNoltVariant slot;
    std::memcpy(&slot, e, sizeof slot);
    VariantCopy(slot, Value);
    std::memcpy(e, &slot, sizeof slot);
    return;
  }
  // Conversion comes before the element is touched, so a failing cast leaves the old value in
  // place.
  TVariantTemp converted;
  VariantChangeType(converted.V, Value, A.ElementType);
  if (HoldsString(A.ElementType)) {
    void* old = LoadManaged(e);
    StoreManaged(e, converted.V.VUString);
    // The element has taken over the string; emptying the temporary keeps it from being released
    // there as well.
    converted.V = TNoltVariant{};
    NoltStringRelease(old);
  } else {
    std::memcpy(e, &converted.V.VInt64, A.ElementSize);
  }
}

void VarArrayResize(TNoltVarArray& A, int64_t HighBound) {
  if (A.LockCount > 0) NoltException("Variant array locked");
  TNoltVarArrayBound& last = A.Bounds.back();
  int64_t inner = 1;
  for (size_t d = 0; d + 1 < A.Bounds.size(); ++d) inner *= A.Bounds[d].Count;
  const int64_t count = VarArrayCount(last.Low, HighBound);
  if (!FitsCount(inner, count)) RaiseBounds();
  const size_t elements = static_cast<size_t>(inner * count);
  // Only the last dimension can change, because its index varies slowest: the elements that stay
  // keep their positions and the dropped ones form the tail. Their content must be released before
  // resize cuts the bytes off.
  if (elements < A.ElementCount()) FinalizeElements(A, elements);
  A.Data.resize(elements * A.ElementSize, 0);
  last.Count = count;
}

void VariantChangeType(TNoltVariant& Dest, const TNoltVariant& Src, uint16_t VarType) {
  Dest = TNoltVariant{};
  // An array code never takes this shortcut; it ends in the default case and raises.
  if (VarType == Src.VType && (VarType & VarArray) == 0) return VariantCopy(Dest, Src);
  if (VarType != VarEmpty && VarType != VarNull && Src.VType == VarNull) NoltException("Invalid variant type cast");
  switch (VarType) {
    case VarEmpty: return;
    case VarNull: Dest.VType = VarNull; return;
    case VarSmallInt: case VarInteger: case VarShortInt: case VarByte: case VarWord: case VarLongWord:
    case VarInt64:
      return VariantMakeInt(Dest, VarType, VariantToInt64(Src));
    case VarUInt64: return VariantMakeUInt64(Dest, VariantToUInt64(Src));
    case VarError:
      // The type code is set after the conversion, so Dest is still empty if that raises.
      Dest.VError = VariantToInt32(Src);
      Dest.VType = VarError;
      return;
    case VarSingle:
      Dest.VSingle = static_cast<float>(VariantToExtended(Src));
      Dest.VType = VarSingle;
      return;
    case VarDouble: case VarDate:
      VariantMakeExtended(Dest, VariantToExtended(Src));
      Dest.VType = VarType;
      return;
    case VarCurrency: return VariantMakeCurrency(Dest, VariantToCurrency(Src));
    case VarBoolean: return VariantMakeBool(Dest, VariantToBool(Src));
    case VarString: {
      TManagedString s(VariantToAnsi(Src));
      return VariantMakeAnsi(Dest, s.Get());
    }
    case VarOleStr: case VarUString: {
      TManagedString s(VariantToUnicode(Src));
      VariantMakeUnicode(Dest, s.Get());
      Dest.VType = VarType;
      return;
    }
    case VarVariant: return VariantCopy(Dest, Src);
    default: NoltException("Invalid variant type cast");
  }
}
