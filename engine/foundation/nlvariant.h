// The script Variant: a 24-byte tagged value that lives in script memory
// (globals, frames, the value stack), so its layout is fixed and it is a POD.
// A zero-filled Variant is Empty. String payloads are the engine's managed
// strings (one reference each); every other payload is held inline.
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/nlbase.h"

// Type codes (low 12 bits) and flag bits of TNoltVariant::VType.
enum : uint16_t {
  VarEmpty = 0,
  VarNull = 1,
  VarSmallInt = 2,
  VarInteger = 3,
  VarSingle = 4,
  VarDouble = 5,
  VarCurrency = 6,
  VarDate = 7,
  VarOleStr = 8,
  VarDispatch = 9,
  VarError = 10,
  VarBoolean = 11,
  VarVariant = 12,
  VarUnknown = 13,
  VarDecimal = 14,
  VarShortInt = 16,
  VarByte = 17,
  VarWord = 18,
  VarLongWord = 19,
  VarInt64 = 20,
  VarUInt64 = 21,
  VarString = 256,
  VarAny = 257,
  VarUString = 258,
  VarTypeMask = 0x0FFF,
  VarArray = 0x2000,
  VarByRef = 0x4000,
};

struct TNoltVariant {
  uint16_t VType;
  uint16_t Reserved1;
  uint32_t Reserved2;
  union {
    int8_t VShortInt;
    uint8_t VByte;
    int16_t VSmallInt;
    uint16_t VWord;
    int32_t VInteger;
    uint32_t VLongWord;
    int64_t VInt64;
    uint64_t VUInt64;
    float VSingle;
    double VDouble;
    int64_t VCurrency;  // amount times 10000
    int16_t VBoolean;   // 0 or -1
    int32_t VError;
    void* VString;      // managed AnsiString (VarString)
    void* VUString;     // managed UTF-16 string (VarOleStr, VarUString)
    void* VArray;       // array descriptor (VarArray set), see nlvariant_array.h
    void* VPointer;     // the value referred to (VarByRef set, no array)
  };
  uint64_t Reserved3;
};
static_assert(sizeof(TNoltVariant) == 24, "the script Variant is 24 bytes");

// Releases the payload and leaves V Empty. An array is released with it.
void VariantClear(TNoltVariant& V);
// Dest := Src, releasing Dest's old payload; safe when both are the same.
// An array's elements are copied; a reference to an array is shared.
void VariantCopy(TNoltVariant& Dest, const TNoltVariant& Src);

// Makers: each writes a new value into V without releasing what V held, so V
// must be empty or garbage (a temporary).
void VariantMakeInt(TNoltVariant& V, uint16_t VarType, int64_t Value);  // integer codes
void VariantMakeUInt64(TNoltVariant& V, uint64_t Value);
void VariantMakeExtended(TNoltVariant& V, long double Value);  // VarDouble
void VariantMakeCurrency(TNoltVariant& V, int64_t Raw);
void VariantMakeBool(TNoltVariant& V, bool Value);
void VariantMakeShortString(TNoltVariant& V, const uint8_t* S);  // VarString
void VariantMakeAnsi(TNoltVariant& V, void* AnsiStr);             // VarString, takes a reference
void VariantMakeUnicode(TNoltVariant& V, void* UnicodeStr);       // VarUString, takes a reference

// Conversions; a value that cannot be converted raises "Invalid variant type cast".
bool VariantToBool(const TNoltVariant& V);
int32_t VariantToInt32(const TNoltVariant& V);
int64_t VariantToInt64(const TNoltVariant& V);
uint64_t VariantToUInt64(const TNoltVariant& V);
long double VariantToExtended(const TNoltVariant& V);
int64_t VariantToCurrency(const TNoltVariant& V);
// A new AnsiString (UTF-8) or UTF-16 string holding one reference, nil when empty.
void* VariantToAnsi(const TNoltVariant& V);
void* VariantToUnicode(const TNoltVariant& V);
// Writes a ShortString of at most 255 bytes at Dest.
void VariantToShortString(const TNoltVariant& V, uint8_t* Dest);
// Text of a Variant (UTF-8); raises when the value has no text form.
std::string VariantToUTF8(const TNoltVariant& V);

// Left := Left Op Right for op_Plus .. op_XOR; raises "Invalid variant
// operation" for kinds the operator does not combine.
void VariantBinaryOp(TNoltVariant& Left, const TNoltVariant& Right, EOperator Op);
// V := Op V for op_NOT and op_UnaryMinus.
void VariantUnaryOp(TNoltVariant& V, EOperator Op);
// The relation of a comparison operator between two Variants.
bool VariantCompare(const TNoltVariant& Left, const TNoltVariant& Right, EOperator Op);

// The name of a type code ("Integer", "Array of Int64", "$0100"...).
std::string VariantTypeName(uint16_t VarType);

// A temporary Variant that is cleared on every way out of its scope.
struct TVariantTemp {
  TNoltVariant V{};
  TVariantTemp() = default;
  TVariantTemp(const TVariantTemp&) = delete;
  TVariantTemp& operator=(const TVariantTemp&) = delete;
  ~TVariantTemp() { VariantClear(V); }
};
