// The ground every part of the script engine stands on: source positions,
// the root classes, the base-type and operator codes that index the operator
// tables, and the code position types of the bytecode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/nlcast.h"

// Where something is in the script source. Line and column count from 1;
// 0 means unknown.
struct TDocPos {
  uint32_t Line = 0;
  uint32_t Col = 0;
  std::string FileName;

  // Known when both line and column are set.
  bool IsKnown() const { return Line != 0 && Col != 0; }
  friend bool operator==(const TDocPos&, const TDocPos&) = default;
};
using PDocPos = TDocPos*;

// The position of text that has none. The emitter copies it into every
// instruction written without a position.
extern const TDocPos EmptyDocPos;

// Root of the engine's objects. Objects are freed explicitly by their owner;
// there is no hidden reference counting.
class TNoltBaseClass {
public:
  TNoltBaseClass() = default;
  TNoltBaseClass(const TNoltBaseClass&) = delete;
  TNoltBaseClass& operator=(const TNoltBaseClass&) = delete;
  virtual ~TNoltBaseClass() = default;
};

// Root of everything that has a place in the source: declarations,
// syntax-tree nodes, tokenizers, the compiler.
class TNoltBaseDeclClass : public TNoltBaseClass {
public:
  virtual TDocPos getDocPos() const = 0;
  TDocPos DocPos() const { return getDocPos(); }

  // Extra holders of a shared object (tokenizers): 0 means one holder; the
  // object is freed when a release takes it below 0.
  int32_t RefCount = 0;
};

// The 34 base types. Order and values index the operator tables and the
// conversion-to-text table; never reorder.
#define NOLT_BASE_TYPES(X)                                                     \
  X(Unknown) X(UInt8) X(Int8) X(UInt16) X(Int16) X(UInt32) X(Int32) X(UInt64)  \
  X(Int64) X(Currency) X(Single) X(Double) X(Boolean) X(ByteBool) X(WordBool)  \
  X(LongBool) X(AnsiChar) X(WideChar) X(ShortString) X(AnsiString)             \
  X(WideString) X(UnicodeString) X(Variant) X(SmallEnum) X(LargeEnum)          \
  X(SmallSet) X(LargeSet) X(Pointer) X(Record) X(Union) X(DynArray)            \
  X(StaticArray) X(ScriptMethod) X(ImportedMethod)

enum ENoltBaseType : int32_t {
#define NOLT_ENUMERATE(name) nt##name,
  NOLT_BASE_TYPES(NOLT_ENUMERATE)
#undef NOLT_ENUMERATE
};
constexpr int32_t NoltBaseTypeCount = ntImportedMethod + 1;
static_assert(NoltBaseTypeCount == 34);

// The 33 operators: enumerator suffix, symbol shown in messages about missing
// operators, and the name that ends an operator overload's internal name
// ("!op_" + name). Order and values index the operator tables.
#define NOLT_OPERATORS(X)                                                      \
  X(Unknown, "", "")                                                           \
  X(cmp_Equal, "=", "EQ")                                                      \
  X(cmp_GreaterThan, ">", "GT")                                                \
  X(cmp_GreaterThanOrEqual, ">=", "GTEQ")                                      \
  X(cmp_LessThan, "<", "LT")                                                   \
  X(cmp_LessThanOrEqual, "<=", "LTEQ")                                         \
  X(cmp_NotEqual, "<>", "NEQ")                                                 \
  X(Addr, "@", "ADDR")                                                         \
  X(AND, "and", "AND")                                                         \
  X(Assign, ":=", "ASGN")                                                      \
  X(AssignDiv, "/=", "DIVASGN")                                                \
  X(AssignMinus, "-=", "SUBASGN")                                              \
  X(AssignMul, "*=", "MULASGN")                                                \
  X(AssignPlus, "+=", "ADDASGN")                                               \
  X(Deref, "^", "DEREF")                                                       \
  X(DIV, "div", "IDIV")                                                        \
  X(Divide, "/", "DIV")                                                        \
  X(Dot, ".", "DOT")                                                           \
  X(IN, "in", "IN")                                                            \
  X(IS, "is", "IS")                                                            \
  X(Index, "[", "IDX")                                                         \
  X(Minus, "-", "SUB")                                                         \
  X(MOD, "mod", "MOD")                                                         \
  X(Multiply, "*", "MUL")                                                      \
  X(NOT, "not", "NOT")                                                         \
  X(OR, "or", "OR")                                                            \
  X(Plus, "+", "ADD")                                                          \
  X(Power, "**", "POW")                                                        \
  X(SHL, "shl", "SHL")                                                         \
  X(SHR, "shr", "SHR")                                                         \
  X(XOR, "xor", "XOR")                                                         \
  X(UnaryMinus, "-", "UMIN")                                                   \
  X(UnaryPlus, "+", "UPOS")

enum EOperator : int32_t {
#define NOLT_ENUMERATE(name, symbol, text) op_##name,
  NOLT_OPERATORS(NOLT_ENUMERATE)
#undef NOLT_ENUMERATE
};
constexpr int32_t NoltOperatorCount = op_UnaryPlus + 1;
static_assert(NoltOperatorCount == 33);

// Symbol and overload-name tables, indexed by EOperator.
extern const char* const NoltOperatorSymbols[NoltOperatorCount];
extern const char* const NoltOperatorNames[NoltOperatorCount];

enum EMethodDef : int32_t { mdUnspecified, mdOperator, mdProperty };

// "UInt8", "Unknown", ...: the enumerator without its "nt" prefix.
std::string NoltTypeToString(ENoltBaseType baseType);
// "cmp_Equal", "Plus", ...: the enumerator without its "op_" prefix.
std::string NoltOperatorToString(EOperator op);
// "Method", "Operator", "Property".
std::string MethodDefToString(EMethodDef def);
// "nil" when p or the pointer it refers to is nil, else "0x" and upper-case
// hex digits without leading zeros.
std::string PointerToString(const void* const* p);

// An absolute position in the emitted code: a byte index from the first code
// byte. A relative distance is a TCodeOffset; the two are separate types so
// that a jump distance can never be stored where a position belongs.
struct TCodeOffset;
struct TCodePos {
  uint64_t Value = 0;
  friend bool operator==(TCodePos, TCodePos) = default;
  friend auto operator<=>(TCodePos, TCodePos) = default;
};
using PCodePos = TCodePos*;

// A relative jump distance, counted from the opcode of the instruction that
// holds it to the opcode of the target; negative jumps go backwards.
struct TCodeOffset {
  int64_t Value = 0;
  friend bool operator==(TCodeOffset, TCodeOffset) = default;
  friend auto operator<=>(TCodeOffset, TCodeOffset) = default;
};

// The distance from the instruction at `from` to the one at `to`.
constexpr TCodeOffset operator-(TCodePos to, TCodePos from) {
  return TCodeOffset{static_cast<int64_t>(to.Value - from.Value)};
}
constexpr TCodePos operator+(TCodePos from, TCodeOffset distance) {
  return TCodePos{from.Value + static_cast<uint64_t>(distance.Value)};
}
static_assert(sizeof(TCodePos) == 8 && sizeof(TCodeOffset) == 8);

// The engine's small shared array types (the same aliases the program's core
// declares, so both may be seen together).
using TStringArray = std::vector<std::string>;
using TByteArray = std::vector<uint8_t>;
using TIntegerArray = std::vector<int32_t>;
