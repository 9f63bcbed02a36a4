// The four string types: ShortString (a length byte and up to its capacity
// of characters), AnsiString (managed 8-bit text) and WideString and
// UnicodeString (one managed UTF-16 representation).
#pragma once

#include "engine/types/nlvartypes.h"

class TNoltType_String : public TNoltType {
public:
  using TNoltType::TNoltType;
  using TNoltType::NewGlobalVarFromString;
  // A constant holding the text (8-bit kinds get it as UTF-8).
  TNoltGlobalVar* NewGlobalVarFromString(const std::u16string& str, const std::string& name = "",
                                         PDocPos docPos = nullptr) override;
  TNoltType* Clone(bool deepCopy) override;
};

class TNoltType_ShortString : public TNoltType_String {
public:
  explicit TNoltType_ShortString(TNoltCompilerBase* compiler, uint8_t maxLength = 255, const std::string& name = "",
                                 PDocPos docPos = nullptr)
      : TNoltType_String(ntShortString, compiler, name, docPos), MaxLength(maxLength) {}
  uint8_t MaxLength;
  TNoltType* Clone(bool deepCopy) override;
};

using TNoltType_AnsiString = TNoltType_String;
using TNoltType_WideString = TNoltType_String;
using TNoltType_UnicodeString = TNoltType_String;
