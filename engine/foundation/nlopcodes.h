// The bytecode instruction set, defined once. Every instruction is a 4-byte
// opcode, the 8-byte address of its source-position record (PDocPos, never
// nil) and its operand fields, 8 bytes each, packed without padding; all in
// native byte order. The code holds native addresses, so it is an in-memory
// format only.
//
// NOLT_OPCODES(OP, RUNONLY) lists all 191 opcodes in number order as
//   OP(Name, Depth, operand kinds...)
// The opcode enumerator is oc<Name>, its emit operation Emit<Name>. RUNONLY
// marks the opcodes the runner executes but no emit operation writes. Depth
// is the change of the value-stack depth the emitter records beyond what the
// StackInc and ParamSize fields record themselves; it may name the emit
// operation's operands a1, a2, ... and the emitter's StackDepth().
//
// Operand places of conditional jumps, call results and operator
// instructions: Ptr (a pointer), Var (frame base + offset), Stack (stack top
// - offset), PtrVar (the pointer in a frame variable + an offset), PStack (a
// pointer stored on the value stack). Conditional jumps are numbered
// 51/71 + 4 * place + size index (place Stack 0, Var 1, Ptr 2, PStack 3,
// PtrVar 4); operator instructions 91 + 25 * dest + 5 * left + right (dest
// Ptr 0, Var 1, Stack 2, PtrVar 3; operands the same and PStack 4).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/foundation/nlbase.h"

// Operand kinds besides the code positions of nlbase.h.
using TStackOffset = int64_t;     // a size on the value stack, or a distance below its top
using TVarStackOffset = int64_t;  // offset from the current variable-stack frame base
using TPointerOffset = int64_t;   // added to a pointer read from a variable
using TStackInc = int64_t;        // signed change of the stack top after the operation
using TParamSize = int64_t;       // bytes of the parameter block a call takes off the stack

// The shape of every operator routine: destination, left and right operand.
using TNoltOperatorRoutine = void (*)(void* Dest, void* Left, void* Right);

// The C++ type each operand kind is written from. A finally offset is a
// 32-bit value in an 8-byte slot whose last 4 bytes stay unused.
using TNoltOperand_CodePos = TCodePos;
using TNoltOperand_CodeOffset = TCodeOffset;
using TNoltOperand_StackOffset = TStackOffset;
using TNoltOperand_VarStackOffset = TVarStackOffset;
using TNoltOperand_PointerOffset = TPointerOffset;
using TNoltOperand_StackInc = TStackInc;
using TNoltOperand_ParamSize = TParamSize;
using TNoltOperand_Pointer = const void*;
using TNoltOperand_EvalProc = TNoltOperatorRoutine;
using TNoltOperand_FinallyOffset = int32_t;

#define NOLT_OPERAND_KINDS(X)                                                  \
  X(CodePos) X(CodeOffset) X(StackOffset) X(VarStackOffset) X(PointerOffset)  \
  X(StackInc) X(ParamSize) X(Pointer) X(EvalProc) X(FinallyOffset)

enum ENoltOperandKind : uint8_t {
#define NOLT_ENUMERATE(kind) ok##kind,
  NOLT_OPERAND_KINDS(NOLT_ENUMERATE)
#undef NOLT_ENUMERATE
};

