// Variant arrays: a descriptor with the dimensions, their bounds, the element
// type, a lock count and the element data (the first index varies fastest).
// A Variant of code VarArray | element type owns its descriptor and copying
// it copies the elements; a reference (VarByRef set as well) shares the
// descriptor, which is counted, so no reference outlives its array.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/nlvariant.h"

struct TNoltVarArrayBound {
  int64_t Low;
  int64_t Count;
};

struct TNoltVarArray {
  int64_t RefCount = 1;
  uint16_t ElementType = 0;
  int32_t LockCount = 0;
  size_t ElementSize = 0;
  std::vector<TNoltVarArrayBound> Bounds;
  std::vector<uint8_t> Data;

  size_t ElementCount() const { return ElementSize == 0 ? 0 : Data.size() / ElementSize; }
  uint8_t* Element(size_t index) { return Data.data() + index * ElementSize; }
};

// High - Low + 1 without overflow: -1 below none, and beyond any array's
// size cut to just beyond it.
int64_t VarArrayCount(int64_t Low, int64_t High);

// The codes an array may hold: 2 to 13 and 16 to 19.
bool VarTypeIsValidArrayType(uint16_t VarType);

// A new array Variant (V must be empty or garbage); raises "Variant array
// cannot be created" for an element type an array cannot hold or a
// dimension of negative length.
void VarArrayMake(TNoltVariant& V, uint16_t ElementType, const std::vector<TNoltVarArrayBound>& Bounds);
// The descriptor of an array Variant or a reference to one; nil otherwise.
TNoltVarArray* VarArrayOf(const TNoltVariant& V);
// Dest := a copy of Src's elements, or a shared reference when Src is one
// and followRefs is false. Dest must be empty or garbage.
void VarArrayCopyInto(TNoltVariant& Dest, const TNoltVariant& Src, bool followRefs);
// Drops V's hold on its descriptor; the last one frees the elements.
void VarArrayRelease(TNoltVariant& V);

// The flat position of one index per dimension; raises "Variant array
// bounds error" outside the bounds.
size_t VarArrayPosition(const TNoltVarArray& A, const int32_t* Indices, size_t Count);
// Dest := element (a new value; Dest must be empty or garbage).
void VarArrayGetElement(TNoltVarArray& A, size_t Position, TNoltVariant& Dest);
// Element := Value converted to the element type.
void VarArraySetElement(TNoltVarArray& A, size_t Position, const TNoltVariant& Value);
// Changes the count of the last dimension; raises "Variant array locked"
// while locked.
void VarArrayResize(TNoltVarArray& A, int64_t HighBound);

// Dest := Src converted to VarType ("Invalid variant type cast" when it
// cannot be). Dest must be empty or garbage and may not be Src.
void VariantChangeType(TNoltVariant& Dest, const TNoltVariant& Src, uint16_t VarType);
