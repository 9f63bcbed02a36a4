/*
 * Pins the instruction set's opcode numbers, names, lengths and operand fields, so that a change
 * to the enum or to NoltOpcodeInfo has to be made in both. Hand-picked rows come first, then the
 * two big families are rebuilt from arithmetic and compared with the table. An instruction is 12
 * bytes plus 8 per operand field, which is where the expected lengths and the operand offset in
 * the last test come from.
 */
#include "engine/foundation/nlopcodes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NlOpcodes, LengthsOfTellingRows) {
  struct TCase {
    ENoltOpcode Op;
    uint32_t Number, Length;
    const char* Name;
  } cases[] = {
      {ocHalt, 0, 12, "ocHalt"},
      {ocEnsureStack, 8, 20, "ocEnsureStack"},
      {ocPopStackToVar, 15, 28, "ocPopStackToVar"},
      {ocJumpSafe, 19, 20, "ocJumpSafe"},
      {ocPushTry, 21, 28, "ocPushTry"},
      {ocReturn, 26, 12, "ocReturn"},
      {ocInvokeScriptPtrVar, 29, 36, "ocInvokeScriptPtrVar"},
      {ocInvokeFuncPtrVar_PtrVar, 42, 52, "ocInvokeFuncPtrVar_PtrVar"},
      {ocInvokeFuncPtr_Ptr, 48, 36, "ocInvokeFuncPtr_Ptr"},
      {ocJump, 50, 20, "ocJump"},
      {ocJumpIfTrue_Stack1, 51, 20, "ocJumpIfTrue_Stack1"},
      {ocJumpIfTrue_Ptr4, 61, 28, "ocJumpIfTrue_Ptr4"},
      {ocJumpIfFalse_PStack8, 86, 20, "ocJumpIfFalse_PStack8"},
      {ocJumpIfFalse_PtrVar8, 90, 36, "ocJumpIfFalse_PtrVar8"},
      {ocEval_Ptr_Ptr_Ptr, 91, 44, "ocEval_Ptr_Ptr_Ptr"},
      {ocEval_Ptr_Ptr_PStack, 95, 36, "ocEval_Ptr_Ptr_PStack"},
      {ocEval_Ptr_Stack_Stack, 103, 52, "ocEval_Ptr_Stack_Stack"},
      {ocEval_Ptr_Stack_PStack, 105, 44, "ocEval_Ptr_Stack_PStack"},
      {ocEval_Ptr_PStack_Stack, 113, 52, "ocEval_Ptr_PStack_Stack"},
      {ocEval_Ptr_PStack_PStack, 115, 28, "ocEval_Ptr_PStack_PStack"},
      {ocEval_Var_Ptr_Stack, 118, 52, "ocEval_Var_Ptr_Stack"},
      {ocEval_Stack_Ptr_Ptr, 141, 44, "ocEval_Stack_Ptr_Ptr"},
      {ocEval_Stack_Stack_Stack, 153, 44, "ocEval_Stack_Stack_Stack"},
      {ocEval_Stack_PStack_PStack, 165, 28, "ocEval_Stack_PStack_PStack"},
      {ocEval_PtrVar_Stack_Stack, 178, 60, "ocEval_PtrVar_Stack_Stack"},
      {ocEval_PtrVar_PtrVar_PtrVar, 184, 68, "ocEval_PtrVar_PtrVar_PtrVar"},
      {ocEval_PtrVar_PStack_PStack, 190, 36, "ocEval_PtrVar_PStack_PStack"},
  };
  for (const TCase& c : cases) {
    // The opcode value doubles as the index into NoltOpcodeInfo, so an entry inserted in the enum
    // alone shifts the names checked below.
    EXPECT_EQ(c.Op, c.Number) << c.Name;
    EXPECT_EQ(NoltOpcodeLength(c.Op), c.Length) << c.Name;
    EXPECT_STREQ(NoltOpcodeInfo[c.Op].Name, c.Name);
  }
}

