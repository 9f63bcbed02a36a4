// The bytecode writer: one growable code buffer, an emit operation per opcode
// (generated from the opcode table), typed writers for every operand kind,
// the value-stack depth the emitted code will reach, registered code
// positions that follow the code when bytes are deleted, and the source
// position records every instruction points to.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/foundation/nlbase.h"
#include "engine/foundation/nlopcodes.h"

// The writers of every value kind, in slot order: name, C++ type, and what a
// write does beyond storing the bytes.
#define NOLT_WRITERS(X)                                 \
  X(Int8, int8_t, )                                     \
  X(UInt8, uint8_t, )                                   \
  X(Int16, int16_t, )                                   \
  X(UInt16, uint16_t, )                                 \
  X(Int32, int32_t, )                                   \
  X(UInt32, uint32_t, )                                 \
  X(Int64, int64_t, )                                   \
  X(UInt64, uint64_t, )                                 \
  X(Pointer, const void*, )                             \
  X(Opcode, ENoltOpcode, RunnerReady = false)           \
  X(CodePos, TCodePos, )                                \
  X(CodeOffset, TCodeOffset, )                          \
  X(EvalProc, TNoltOperatorRoutine, )                   \
  X(StackInc, TStackInc, IncStack(static_cast<int32_t>(value)))  \
  X(StackOffset, TStackOffset, )                        \
  X(VarStackOffset, TVarStackOffset, )                  \
  X(PointerOffset, TPointerOffset, )                    \
  X(ParamSize, TParamSize, DecStack(static_cast<int32_t>(value)))

// What a routine variable holds until its method's code is emitted. It is
// 0, the position no call accepts ("Invalid jump"), so a call that runs too
// early fails cleanly, and a deletion never moves it (only positions above
// the deleted start move).
constexpr TCodePos PlaceholderCodePosition{0};

class TNoltCodeEmitterBase : public TNoltBaseClass {
public:
  // A new emitter already holds a 32768-byte buffer, with depth tracking on.
  TNoltCodeEmitterBase();
  ~TNoltCodeEmitterBase() override;

  // The code runner reads the code through these; the buffer must not grow
  // or change while a runner runs it.
  uint8_t* CodeAddress() { return FCode.data(); }
  const uint8_t* CodeAddress() const { return FCode.data(); }
  int32_t CodeLength() const { return FCodeLength; }
  int32_t Capacity() const { return static_cast<int32_t>(FCode.size()); }

  int32_t StackDepth() const { return FStackDepth; }
  int32_t MaxStackDepth() const { return FMaxStackDepth; }
  // Switched off by the compiler around instructions whose depth effect must
  // not count.
  bool StackTracking = true;

  // Set by the code runner once it has marked the code for its own dispatch
  // (pairs of instructions it runs as one, nlcoderunner.cpp). Writing an
  // opcode, deleting code or a reset clears it, so the next run marks the
  // code again.
  bool RunnerReady = false;

  // Addresses of variables the code names whose memory the program
  // allocated itself (globals, constants), as opposed to addresses the
  // script computed: the runner reaches only these without the fault guard.
  void AddOwnedData(const void* address) { FOwnedData.insert(address); }
  bool IsOwnedData(const void* address) const { return FOwnedData.count(address) != 0; }

  // Store a value of the kind at an address.
#define NOLT_DECLARE_WRITER(name, type, effect) virtual void Write##name(void* at, type value);
  NOLT_WRITERS(NOLT_DECLARE_WRITER)
#undef NOLT_DECLARE_WRITER

  // StackDepth += size, never below 0; MaxStackDepth follows the highest.
  // Both only while StackTracking is on.
  virtual void IncStack(int32_t size);
  virtual void DecStack(int32_t size);

  // Empty code (the capacity stays), no code pointers, no position records,
  // both depths 0.
  virtual void Reset();

  // Registers a location that holds a code position, with a name; returns
  // its index, or -1 for nil.
  virtual int32_t AddCodePointer(PCodePos ptr, const std::string& name);
  // Adds offset to every registered position greater than pos.
  virtual void AdjustCodePointers(int32_t pos, int32_t offset);

