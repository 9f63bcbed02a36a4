/*
 * Checks the texts and numeric values of the base enumerations, the printing of pointers, and the
 * arithmetic on code positions. The tests are independent and share no state.
 */
#include "engine/foundation/nlbase.h"

#include <gtest/gtest.h>

namespace {

TEST(NlBase, BaseTypeAndOperatorTexts) {
  EXPECT_EQ(NoltTypeToString(ntUnknown), "Unknown");
  EXPECT_EQ(NoltTypeToString(ntDynArray), "DynArray");
  // An enumerator inserted earlier in the list would shift these numbers.
  EXPECT_EQ(ntDynArray, 30);
  EXPECT_EQ(ntStaticArray, 31);
  EXPECT_EQ(NoltTypeToString(ntImportedMethod), "ImportedMethod");
  EXPECT_EQ(ntImportedMethod, 33);

  EXPECT_EQ(NoltOperatorToString(op_cmp_Equal), "cmp_Equal");
  EXPECT_EQ(NoltOperatorToString(op_UnaryPlus), "UnaryPlus");
  EXPECT_EQ(op_UnaryPlus, 32);
  struct TOp {
    EOperator Op;
    const char* Symbol;
    const char* Name;
  } ops[] = {{op_Unknown, "", ""},        {op_DIV, "div", "IDIV"},
             {op_Divide, "/", "DIV"},     {op_Index, "[", "IDX"},
             {op_Power, "**", "POW"},     {op_UnaryMinus, "-", "UMIN"},
             {op_AssignDiv, "/=", "DIVASGN"}};
  // Both tables are indexed by the operator's number, so their order has to match the enumeration.
  // Note that "DIV" names op_Divide, while op_DIV is "IDIV".
  for (const TOp& o : ops) {
    EXPECT_STREQ(NoltOperatorSymbols[o.Op], o.Symbol);
    EXPECT_STREQ(NoltOperatorNames[o.Op], o.Name);
  }
}

TEST(NlBase, MethodDefAndPointerTexts) {
  EXPECT_EQ(MethodDefToString(mdUnspecified), "Method");
  EXPECT_EQ(MethodDefToString(mdOperator), "Operator");
  EXPECT_EQ(MethodDefToString(mdProperty), "Property");

  // The function takes the address of a pointer: a null address and a null pointer both give
  // "nil".
  const void* p = reinterpret_cast<const void*>(uintptr_t(255));
  EXPECT_EQ(PointerToString(&p), "0xFF");
  const void* nil = nullptr;
  EXPECT_EQ(PointerToString(&nil), "nil");
  EXPECT_EQ(PointerToString(nullptr), "nil");
}

TEST(NlBase, DocPosKnownOnlyWithLineAndColumn) {
  EXPECT_FALSE((TDocPos{5, 0, "f"}).IsKnown());
  EXPECT_FALSE((TDocPos{0, 5, "f"}).IsKnown());
  EXPECT_TRUE((TDocPos{1, 1, ""}).IsKnown());
  EXPECT_FALSE(EmptyDocPos.IsKnown());
}

TEST(NlBase, CodePositionArithmetic) {
  TCodePos loopStart{100}, jump{164};
  // The distance is signed, so a jump back from 164 to 100 is -64, and adding it to the jump's
  // position gives the target.
  TCodeOffset back = loopStart - jump;
  EXPECT_EQ(back.Value, -64);
  EXPECT_EQ(jump + back, loopStart);
}

}  // namespace