TEST(NlOpcodes, OnlyTheRunnerOnlyOpcodesLackAnEmitter) {
  for (uint32_t op = 0; op < NoltOpcodeCount; ++op) {
    // Six opcodes must have Emitted false, among them ocHalt (0) and ocReturn (26); a newly added
    // opcode fails here until its flag agrees with this list.
    bool runOnly = op == 0 || op == 26 || op == 35 || op == 40 || op == 45 || op == 49;
    EXPECT_EQ(NoltOpcodeInfo[op].Emitted, !runOnly) << NoltOpcodeInfo[op].Name;
  }
}

// The conditional jumps and operator instructions follow numbering and field
// rules; rebuild each from the rules and compare with the table.
TEST(NlOpcodes, FamiliesFollowTheirNumberingRules) {
  const char* jumpPlaces[] = {"Stack", "Var", "Ptr", "PStack", "PtrVar"};
  // Operand fields the condition needs beyond the jump offset: none for the two stack places, two
  // for PtrVar.
  const uint32_t jumpFields[] = {0, 1, 1, 0, 2};
  const int sizes[] = {1, 2, 4, 8};
  for (int cond = 0; cond < 2; ++cond)
    for (int place = 0; place < 5; ++place)
      for (int size = 0; size < 4; ++size) {
        // ocJumpIfTrue_Ptr4 is place 2, size index 2: 51 + 4 * 2 + 2 = 61.
        uint32_t op = (cond ? 71 : 51) + 4 * place + size;
        std::string name = std::string(cond ? "ocJumpIfFalse_" : "ocJumpIfTrue_") +
                           jumpPlaces[place] + std::to_string(sizes[size]);
        EXPECT_EQ(NoltOpcodeInfo[op].Name, name);
        EXPECT_EQ(NoltOpcodeInfo[op].OperandCount, 1 + jumpFields[place]) << name;
        EXPECT_EQ(NoltOpcodeInfo[op].Operands[0], okCodeOffset) << name;
      }

  // The order differs from jumpPlaces above; these values index placeNames and fieldsOf and also
  // enter the opcode number.
  enum { Ptr, Var, Stack, PtrVar, PStack };
  const char* placeNames[] = {"Ptr", "Var", "Stack", "PtrVar", "PStack"};
  const uint32_t fieldsOf[] = {1, 1, 1, 2, 0};
  // The destination stops at PtrVar, since no instruction writes through a pointer on the stack; 4
  // * 5 * 5 gives opcodes 91 to 190.
  for (int d = 0; d < 4; ++d)
    for (int l = 0; l < 5; ++l)
      for (int r = 0; r < 5; ++r) {
        uint32_t op = 91 + 25 * d + 5 * l + r;
        std::string name = std::string("ocEval_") + placeNames[d] + "_" + placeNames[l] + "_" +
                           placeNames[r];
        // An operand or result on the stack adds one last field, the stack adjustment.
        bool onStack = d == Stack || l == Stack || r == Stack;
        // A stack destination needs no field of its own. A PStack left operand needs one when the
        // right is on the stack: ocEval_Ptr_PStack_Stack has 1 + 1 + 1 + 1 + 1 = 5 fields, 52
        // bytes.
        uint32_t fields = 1 + (d == Stack ? 0 : fieldsOf[d]) +
                          (l == PStack && r == Stack ? 1 : fieldsOf[l]) + fieldsOf[r] + onStack;
        const TNoltOpcodeInfo& info = NoltOpcodeInfo[op];
        EXPECT_EQ(info.Name, name);
        // ASSERT ends the test on a wrong count, because fields - 1 indexes Operands below.
        ASSERT_EQ(info.OperandCount, fields) << name;
        EXPECT_EQ(info.Operands[0], okEvalProc) << name;
        EXPECT_EQ(info.Operands[fields - 1] == okStackInc, onStack) << name;
      }
}

TEST(NlOpcodes, ReadOperandAtFieldIndex) {
  uint8_t code[28] = {};
  int64_t v = -5;
  // Field 1 starts at 12 + 8 = 20, which is no multiple of 8, so the value is copied in bytewise.
  std::memcpy(code + 20, &v, 8);
  EXPECT_EQ(NoltReadOperand<int64_t>(code, 1), -5);
}

}  // namespace