  // Removes len bytes at start and moves the registered positions after start
  // back by len. Ignored unless len >= 1 and the range lies inside the code.
  // Jump operands in the code are not corrected: they are the caller's.
  virtual void Delete(int32_t start, int32_t len);
  // The same, and moves the caller's offset back when it lies after start.
  virtual void Delete(int32_t start, int32_t len, int32_t& offset);

  // Makes the capacity larger than CodeLength + len, doubling from 32768.
  virtual void EnsureCodeGrowth(int32_t len);
  virtual int32_t ClampOffset(int32_t offset);
  // Room for len bytes at offset: the same bytes when they already exist,
  // else appended at the end (offset then becomes the old code length).
  // Returns where they go.
  virtual int32_t ReserveAt(int32_t& offset, uint16_t len);
  virtual int32_t Reserve(uint16_t len);
  // Sets both depths; returns the previous StackDepth.
  virtual int32_t SetStack(int32_t current, int32_t maximum);

  // Reserve room at offset, store the value, advance offset past it; return
  // where the value was stored.
#define NOLT_DECLARE_PUT(name, type, effect) virtual int32_t Put##name(type value, int32_t& offset);
  NOLT_WRITERS(NOLT_DECLARE_PUT)
#undef NOLT_DECLARE_PUT

  // The name of the first code pointer whose position equals pos, else "".
  std::string GetCodePointerName(TCodePos pos) const;

  // A new position record owned by the emitter, holding a copy of pos.
  PDocPos NewDocPos(const TDocPos& pos);
  // Stores the address of a new record copied from pos (EmptyDocPos for nil).
  int32_t PutDocPos(PDocPos pos, int32_t& offset);
  int32_t PutDocPos(const TDocPos& pos, int32_t& offset);

  // Writes an instruction header at offset; returns the opcode's offset.
  int32_t EmitOp(ENoltOpcode op, int32_t& offset, PDocPos pos);
  // Appends an instruction header.
  int32_t EmitOp(ENoltOpcode op, PDocPos pos);

  // One emit operation per emitted opcode: Emit<Name>(operands..., offset,
  // pos) writes the header and the operand fields at offset (-1 appends),
  // applies the depth change, leaves offset after the instruction and returns
  // the offset of its opcode.
#define NOLT_EMIT_PARAM_(kind, n) TNoltOperand_##kind a##n,
#define NOLT_EMIT_STORE_(kind, n) Write##kind(fields + NoltOperandSize * (n - 1), a##n);
#define NOLT_DECLARE_EMIT_(name, depth, ...)                                            \
  int32_t Emit##name(NOLT_EACH(NOLT_EMIT_PARAM_, __VA_ARGS__) int32_t& offset, PDocPos pos) { \
    int32_t result = EmitOp(oc##name, offset, pos);                                     \
    __VA_OPT__(constexpr uint16_t width = NoltOperandSize * NOLT_COUNT(__VA_ARGS__);    \
               int32_t at = ReserveAt(offset, width);                                   \
               uint8_t* fields = FCode.data() + at;                                     \
               NOLT_EACH(NOLT_EMIT_STORE_, __VA_ARGS__)                                 \
               offset = at + width;)                                                    \
    IncStack(depth);                                                                    \
    return result;                                                                      \
  }
#define NOLT_NO_EMIT_(...)
  NOLT_OPCODES(NOLT_DECLARE_EMIT_, NOLT_NO_EMIT_)
#undef NOLT_DECLARE_EMIT_
#undef NOLT_NO_EMIT_
#undef NOLT_EMIT_STORE_
#undef NOLT_EMIT_PARAM_

private:
  // A finally offset is a 32-bit value; the rest of its slot stays unwritten.
  void WriteFinallyOffset(void* at, int32_t value) { WriteInt32(at, value); }

  std::vector<uint8_t> FCode;  // its size is the capacity
  int32_t FCodeLength = 0;
  std::vector<PCodePos> FCodePointers;
  std::vector<std::string> FCodePointerNames;
  std::deque<TDocPos> FDocPositions;  // a deque keeps the records in place as it grows
  std::unordered_set<const void*> FOwnedData;
  int32_t FMaxStackDepth = 0;
  int32_t FStackDepth = 0;
};
