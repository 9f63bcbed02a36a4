/*
 * Implements set types as bit masks indexed by absolute element value, so an element keeps its bit
 * wherever the range starts. The constructor checks the range first and then picks the small or
 * large kind, and the other methods rely on both results. Constant building and text output share
 * the same byte-and-bit layout, while operator typing decides which operands may combine with a
 * set.
 */
#include "engine/types/nlvartypes_set.h"

#include "engine/types/nlvartypes_compiler.h"
#include "engine/types/nlvartypes_method.h"

namespace {

// Called from the constructor's initializer list, so a bad range raises before the set type is
// complete.
TNoltType_SubRange* CheckedRange(TNoltType_SubRange* range) {
  const int64_t lo = range->Range.Lo, hi = range->Range.Hi;
  // The message names the bound that failed: -1..10 reports -1, 0..300 reports 300.
  if (lo < 0 || hi > 255)
    NoltExceptionFmt("Out of type range (value:%d, low:%d, high:%d)", {lo < 0 ? lo : hi, 0, 255});
  return range;
}

// Value 10 is tested as bit 2 of byte 1. The caller keeps v within the element range, as the mask
// size isn't checked here.
bool HasBit(const void* mask, int64_t v) { return (static_cast<const uint8_t*>(mask)[v / 8] >> (v % 8)) & 1; }

}  // namespace

TNoltType_Set::TNoltType_Set(TNoltType_SubRange* range, TNoltCompilerBase* compiler, const std::string& name,
                             PDocPos docPos)
    : TNoltType(ntLargeSet, compiler, name, docPos), Range(CheckedRange(range)), Small(range->Range.Hi < 32) {
  // The base is constructed as a large set and corrected here: a highest value of 31 gives a small
  // set, 32 a large one.
  if (Small) BaseType = ntSmallSet;
}

void TNoltType_Set::setName(const std::string& name) {
  TNoltType::setName(name);
  // A scoped enumeration declared inline has no name of its own, so it takes the set's; one
  // already named is left alone.
  if (auto* e = NoltCast<TNoltType_Enum>(Range); e != nullptr && e->Scoped && e->Name().empty())
    e->setName(name);
}

std::string TNoltType_Set::TypeText() {
  if (TextCache.empty()) TextCache = "set of " + Range->TypeText();
  return TextCache;
}

TNoltType* TNoltType_Set::Clone(bool deepCopy) {
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType_Set(Range, Compiler, Name(), &pos);
  InitClone(clone, deepCopy);
  clone->CopyHints(*this);
  return clone;
}

std::string TNoltType_Set::ValueToString(const void* value) {
  std::string text = "[";
  bool first = true;
  // A null value skips the loop and yields "[]".
  for (int64_t v = Range->Range.Lo; value != nullptr && v <= Range->Range.Hi; ++v) {
    if (!HasBit(value, v)) continue;
    if (!first) text += ", ";
    first = false;
    int32_t element = static_cast<int32_t>(v);
    text += Range->ValueToString(&element);
  }
  return text + "]";
}

std::string TNoltType_Set::ToStringSource(TNoltGlobalVar* toString) {
  auto* set = toString ? NoltCast<TNoltType_OverloadedMethod>(toString->VarType) : nullptr;
  // An empty result means no source can be generated, here or when no overload converts the range
  // to a string.
  if (set == nullptr || Compiler == nullptr || Range->IntegerBaseType() == ntUnknown) return "";
  const int32_t i = set->getMethodIndex({Range}, Compiler->getBaseType(ntAnsiString));
  if (i < 0) return "";
  return NoltFormat(
      "  function _ElementToString(p: System.ConstPointer): System.string; static;\n  type\n    TEnum = (se0, se1 = %d);\n"
      "    TRangeToString = function(constref r: System.%s): string;\n  begin\n"
      "    Result := TRangeToString(System.ToString[%d])(Ord(TEnum(p^)));\n  end;\ntype\n"
      "  TSetToString = private function(constref ASet; AToString: System.ConstPointer; Lo, Hi: System.SizeInt): "
      "System.string;\nbegin\n  Result := TSetToString(System.%s)(Param0, _ElementToString, %d, %d);\nend;",
      {Range->Range.Hi, NoltTypeToString(Range->IntegerBaseType()), i,
       Small ? "_SmallSetToString" : "_LargeSetToString", Range->Range.Lo, Range->Range.Hi});
}

TNoltType* TNoltType_Set::ResultType(EOperator op, TNoltType* right, EEvalFlags flags) {
  if (right == nullptr) return TNoltType::ResultType(op, right, flags);
  const ENoltBaseType r = OperatorResultBaseType(op, BaseType, right->BaseType);
  if (r == ntSmallSet || r == ntLargeSet) {
    const ENoltBaseType rb = right->BaseType;
    // Enumerations, booleans and sets must match the element type or this set type; other right
    // operands pass on the strength of the operator table alone.
    if ((rb >= ntBoolean && rb <= ntLongBool) || (rb >= ntSmallEnum && rb <= ntLargeSet))
      if (!right->SameType(Range, true) && !SameType(right, true)) return nullptr;
    return this;
  }
  return TNoltType::ResultType(op, right, flags);
}

TNoltGlobalVar* TNoltType_Set::NewGlobalVarOf(const std::vector<uint8_t>& values, const std::string& name,
                                              PDocPos docPos) {
  // All values are checked before the variable is created, so a raise leaves nothing half built.
  for (uint8_t v : values)
    if (v < Range->Range.Lo || v > Range->Range.Hi)
      NoltExceptionFmt("Out of type range (value:%d, low:%d, high:%d)", {v, Range->Range.Lo, Range->Range.Hi});
  TNoltGlobalVar* result = NewGlobalVar(nullptr, name, docPos);
  auto* mask = static_cast<uint8_t*>(result->Ptr);
  // Duplicates simply set the same bit again.
  for (uint8_t v : values) mask[v / 8] |= static_cast<uint8_t>(1u << (v % 8));
  return result;
}