// clang-format off
#define NOLT_OPCODES(OP, RUNONLY) \
  /*   0 */ RUNONLY(Halt, 0) \
  /*   1 */ OP(IsScriptMethod, -4) \
  /*   2 */ OP(GetExceptionMessage, -8) \
  /*   3 */ OP(GetExceptionLocation, 8) \
  /*   4 */ OP(GetCallerLocation, 8) \
  /*   5 */ OP(GetCallerAddress, 8) \
  /*   6 */ OP(GetScriptMethodName, 248) \
  /*   7 */ OP(DumpCallStack, -12) \
  /*   8 */ OP(EnsureStack, a1 - StackDepth(), StackOffset) \
  /*   9 */ OP(ZeroStackTop, 0, StackOffset) \
  /*  10 */ OP(GrowStack, a1, StackOffset) \
  /*  11 */ OP(PushVarFrame, 0, StackOffset) \
  /*  12 */ OP(PushVarFrameZeroed, 0, StackOffset) \
  /*  13 */ OP(GrowVarFrame, 0, StackOffset) \
  /*  14 */ OP(GrowVarFrameZeroed, 0, StackOffset) \
  /*  15 */ OP(PopStackToVar, -a1, StackOffset, VarStackOffset) \
  /*  16 */ OP(PushVarToStack, a1, StackOffset, VarStackOffset) \
  /*  17 */ OP(PopVarFrame, 0) \
  /*  18 */ OP(JumpFromStack, 0) \
  /*  19 */ OP(JumpSafe, 0, CodePos) \
  /*  20 */ OP(JumpSafeRelative, 0, CodeOffset) \
  /*  21 */ OP(PushTry, 0, CodeOffset, FinallyOffset) \
  /*  22 */ OP(PopTry, 0) \
  /*  23 */ OP(EndTry, 0) \
  /*  24 */ OP(CatchException, 0) \
  /*  25 */ OP(Reraise, 0) \
  /*  26 */ RUNONLY(Return, 0) \
  /*  27 */ OP(ReturnUnwind, 0) \
  /*  28 */ OP(InvokeScriptVar, 0, VarStackOffset, ParamSize) \
  /*  29 */ OP(InvokeScriptPtrVar, 0, VarStackOffset, PointerOffset, ParamSize) \
  /*  30 */ OP(InvokeScriptPtr, 0, Pointer, ParamSize) \
  /*  31 */ OP(InvokeProcVar, 0, VarStackOffset, ParamSize) \
  /*  32 */ OP(InvokeProcPtrVar, 0, VarStackOffset, PointerOffset, ParamSize) \
  /*  33 */ OP(InvokeProcPtr, 0, Pointer, ParamSize) \
  /*  34 */ OP(InvokeFuncVar_Stack, 0, VarStackOffset, ParamSize, StackInc) \
  /*  35 */ RUNONLY(InvokeFuncVar_PStack, 0, VarStackOffset, ParamSize) \
  /*  36 */ OP(InvokeFuncVar_Var, 0, VarStackOffset, VarStackOffset, ParamSize) \
  /*  37 */ OP(InvokeFuncVar_PtrVar, 0, VarStackOffset, VarStackOffset, PointerOffset, ParamSize) \
  /*  38 */ OP(InvokeFuncVar_Ptr, 0, VarStackOffset, Pointer, ParamSize) \
  /*  39 */ OP(InvokeFuncPtrVar_Stack, 0, VarStackOffset, PointerOffset, ParamSize, StackInc) \
  /*  40 */ RUNONLY(InvokeFuncPtrVar_PStack, 0, VarStackOffset, PointerOffset, ParamSize) \
  /*  41 */ OP(InvokeFuncPtrVar_Var, 0, VarStackOffset, VarStackOffset, PointerOffset, ParamSize) \
  /*  42 */ OP(InvokeFuncPtrVar_PtrVar, 0, VarStackOffset, VarStackOffset, PointerOffset, PointerOffset, ParamSize) \
  /*  43 */ OP(InvokeFuncPtrVar_Ptr, 0, VarStackOffset, PointerOffset, Pointer, ParamSize) \
  /*  44 */ OP(InvokeFuncPtr_Stack, 0, Pointer, ParamSize, StackInc) \
  /*  45 */ RUNONLY(InvokeFuncPtr_PStack, 0, Pointer, ParamSize) \
  /*  46 */ OP(InvokeFuncPtr_Var, 0, Pointer, VarStackOffset, ParamSize) \
  /*  47 */ OP(InvokeFuncPtr_PtrVar, 0, Pointer, VarStackOffset, PointerOffset, ParamSize) \
  /*  48 */ OP(InvokeFuncPtr_Ptr, 0, Pointer, Pointer, ParamSize) \
  /*  49 */ RUNONLY(JumpAbsolute, 0, CodePos) \
  /*  50 */ OP(Jump, 0, CodeOffset) \
  /*  51 */ OP(JumpIfTrue_Stack1, -1, CodeOffset) \
  /*  52 */ OP(JumpIfTrue_Stack2, -2, CodeOffset) \
  /*  53 */ OP(JumpIfTrue_Stack4, -4, CodeOffset) \
  /*  54 */ OP(JumpIfTrue_Stack8, -8, CodeOffset) \
  /*  55 */ OP(JumpIfTrue_Var1, 0, CodeOffset, VarStackOffset) \
  /*  56 */ OP(JumpIfTrue_Var2, 0, CodeOffset, VarStackOffset) \
  /*  57 */ OP(JumpIfTrue_Var4, 0, CodeOffset, VarStackOffset) \
  /*  58 */ OP(JumpIfTrue_Var8, 0, CodeOffset, VarStackOffset) \
  /*  59 */ OP(JumpIfTrue_Ptr1, 0, CodeOffset, Pointer) \
  /*  60 */ OP(JumpIfTrue_Ptr2, 0, CodeOffset, Pointer) \
  /*  61 */ OP(JumpIfTrue_Ptr4, 0, CodeOffset, Pointer) \
  /*  62 */ OP(JumpIfTrue_Ptr8, 0, CodeOffset, Pointer) \
  /*  63 */ OP(JumpIfTrue_PStack1, -8, CodeOffset) \
  /*  64 */ OP(JumpIfTrue_PStack2, -8, CodeOffset) \
  /*  65 */ OP(JumpIfTrue_PStack4, -8, CodeOffset) \
  /*  66 */ OP(JumpIfTrue_PStack8, -8, CodeOffset) \
  /*  67 */ OP(JumpIfTrue_PtrVar1, 0, CodeOffset, VarStackOffset, PointerOffset) \
  /*  68 */ OP(JumpIfTrue_PtrVar2, 0, CodeOffset, VarStackOffset, PointerOffset) \
  /*  69 */ OP(JumpIfTrue_PtrVar4, 0, CodeOffset, VarStackOffset, PointerOffset) \
  /*  70 */ OP(JumpIfTrue_PtrVar8, 0, CodeOffset, VarStackOffset, PointerOffset) \
  /*  71 */ OP(JumpIfFalse_Stack1, -1, CodeOffset) \
  /*  72 */ OP(JumpIfFalse_Stack2, -2, CodeOffset) \
  /*  73 */ OP(JumpIfFalse_Stack4, -4, CodeOffset) \
  /*  74 */ OP(JumpIfFalse_Stack8, -8, CodeOffset) \
  /*  75 */ OP(JumpIfFalse_Var1, 0, CodeOffset, VarStackOffset) \
  /*  76 */ OP(JumpIfFalse_Var2, 0, CodeOffset, VarStackOffset) \
  /*  77 */ OP(JumpIfFalse_Var4, 0, CodeOffset, VarStackOffset) \
  /*  78 */ OP(JumpIfFalse_Var8, 0, CodeOffset, VarStackOffset) \
  /*  79 */ OP(JumpIfFalse_Ptr1, 0, CodeOffset, Pointer) \
  /*  80 */ OP(JumpIfFalse_Ptr2, 0, CodeOffset, Pointer) \
  /*  81 */ OP(JumpIfFalse_Ptr4, 0, CodeOffset, Pointer) \
  /*  82 */ OP(JumpIfFalse_Ptr8, 0, CodeOffset, Pointer) \
  /*  83 */ OP(JumpIfFalse_PStack1, -8, CodeOffset) \
  /*  84 */ OP(JumpIfFalse_PStack2, -8, CodeOffset) \
  /*  85 */ OP(JumpIfFalse_PStack4, -8, CodeOffset) \
  /*  86 */ OP(JumpIfFalse_PStack8, -8, CodeOffset) \
  /*  87 */ OP(JumpIfFalse_PtrVar1, 0, CodeOffset, VarStackOffset, PointerOffset) \
  /*  88 */ OP(JumpIfFalse_PtrVar2, 0, CodeOffset, VarStackOffset, PointerOffset) \
  /*  89 */ OP(JumpIfFalse_PtrVar4, 0, CodeOffset, VarStackOffset, PointerOffset) \
  /*  90 */ OP(JumpIfFalse_PtrVar8, 0, CodeOffset, VarStackOffset, PointerOffset) \
  /*  91 */ OP(Eval_Ptr_Ptr_Ptr, 0, EvalProc, Pointer, Pointer, Pointer) \
  /*  92 */ OP(Eval_Ptr_Ptr_Var, 0, EvalProc, Pointer, Pointer, VarStackOffset) \
  /*  93 */ OP(Eval_Ptr_Ptr_Stack, 0, EvalProc, Pointer, Pointer, StackOffset, StackInc) \
  /*  94 */ OP(Eval_Ptr_Ptr_PtrVar, 0, EvalProc, Pointer, Pointer, VarStackOffset, PointerOffset) \
  /*  95 */ OP(Eval_Ptr_Ptr_PStack, 0, EvalProc, Pointer, Pointer) \
  /*  96 */ OP(Eval_Ptr_Var_Ptr, 0, EvalProc, Pointer, VarStackOffset, Pointer) \
  /*  97 */ OP(Eval_Ptr_Var_Var, 0, EvalProc, Pointer, VarStackOffset, VarStackOffset) \
  /*  98 */ OP(Eval_Ptr_Var_Stack, 0, EvalProc, Pointer, VarStackOffset, StackOffset, StackInc) \
  /*  99 */ OP(Eval_Ptr_Var_PtrVar, 0, EvalProc, Pointer, VarStackOffset, VarStackOffset, PointerOffset) \
  /* 100 */ OP(Eval_Ptr_Var_PStack, 0, EvalProc, Pointer, VarStackOffset) \
  /* 101 */ OP(Eval_Ptr_Stack_Ptr, 0, EvalProc, Pointer, StackOffset, Pointer, StackInc) \
  /* 102 */ OP(Eval_Ptr_Stack_Var, 0, EvalProc, Pointer, StackOffset, VarStackOffset, StackInc) \
  /* 103 */ OP(Eval_Ptr_Stack_Stack, 0, EvalProc, Pointer, StackOffset, StackOffset, StackInc) \
  /* 104 */ OP(Eval_Ptr_Stack_PtrVar, 0, EvalProc, Pointer, StackOffset, VarStackOffset, PointerOffset, StackInc) \
  /* 105 */ OP(Eval_Ptr_Stack_PStack, 0, EvalProc, Pointer, StackOffset, StackInc) \
  /* 106 */ OP(Eval_Ptr_PtrVar_Ptr, 0, EvalProc, Pointer, VarStackOffset, PointerOffset, Pointer) \
  /* 107 */ OP(Eval_Ptr_PtrVar_Var, 0, EvalProc, Pointer, VarStackOffset, PointerOffset, VarStackOffset) \
  /* 108 */ OP(Eval_Ptr_PtrVar_Stack, 0, EvalProc, Pointer, VarStackOffset, PointerOffset, StackOffset, StackInc) \
  /* 109 */ OP(Eval_Ptr_PtrVar_PtrVar, 0, EvalProc, Pointer, VarStackOffset, PointerOffset, VarStackOffset, PointerOffset) \
  /* 110 */ OP(Eval_Ptr_PtrVar_PStack, 0, EvalProc, Pointer, VarStackOffset, PointerOffset) \
  /* 111 */ OP(Eval_Ptr_PStack_Ptr, 0, EvalProc, Pointer, Pointer) \
  /* 112 */ OP(Eval_Ptr_PStack_Var, 0, EvalProc, Pointer, VarStackOffset) \
  /* 113 */ OP(Eval_Ptr_PStack_Stack, 0, EvalProc, Pointer, StackOffset, StackOffset, StackInc) \
  /* 114 */ OP(Eval_Ptr_PStack_PtrVar, 0, EvalProc, Pointer, VarStackOffset, PointerOffset) \
  /* 115 */ OP(Eval_Ptr_PStack_PStack, 0, EvalProc, Pointer) \
  /* 116 */ OP(Eval_Var_Ptr_Ptr, 0, EvalProc, VarStackOffset, Pointer, Pointer) \
  /* 117 */ OP(Eval_Var_Ptr_Var, 0, EvalProc, VarStackOffset, Pointer, VarStackOffset) \
  /* 118 */ OP(Eval_Var_Ptr_Stack, 0, EvalProc, VarStackOffset, Pointer, StackOffset, StackInc) \
  /* 119 */ OP(Eval_Var_Ptr_PtrVar, 0, EvalProc, VarStackOffset, Pointer, VarStackOffset, PointerOffset) \
  /* 120 */ OP(Eval_Var_Ptr_PStack, 0, EvalProc, VarStackOffset, Pointer) \
  /* 121 */ OP(Eval_Var_Var_Ptr, 0, EvalProc, VarStackOffset, VarStackOffset, Pointer) \
  /* 122 */ OP(Eval_Var_Var_Var, 0, EvalProc, VarStackOffset, VarStackOffset, VarStackOffset) \
  /* 123 */ OP(Eval_Var_Var_Stack, 0, EvalProc, VarStackOffset, VarStackOffset, StackOffset, StackInc) \
  /* 124 */ OP(Eval_Var_Var_PtrVar, 0, EvalProc, VarStackOffset, VarStackOffset, VarStackOffset, PointerOffset) \
  /* 125 */ OP(Eval_Var_Var_PStack, 0, EvalProc, VarStackOffset, VarStackOffset) \
  /* 126 */ OP(Eval_Var_Stack_Ptr, 0, EvalProc, VarStackOffset, StackOffset, Pointer, StackInc) \
  /* 127 */ OP(Eval_Var_Stack_Var, 0, EvalProc, VarStackOffset, StackOffset, VarStackOffset, StackInc) \
  /* 128 */ OP(Eval_Var_Stack_Stack, 0, EvalProc, VarStackOffset, StackOffset, StackOffset, StackInc) \
  /* 129 */ OP(Eval_Var_Stack_PtrVar, 0, EvalProc, VarStackOffset, StackOffset, VarStackOffset, PointerOffset, StackInc) \
  /* 130 */ OP(Eval_Var_Stack_PStack, 0, EvalProc, VarStackOffset, StackOffset, StackInc) \
  /* 131 */ OP(Eval_Var_PtrVar_Ptr, 0, EvalProc, VarStackOffset, VarStackOffset, PointerOffset, Pointer) \
  /* 132 */ OP(Eval_Var_PtrVar_Var, 0, EvalProc, VarStackOffset, VarStackOffset, PointerOffset, VarStackOffset) \
  /* 133 */ OP(Eval_Var_PtrVar_Stack, 0, EvalProc, VarStackOffset, VarStackOffset, PointerOffset, StackOffset, StackInc) \
  /* 134 */ OP(Eval_Var_PtrVar_PtrVar, 0, EvalProc, VarStackOffset, VarStackOffset, PointerOffset, VarStackOffset, PointerOffset) \
  /* 135 */ OP(Eval_Var_PtrVar_PStack, 0, EvalProc, VarStackOffset, VarStackOffset, PointerOffset) \
  /* 136 */ OP(Eval_Var_PStack_Ptr, 0, EvalProc, VarStackOffset, Pointer) \
  /* 137 */ OP(Eval_Var_PStack_Var, 0, EvalProc, VarStackOffset, VarStackOffset) \
  /* 138 */ OP(Eval_Var_PStack_Stack, 0, EvalProc, VarStackOffset, StackOffset, StackOffset, StackInc) \
  /* 139 */ OP(Eval_Var_PStack_PtrVar, 0, EvalProc, VarStackOffset, VarStackOffset, PointerOffset) \
  /* 140 */ OP(Eval_Var_PStack_PStack, 0, EvalProc, VarStackOffset) \
  /* 141 */ OP(Eval_Stack_Ptr_Ptr, 0, EvalProc, Pointer, Pointer, StackInc) \
  /* 142 */ OP(Eval_Stack_Ptr_Var, 0, EvalProc, Pointer, VarStackOffset, StackInc) \
  /* 143 */ OP(Eval_Stack_Ptr_Stack, 0, EvalProc, Pointer, StackOffset, StackInc) \
  /* 144 */ OP(Eval_Stack_Ptr_PtrVar, 0, EvalProc, Pointer, VarStackOffset, PointerOffset, StackInc) \
  /* 145 */ OP(Eval_Stack_Ptr_PStack, 0, EvalProc, Pointer, StackInc) \
  /* 146 */ OP(Eval_Stack_Var_Ptr, 0, EvalProc, VarStackOffset, Pointer, StackInc) \
  /* 147 */ OP(Eval_Stack_Var_Var, 0, EvalProc, VarStackOffset, VarStackOffset, StackInc) \
  /* 148 */ OP(Eval_Stack_Var_Stack, 0, EvalProc, VarStackOffset, StackOffset, StackInc) \
  /* 149 */ OP(Eval_Stack_Var_PtrVar, 0, EvalProc, VarStackOffset, VarStackOffset, PointerOffset, StackInc) \
  /* 150 */ OP(Eval_Stack_Var_PStack, 0, EvalProc, VarStackOffset, StackInc) \
  /* 151 */ OP(Eval_Stack_Stack_Ptr, 0, EvalProc, StackOffset, Pointer, StackInc) \
  /* 152 */ OP(Eval_Stack_Stack_Var, 0, EvalProc, StackOffset, VarStackOffset, StackInc) \
  /* 153 */ OP(Eval_Stack_Stack_Stack, 0, EvalProc, StackOffset, StackOffset, StackInc) \
  /* 154 */ OP(Eval_Stack_Stack_PtrVar, 0, EvalProc, StackOffset, VarStackOffset, PointerOffset, StackInc) \
  /* 155 */ OP(Eval_Stack_Stack_PStack, 0, EvalProc, StackOffset, StackInc) \
  /* 156 */ OP(Eval_Stack_PtrVar_Ptr, 0, EvalProc, VarStackOffset, PointerOffset, Pointer, StackInc) \
  /* 157 */ OP(Eval_Stack_PtrVar_Var, 0, EvalProc, VarStackOffset, PointerOffset, VarStackOffset, StackInc) \
  /* 158 */ OP(Eval_Stack_PtrVar_Stack, 0, EvalProc, VarStackOffset, PointerOffset, StackOffset, StackInc) \
  /* 159 */ OP(Eval_Stack_PtrVar_PtrVar, 0, EvalProc, VarStackOffset, PointerOffset, VarStackOffset, PointerOffset, StackInc) \
  /* 160 */ OP(Eval_Stack_PtrVar_PStack, 0, EvalProc, VarStackOffset, PointerOffset, StackInc) \
  /* 161 */ OP(Eval_Stack_PStack_Ptr, 0, EvalProc, Pointer, StackInc) \
  /* 162 */ OP(Eval_Stack_PStack_Var, 0, EvalProc, VarStackOffset, StackInc) \
  /* 163 */ OP(Eval_Stack_PStack_Stack, 0, EvalProc, StackOffset, StackOffset, StackInc) \
  /* 164 */ OP(Eval_Stack_PStack_PtrVar, 0, EvalProc, VarStackOffset, PointerOffset, StackInc) \
  /* 165 */ OP(Eval_Stack_PStack_PStack, 0, EvalProc, StackInc) \
  /* 166 */ OP(Eval_PtrVar_Ptr_Ptr, 0, EvalProc, VarStackOffset, PointerOffset, Pointer, Pointer) \
  /* 167 */ OP(Eval_PtrVar_Ptr_Var, 0, EvalProc, VarStackOffset, PointerOffset, Pointer, VarStackOffset) \
  /* 168 */ OP(Eval_PtrVar_Ptr_Stack, 0, EvalProc, VarStackOffset, PointerOffset, Pointer, StackOffset, StackInc) \
  /* 169 */ OP(Eval_PtrVar_Ptr_PtrVar, 0, EvalProc, VarStackOffset, PointerOffset, Pointer, VarStackOffset, PointerOffset) \
  /* 170 */ OP(Eval_PtrVar_Ptr_PStack, 0, EvalProc, VarStackOffset, PointerOffset, Pointer) \
  /* 171 */ OP(Eval_PtrVar_Var_Ptr, 0, EvalProc, VarStackOffset, PointerOffset, VarStackOffset, Pointer) \
  /* 172 */ OP(Eval_PtrVar_Var_Var, 0, EvalProc, VarStackOffset, PointerOffset, VarStackOffset, VarStackOffset) \
  /* 173 */ OP(Eval_PtrVar_Var_Stack, 0, EvalProc, VarStackOffset, PointerOffset, VarStackOffset, StackOffset, StackInc) \
  /* 174 */ OP(Eval_PtrVar_Var_PtrVar, 0, EvalProc, VarStackOffset, PointerOffset, VarStackOffset, VarStackOffset, PointerOffset) \
  /* 175 */ OP(Eval_PtrVar_Var_PStack, 0, EvalProc, VarStackOffset, PointerOffset, VarStackOffset) \
  /* 176 */ OP(Eval_PtrVar_Stack_Ptr, 0, EvalProc, VarStackOffset, PointerOffset, StackOffset, Pointer, StackInc) \
  /* 177 */ OP(Eval_PtrVar_Stack_Var, 0, EvalProc, VarStackOffset, PointerOffset, StackOffset, VarStackOffset, StackInc) \
  /* 178 */ OP(Eval_PtrVar_Stack_Stack, 0, EvalProc, VarStackOffset, PointerOffset, StackOffset, StackOffset, StackInc) \
  /* 179 */ OP(Eval_PtrVar_Stack_PtrVar, 0, EvalProc, VarStackOffset, PointerOffset, StackOffset, VarStackOffset, PointerOffset, StackInc) \
  /* 180 */ OP(Eval_PtrVar_Stack_PStack, 0, EvalProc, VarStackOffset, PointerOffset, StackOffset, StackInc) \
  /* 181 */ OP(Eval_PtrVar_PtrVar_Ptr, 0, EvalProc, VarStackOffset, PointerOffset, VarStackOffset, PointerOffset, Pointer) \
  /* 182 */ OP(Eval_PtrVar_PtrVar_Var, 0, EvalProc, VarStackOffset, PointerOffset, VarStackOffset, PointerOffset, VarStackOffset) \
  /* 183 */ OP(Eval_PtrVar_PtrVar_Stack, 0, EvalProc, VarStackOffset, PointerOffset, VarStackOffset, PointerOffset, StackOffset, StackInc) \
  /* 184 */ OP(Eval_PtrVar_PtrVar_PtrVar, 0, EvalProc, VarStackOffset, PointerOffset, VarStackOffset, PointerOffset, VarStackOffset, PointerOffset) \
  /* 185 */ OP(Eval_PtrVar_PtrVar_PStack, 0, EvalProc, VarStackOffset, PointerOffset, VarStackOffset, PointerOffset) \
  /* 186 */ OP(Eval_PtrVar_PStack_Ptr, 0, EvalProc, VarStackOffset, PointerOffset, Pointer) \
  /* 187 */ OP(Eval_PtrVar_PStack_Var, 0, EvalProc, VarStackOffset, PointerOffset, VarStackOffset) \
  /* 188 */ OP(Eval_PtrVar_PStack_Stack, 0, EvalProc, VarStackOffset, PointerOffset, StackOffset, StackOffset, StackInc) \
  /* 189 */ OP(Eval_PtrVar_PStack_PtrVar, 0, EvalProc, VarStackOffset, PointerOffset, VarStackOffset, PointerOffset) \
  /* 190 */ OP(Eval_PtrVar_PStack_PStack, 0, EvalProc, VarStackOffset, PointerOffset)
