// Type helpers: overload sets whose members are generated on first use, one
// method of the receiver type per receiver and argument types, from a line
// of script source; and the 38 array helpers built on them.
#pragma once

#include <functional>

#include <string>
#include <vector>

#include "engine/types/nlvartypes_array.h"
#include "engine/types/nlvartypes_method.h"

class TNoltType_Helper : public TNoltType_OverloadedMethod {
public:
  using TNoltType_OverloadedMethod::TNoltType_OverloadedMethod;

  // Members are only ever generated.
  void addMethod(TNoltGlobalVar* method, bool doOverride = false) override;
  TNoltGlobalVar* overrideMethod(TNoltGlobalVar* method) override;
  int32_t getMethodIndex(TNoltType_Method* aType) override;
  // Reuses a member of exactly these receiver and argument types, else
  // generates one; -1 when the helper cannot serve the request.
  int32_t getMethodIndex(const TNoltTypeArray& params, TNoltType* result = nullptr, TNoltType* objectType = nullptr,
                         PDocPos pos = nullptr) override;
  virtual TNoltGlobalVar* CreateMethod(TNoltType* objectType, const TNoltTypeArray& argTypes, TNoltType* resultType,
                                       PDocPos pos) = 0;
};

class TNoltType_HelperProperty : public TNoltType_Helper {
public:
  explicit TNoltType_HelperProperty(TNoltCompilerBase* compiler, const std::string& name = "", PDocPos docPos = nullptr)
      : TNoltType_Helper(compiler, name, docPos) {
    MethodDef = mdProperty;
  }
};

// The text of a generated method's body: "begin", a try block holding the
// lines (each indented by four blanks), and an except part that raises what
// the lines raised again at the location of the script code that called the
// method, so that errors point at the script's own line, never at the
// generated text.
std::string CallerFramedBody(const std::vector<std::string>& lines);

// Builds a generated member: a method of objectType with const parameters
// Param0.., the body wrapped to re-raise at the caller's location, compiled
// as "!Helper" and named after the helper.
TNoltGlobalVar* AddHelperMethod(TNoltType_Helper* helper, const std::string& body, TNoltType* objectType,
                                const TNoltTypeArray& paramTypes, TNoltType* resultType, PDocPos pos);

// --- Array helpers.

// The helper sets an array type can take, as bits.
enum EArrayHelperSet : uint32_t { hsDynOrdinal = 1, hsDynMultiDim = 2, hsDynSingleDim = 4, hsStatic = 8 };

// What a generated method takes and gives, in terms of the receiver: E its
// element type, R itself, I Int64, D a dynamic array of its elements.
enum EArrayHelperParams : int32_t { hpInline, hpNone, hpE, hpI, hpII, hpIII, hpR, hpFirstArgI, hpSort };
enum EArrayHelperResult : int32_t {
  hrNone,
  hrInt64,
  hrE,
  hrLongBool,
  hrBoolean,
  hrInt32,
  hrD,
  hrR,
  hrIntegerArray,
  hrDoubleForNumeric,
  hrSum,
};

struct TArrayHelperInfo {
  const char* Name;
  uint32_t Sets;
  EArrayHelperParams Params;
  EArrayHelperResult Result;
  const char* Body;  // Sort and Sorted: the body without arguments
};

