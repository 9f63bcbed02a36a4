// Sets of a subrange or enumeration whose values lie in 0..255: a 32-bit
// mask while the highest value is below 32, else a 256-bit mask. Bits are
// absolute element values.
#pragma once

#include <vector>

#include "engine/types/nlvartypes_enum.h"

class TNoltType_Set : public TNoltType {
public:
  // Raises "Out of type range (value:%d, low:%d, high:%d)" for an element
  // range outside 0..255.
  TNoltType_Set(TNoltType_SubRange* range, TNoltCompilerBase* compiler, const std::string& name = "",
                PDocPos docPos = nullptr);

  TNoltType_SubRange* Range;
  bool Small;

  void setName(const std::string& name) override;
  std::string TypeText() override;
  TNoltType* Clone(bool deepCopy) override;
  std::string ToStringSource(TNoltGlobalVar* toString) override;
  std::string ValueToString(const void* value) override;
  using TNoltType::ResultType;
  TNoltType* ResultType(EOperator op, TNoltType* right, EEvalFlags flags) override;
  // Raises "Out of type range" for a value outside the element range, which
  // would otherwise land on another element's bit.
  TNoltGlobalVar* NewGlobalVarOf(const std::vector<uint8_t>& values, const std::string& name = "",
                                 PDocPos docPos = nullptr);
};
