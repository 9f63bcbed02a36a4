// The scalar base types: integers, Single, Double, Currency, the two
// character types and Variant. Their behaviour comes
// from the base type; what they add is the making of constants from a native
// value and from literal text.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/foundation/nleval_numbertext.h"
#include "engine/foundation/nlvariant.h"
#include "engine/types/nlvartypes.h"

// The native value a scalar base type is stored as.
template <ENoltBaseType BT> struct TNoltNative;
#define NOLT_NATIVE(bt, type) \
  template <> struct TNoltNative<bt> { using T = type; };
NOLT_NATIVE(ntUInt8, uint8_t)
NOLT_NATIVE(ntInt8, int8_t)
NOLT_NATIVE(ntUInt16, uint16_t)
NOLT_NATIVE(ntInt16, int16_t)
NOLT_NATIVE(ntUInt32, uint32_t)
NOLT_NATIVE(ntInt32, int32_t)
NOLT_NATIVE(ntUInt64, uint64_t)
NOLT_NATIVE(ntInt64, int64_t)
NOLT_NATIVE(ntSingle, float)
NOLT_NATIVE(ntDouble, double)
NOLT_NATIVE(ntCurrency, int64_t)  // the amount times 10000
NOLT_NATIVE(ntAnsiChar, uint8_t)
NOLT_NATIVE(ntWideChar, char16_t)
#undef NOLT_NATIVE

// A scalar type of one base type with constants from a native value.
template <ENoltBaseType BT>
class TNoltType_Scalar : public TNoltType {
public:
  using T = typename TNoltNative<BT>::T;
  explicit TNoltType_Scalar(TNoltCompilerBase* compiler, const std::string& name = "", PDocPos docPos = nullptr)
      : TNoltType(BT, compiler, name, docPos) {}

  TNoltType* Clone(bool deepCopy) override {
    auto* clone = new TNoltType_Scalar<BT>(Compiler, Name(), nullptr);
    clone->setDocPos(getDocPos());
    InitClone(clone, deepCopy);
    return clone;
  }

  // A new variable of this type over fresh storage holding value; the caller
  // owns it.
  TNoltGlobalVar* NewGlobalVarOf(T value, const std::string& name = "", PDocPos docPos = nullptr) {
    TNoltGlobalVar* result = NewGlobalVar(nullptr, name, docPos);
    std::memcpy(result->Ptr, &value, sizeof value);
    return result;
  }

  using TNoltType::NewGlobalVarFromString;
  TNoltGlobalVar* NewGlobalVarFromString(const std::u16string& str, const std::string& name = "",
                                         PDocPos docPos = nullptr) override {
    return NewGlobalVarOf(ValueFromText(str), name, docPos);
  }

  // Text to value by the family rules; errors as those rules give them.
  T ValueFromText(const std::u16string& str);
};

using TNoltType_UInt8 = TNoltType_Scalar<ntUInt8>;
using TNoltType_Int8 = TNoltType_Scalar<ntInt8>;
using TNoltType_UInt16 = TNoltType_Scalar<ntUInt16>;
using TNoltType_Int16 = TNoltType_Scalar<ntInt16>;
using TNoltType_UInt32 = TNoltType_Scalar<ntUInt32>;
using TNoltType_Int32 = TNoltType_Scalar<ntInt32>;
using TNoltType_UInt64 = TNoltType_Scalar<ntUInt64>;
using TNoltType_Int64 = TNoltType_Scalar<ntInt64>;
using TNoltType_Single = TNoltType_Scalar<ntSingle>;
using TNoltType_Double = TNoltType_Scalar<ntDouble>;
using TNoltType_Currency = TNoltType_Scalar<ntCurrency>;
using TNoltType_AnsiChar = TNoltType_Scalar<ntAnsiChar>;
using TNoltType_WideChar = TNoltType_Scalar<ntWideChar>;

class TNoltType_Variant : public TNoltType {
public:
  explicit TNoltType_Variant(TNoltCompilerBase* compiler, const std::string& name = "", PDocPos docPos = nullptr)
      : TNoltType(ntVariant, compiler, name, docPos) {}
  TNoltType* Clone(bool deepCopy) override;
  using TNoltType::NewGlobalVarFromString;
  // A Variant holding the text as a UnicodeString.
  TNoltGlobalVar* NewGlobalVarFromString(const std::u16string& str, const std::string& name = "",
                                         PDocPos docPos = nullptr) override;
  // The variable holds its own copy of value.
  TNoltGlobalVar* NewGlobalVarOf(const TNoltVariant& value, const std::string& name = "", PDocPos docPos = nullptr);
};


// The platform integer conversion: the whole text, decimal or with a "$"
// hexadecimal prefix, an optional sign; raises ""%s" is an invalid integer".
int64_t NoltStrToInt64(const std::string& text);