// name, sets, parameters, result, body. One row per helper; the seven with
// inline parameters are properties the array types compile themselves.
#define NOLT_ARRAY_HELPERS(X)                                                                                      \
  X(Low, hsDynOrdinal | hsDynMultiDim | hsDynSingleDim | hsStatic, hpInline, hrInt64, "")                         \
  X(High, hsDynOrdinal | hsDynMultiDim | hsDynSingleDim | hsStatic, hpInline, hrInt64, "")                        \
  X(Length, hsDynOrdinal | hsDynMultiDim | hsDynSingleDim | hsStatic, hpInline, hrInt64, "")                      \
  X(First, hsDynOrdinal | hsDynMultiDim | hsDynSingleDim | hsStatic, hpInline, hrE, "")                           \
  X(Last, hsDynOrdinal | hsDynMultiDim | hsDynSingleDim | hsStatic, hpInline, hrE, "")                            \
  X(Pop, hsDynOrdinal | hsDynMultiDim | hsDynSingleDim, hpInline, hrE, "")                                        \
  X(IsEmpty, hsDynOrdinal | hsDynMultiDim | hsDynSingleDim, hpInline, hrLongBool, "")                             \
  X(SetLength, hsDynOrdinal | hsDynMultiDim | hsDynSingleDim, hpI, hrNone, "System.SetLength(Self, Param0);")     \
  X(Clear, hsDynOrdinal | hsDynMultiDim | hsDynSingleDim, hpNone, hrNone, "Self := [];")                          \
  X(Contains, hsDynOrdinal | hsDynSingleDim | hsStatic, hpE, hrLongBool, "Result := System.Contains(Param0, Self);") \
  X(Copy, hsDynOrdinal | hsDynMultiDim | hsDynSingleDim | hsStatic, hpNone, hrD, "Result := System.Copy(Self);")  \
  X(CopyRange, hsDynOrdinal | hsDynMultiDim | hsDynSingleDim | hsStatic, hpII, hrD,                               \
    "Result := System.Copy(Self, Param0, (Param1 - Param0) + 1);")                                               \
  X(Remove, hsDynOrdinal | hsDynSingleDim, hpE, hrE, "Result := System.Remove(Param0, Self);")                    \
  X(Delete, hsDynOrdinal | hsDynMultiDim | hsDynSingleDim, hpI, hrE,                                              \
    "Result := Self[Param0];\nSystem.Delete(Self, Param0, 1);")                                                   \
  X(DeleteRange, hsDynOrdinal | hsDynMultiDim | hsDynSingleDim, hpII, hrE,                                        \
    "Result := Self[Param0];\nSystem.Delete(Self, Param0, (Param1 - Param0) + 1);")                               \
  X(Insert, hsDynOrdinal | hsDynMultiDim | hsDynSingleDim, hpFirstArgI, hrNone, "System.Insert(Param0, Self, Param1);") \
  X(Swap, hsDynOrdinal | hsDynMultiDim | hsDynSingleDim | hsStatic, hpII, hrNone,                                 \
    "System.Swap(Self[Param0], Self[Param1]);")                                                                   \
  X(Random, hsDynOrdinal | hsDynMultiDim | hsDynSingleDim | hsStatic, hpNone, hrE,                                \
    "Result := Self[System.Random(System.Low(Self), System.High(Self))];")                                        \
  X(Reverse, hsDynOrdinal | hsDynMultiDim | hsDynSingleDim | hsStatic, hpNone, hrNone, "System.Reverse(Self);")   \
  X(Reversed, hsDynOrdinal | hsDynMultiDim | hsDynSingleDim | hsStatic, hpNone, hrD,                              \
    "Result := System.Reversed(Self);")                                                                           \
  X(Unique, hsDynOrdinal | hsDynSingleDim, hpNone, hrD, "Result := System.Unique(Self);")                         \
  X(IndexOf, hsDynOrdinal | hsDynSingleDim | hsStatic, hpE, hrInt32, "Result := System.IndexOf(Param0, Self);")   \
  X(IndicesOf, hsDynOrdinal | hsDynSingleDim | hsStatic, hpE, hrIntegerArray,                                     \
    "Result := System.IndicesOf(Param0, Self);")                                                                  \
  X(Sort, hsDynOrdinal | hsDynMultiDim | hsDynSingleDim, hpSort, hrNone, "System.Sort(Self);")                    \
  X(Sorted, hsDynOrdinal | hsDynMultiDim | hsDynSingleDim, hpSort, hrD, "Result := System.Sorted(Self);")         \
  X(Median, hsDynOrdinal, hpNone, hrDoubleForNumeric, "Result := System.ArrayMedian(Self);")                      \
  X(Mode, hsDynOrdinal, hpNone, hrE, "Result := System.ArrayMode(Self);")                                         \
  X(Min, hsDynOrdinal, hpNone, hrE, "Result := System.ArrayMin(Self);")                                           \
  X(Max, hsDynOrdinal, hpNone, hrE, "Result := System.ArrayMax(Self);")                                           \
  X(Sum, hsDynOrdinal, hpNone, hrSum, "Result := System.ArraySum(Self);")                                         \
  X(Mean, hsDynOrdinal, hpNone, hrDoubleForNumeric, "Result := System.ArrayMean(Self);")                          \
  X(Variance, hsDynOrdinal, hpNone, hrDoubleForNumeric, "Result := System.ArrayVariance(Self);")                  \
  X(Stdev, hsDynOrdinal, hpNone, hrDoubleForNumeric, "Result := System.ArrayStdev(Self);")                        \
  X(Slice, hsDynOrdinal | hsDynMultiDim | hsDynSingleDim | hsStatic, hpIII, hrD,                                  \
    "Result := System.Slice(Self, Param0, Param1, Param2);")                                                      \
  X(Difference, hsDynOrdinal | hsDynSingleDim, hpR, hrR, "Result := System.ArrayDifference(Self, Param0);")       \
  X(SymDifference, hsDynOrdinal | hsDynSingleDim, hpR, hrR, "Result := System.ArraySymDifference(Self, Param0);") \
  X(Intersection, hsDynOrdinal | hsDynSingleDim, hpR, hrR, "Result := System.ArrayIntersection(Self, Param0);")   \
  X(Equals, hsDynOrdinal | hsDynSingleDim | hsStatic, hpR, hrBoolean, "Result := System.ArrayEquals(Self, Param0);")