// clang-format on

enum ENoltOpcode : uint32_t {
#define NOLT_ENUMERATE(name, ...) oc##name,
  NOLT_OPCODES(NOLT_ENUMERATE, NOLT_ENUMERATE)
#undef NOLT_ENUMERATE
};
constexpr uint32_t NoltOpcodeCount = ocEval_PtrVar_PStack_PStack + 1;
static_assert(NoltOpcodeCount == 191);

// Bytes before the first operand field, and the width of every field.
constexpr uint32_t NoltInstructionHeaderSize = 12;
constexpr uint32_t NoltOperandSize = 8;
constexpr uint32_t NoltMaxOperands = 7;

// Offset of operand field `index` from the instruction's opcode.
constexpr uint32_t NoltOperandOffset(uint32_t index) {
  return NoltInstructionHeaderSize + NoltOperandSize * index;
}

struct TNoltOpcodeInfo {
  const char* Name;  // "ocPushTry"
  uint32_t OperandCount;
  ENoltOperandKind Operands[NoltMaxOperands];
  bool Emitted;  // false for the opcodes no emit operation writes
  constexpr uint32_t Length() const { return NoltOperandOffset(OperandCount); }
};

// Preprocessor plumbing: NOLT_EACH(F, a, b, ...) expands to F(a, 1) F(b, 2)
// ... for up to seven arguments, and to nothing for none.
#define NOLT_CAT_(a, b) a##b
#define NOLT_CAT(a, b) NOLT_CAT_(a, b)
#define NOLT_COUNT_(_1, _2, _3, _4, _5, _6, _7, n, ...) n
#define NOLT_COUNT(...) NOLT_COUNT_(__VA_ARGS__ __VA_OPT__(,) 7, 6, 5, 4, 3, 2, 1, 0)
#define NOLT_EACH(F, ...) NOLT_CAT(NOLT_EACH_, NOLT_COUNT(__VA_ARGS__))(F, __VA_ARGS__)
#define NOLT_EACH_0(F, ...)
#define NOLT_EACH_1(F, a) F(a, 1)
#define NOLT_EACH_2(F, a, b) F(a, 1) F(b, 2)
#define NOLT_EACH_3(F, a, b, c) F(a, 1) F(b, 2) F(c, 3)
#define NOLT_EACH_4(F, a, b, c, d) F(a, 1) F(b, 2) F(c, 3) F(d, 4)
#define NOLT_EACH_5(F, a, b, c, d, e) F(a, 1) F(b, 2) F(c, 3) F(d, 4) F(e, 5)
#define NOLT_EACH_6(F, a, b, c, d, e, f) F(a, 1) F(b, 2) F(c, 3) F(d, 4) F(e, 5) F(f, 6)
#define NOLT_EACH_7(F, a, b, c, d, e, f, g) \
  F(a, 1) F(b, 2) F(c, 3) F(d, 4) F(e, 5) F(f, 6) F(g, 7)

#define NOLT_OPERAND_KIND_(kind, n) ok##kind,
#define NOLT_OPCODE_INFO_(emitted, name, depth, ...) \
  {"oc" #name, NOLT_COUNT(__VA_ARGS__), {NOLT_EACH(NOLT_OPERAND_KIND_, __VA_ARGS__)}, emitted},
#define NOLT_OPCODE_INFO_OP_(...) NOLT_OPCODE_INFO_(true, __VA_ARGS__)
#define NOLT_OPCODE_INFO_RUNONLY_(...) NOLT_OPCODE_INFO_(false, __VA_ARGS__)

inline constexpr TNoltOpcodeInfo NoltOpcodeInfo[NoltOpcodeCount] = {
    NOLT_OPCODES(NOLT_OPCODE_INFO_OP_, NOLT_OPCODE_INFO_RUNONLY_)};

constexpr uint32_t NoltOpcodeLength(ENoltOpcode op) { return NoltOpcodeInfo[op].Length(); }

// Reads operand field `index` of the instruction at `instruction`.
template <class T>
inline T NoltReadOperand(const void* instruction, uint32_t index) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(instruction) + NoltOperandOffset(index), sizeof value);
  return value;
}
