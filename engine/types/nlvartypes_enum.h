// Subranges, enumerations and the booleans: ordinal types with bounds, whose
// constants are checked against the bounds when they are made.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/types/nlvartypes.h"

struct TNoltRange {
  int64_t Lo = 0;
  int64_t Hi = 0;
};

// The integer type a subrange of these bounds is stored as.
ENoltBaseType DetermineRangeIntType(int64_t lo, int64_t hi);

class TNoltType_SubRange : public TNoltType {
public:
  TNoltType_SubRange(TNoltRange range, TNoltCompilerBase* compiler, TNoltType* valueType,
                     const std::string& name = "", PDocPos docPos = nullptr);

  TNoltRange Range;
  TNoltType* ValueType;

  void ClearCache() override;
  std::string ToStringSource(TNoltGlobalVar* toString) override;
  // A constant dynamic array of every value in ascending order, made once.
  virtual TNoltGlobalVar* ValueArray();
  std::string TypeText() override;
  TNoltType* Clone(bool deepCopy) override;
  std::string ValueToString(const void* value) override;
  TNoltGlobalVar* LowConstant() override;
  TNoltGlobalVar* HighConstant() override;
  using TNoltType::NewGlobalVarFromString;
  TNoltGlobalVar* NewGlobalVarFromString(const std::u16string& str, const std::string& name = "",
                                         PDocPos docPos = nullptr) override;
  // Raises "Out of type range (value:%d, low:%d, high:%d)" outside the bounds.
  virtual TNoltGlobalVar* NewGlobalVarOf(int64_t value, const std::string& name = "", PDocPos docPos = nullptr);

protected:
  void CopyInto(TNoltType_SubRange* clone, bool deepCopy);
  // Fills the cached array with the values, stored with the element width.
  TNoltGlobalVar* MakeValueArray(TNoltType* elementType, const std::vector<int64_t>& values);
  TNoltGlobalVar* ValueArrayCache = nullptr;
};

class TNoltType_Enum : public TNoltType_SubRange {
public:
  explicit TNoltType_Enum(TNoltCompilerBase* compiler, TNoltStringList* memberMap = nullptr, bool scoped = false,
                          const std::string& name = "", PDocPos docPos = nullptr);
  ~TNoltType_Enum() override;

  TNoltStringList* MemberMap;  // position i holds the member of value Lo + i; "" is a gap
  bool Scoped;
  bool Small = true;
  int32_t GapCount = 0;
  bool FreeMemberMap;

  std::string TypeText() override;
  TNoltType* Clone(bool deepCopy) override;
  bool SameType(TNoltType* other, bool ignoreClass) override;
  std::string ToStringSource(TNoltGlobalVar* toString) override;
  std::string ValueToString(const void* value) override;
  using TNoltType_SubRange::NewGlobalVarFromString;
  TNoltGlobalVar* NewGlobalVarFromString(const std::u16string& str, const std::string& name = "",
                                         PDocPos docPos = nullptr) override;
  using TNoltType::ResultType;
  TNoltType* ResultType(EOperator op, TNoltType* right, EEvalFlags flags) override;
  TNoltGlobalVar* EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right, EEvalFlags flags) override;
  using TNoltType::Eval;
  TResVar Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags, int32_t& offset,
               PDocPos pos) override;

  TNoltGlobalVar* ValueArray() override;
  bool hasMemberName(const std::string& name) const { return MemberIndex(name) >= 0; }
  // The position of a member name in any letter case; -1 when absent.
  int32_t MemberIndex(const std::string& name) const;
  int64_t addMember(int64_t value, const std::string& name);
  int64_t addMember(const std::string& name) { return addMember(Range.Hi + 1, name); }
  virtual bool EvalsAsInteger(EOperator op, TNoltType* right);
  // Sets of this enumeration can hold every position.
  bool FitsSet() const { return MemberMap->Count() < 256; }

protected:
  TNoltType* IntegerType(TNoltType* of);

private:
  void IndexMembers();
  // Member position by name with A..Z lowered: an enumeration of many
  // members must not compare each new one with all before it.
  std::unordered_map<std::string, int32_t> FMemberIndex;
};

class TNoltType_Boolean : public TNoltType_Enum {
public:
  explicit TNoltType_Boolean(TNoltCompilerBase* compiler, const std::string& name = "", PDocPos docPos = nullptr);
  TNoltType* Clone(bool deepCopy) override;
  TNoltGlobalVar* NewGlobalVarOf(int64_t value, const std::string& name = "", PDocPos docPos = nullptr) override;
  bool EvalsAsInteger(EOperator op, TNoltType* right) override;
};

// ByteBool, WordBool and LongBool: true has every bit set; operators go
// through a private copy of Boolean of the same width.
class TNoltType_Bool : public TNoltType_SubRange {
public:
  ~TNoltType_Bool() override;

  TNoltGlobalVar* NewGlobalVarOf(int64_t value, const std::string& name = "", PDocPos docPos = nullptr) override;
  using TNoltType::ResultType;
  TNoltType* ResultType(EOperator op, TNoltType* right, EEvalFlags flags) override;
  TNoltGlobalVar* EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right, EEvalFlags flags) override;
  using TNoltType::Eval;
  TResVar Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags, int32_t& offset,
               PDocPos pos) override;

protected:
  // Only the width classes below are made: they clone to themselves.
  TNoltType_Bool(ENoltBaseType baseType, TNoltCompilerBase* compiler, const std::string& name = "",
                 PDocPos docPos = nullptr);
};

// Each width clones to its own class: a copy must stay the same type as its
// original, or overload resolution no longer matches the two.
template <ENoltBaseType Width>
struct TNoltType_BoolOf : TNoltType_Bool {
  explicit TNoltType_BoolOf(TNoltCompilerBase* c, const std::string& n = "", PDocPos p = nullptr)
      : TNoltType_Bool(Width, c, n, p) {}
  TNoltType* Clone(bool deepCopy) override {
    TDocPos pos = getDocPos();
    auto* clone = new TNoltType_BoolOf(Compiler, Name(), &pos);
    CopyInto(clone, deepCopy);
    return clone;
  }
};
using TNoltType_ByteBool = TNoltType_BoolOf<ntByteBool>;
using TNoltType_WordBool = TNoltType_BoolOf<ntWordBool>;
using TNoltType_LongBool = TNoltType_BoolOf<ntLongBool>;