enum EArrayHelper : int32_t {
#define NOLT_ENUMERATE(name, ...) ahp##name,
  NOLT_ARRAY_HELPERS(NOLT_ENUMERATE)
#undef NOLT_ENUMERATE
};

extern const TArrayHelperInfo ArrayHelpers[];

// One array helper: its row says what it generates.
class TNoltType_ArrayHelper : public TNoltType_Helper {
public:
  TNoltType_ArrayHelper(EArrayHelper helper, TNoltCompilerBase* compiler, const std::string& name = "",
                        PDocPos docPos = nullptr);
  const EArrayHelper Helper;
  const TArrayHelperInfo& Info() const { return ArrayHelpers[Helper]; }
  // Properties raise "Cannot overload function": the arrays compile them inline.
  TNoltGlobalVar* CreateMethod(TNoltType* objectType, const TNoltTypeArray& argTypes, TNoltType* resultType,
                               PDocPos pos) override;
};

// The class of each helper, as the array types recognise their properties.
#define NOLT_DECLARE_HELPER(name, ...)                                                                      \
  class TNoltType_ArrayHelper_##name : public TNoltType_ArrayHelper {                                       \
  public:                                                                                                   \
    explicit TNoltType_ArrayHelper_##name(TNoltCompilerBase* compiler, const std::string& n = #name,        \
                                          PDocPos docPos = nullptr)                                         \
        : TNoltType_ArrayHelper(ahp##name, compiler, n, docPos) {}                                          \
  };
NOLT_ARRAY_HELPERS(NOLT_DECLARE_HELPER)
#undef NOLT_DECLARE_HELPER

// Creates the four helper sets; defer, when given, receives each set's name and
// what declares its members, to make them later (on the first lookup of a
// member); without it they are made at once.
using TDeferSetMembers = std::function<void(const char* setName, std::function<void()> declare)>;
void RegisterArrayHelpers(TNoltCompilerBase* compiler, const TDeferSetMembers& defer = nullptr);

// The helper property an op_Dot right operand names on an array type, or nil.
TNoltType_ArrayHelper* ArrayHelperProperty(TNoltType* arrayType, const TNoltVar* right);
