// Tree base contract, literal nodes and operator nodes: folding through the
// type system's operator tables, and emitted code run by the code runner.
#include "engine/compiler/nltree.h"

#include <gtest/gtest.h>

#include "tests/engine/types/nlcompiler_fixture.h"

#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_value.h"
#include "engine/foundation/nlcoderunner.h"

namespace {

class TreeTest : public NoltCompilerTest {
protected:
  TDocPos At{3, 7, ""};

  TNoltTree_Integer* Int(const std::string& text) { return new TNoltTree_Integer(text, &C, &At); }
  // The operands become children of the new node and the caller owns only the node returned. The
  // right operand may be null and set later, as the short-circuit test does.
  TNoltTree_Operator* Op(EOperator op, TNoltTree_Base* l, TNoltTree_ExprBase* r) {
    auto* node = new TNoltTree_Operator(op, &C, &At);
    node->setLeft(l);
    node->setRight(r);
    return node;
  }
};

// A null pointer and a node of either base class count as empty, a literal does not. The two nodes
// have no position, so their error texts end without one.
TEST_F(TreeTest, PlaceholdersAreEmptyAndCannotCompile) {
  TNoltTree_Base base(&C, nullptr);
  TNoltTree_ExprBase expr(&C, nullptr);
  std::unique_ptr<TNoltTree_Integer> literal(Int("1"));
  EXPECT_TRUE(TNoltTree_Base::isEmpty(nullptr));
  EXPECT_TRUE(TNoltTree_Base::isEmpty(&base));
  EXPECT_TRUE(TNoltTree_Base::isEmpty(&expr));
  EXPECT_FALSE(TNoltTree_Base::isEmpty(literal.get()));
  EXPECT_EQ(ErrorOf([&] { base.Compile(); }), "It's impossible!");
  EXPECT_EQ(ErrorOf([&] { expr.Evaluate(); }), "Cannot be evaluated as constant");
}

TEST_F(TreeTest, LiteralTypesAndSharedConstants) {
  struct Case {
    std::string Text;
    ENoltBaseType Type;
    std::string Value;
  };
  // The type follows the value: 9223372036854775807 is the largest Int64, and one more makes the
  // literal UInt64. Underscores are dropped from the text.
  for (const Case& c : {Case{"1_000_000", ntInt64, "1000000"}, Case{"7", ntInt64, "7"},
                        Case{"9223372036854775807", ntInt64, "9223372036854775807"},
                        Case{"9223372036854775808", ntUInt64, "9223372036854775808"}}) {
    std::unique_ptr<TNoltTree_Integer> node(Int(c.Text));
    ASSERT_TRUE(node->GetResultType()) << c.Text;
    EXPECT_EQ(node->GetResultType()->BaseType, c.Type) << c.Text;
    EXPECT_EQ(node->Text(), c.Value) << c.Text;
    EXPECT_TRUE(node->isConstant());
  }
  std::unique_ptr<TNoltTree_Integer> a(Int("42")), b(Int("42"));
  // Equal literals share one variable, so writing through one node's GlobalVar would change the
  // other literal as well.
  EXPECT_EQ(a->GlobalVar, b->GlobalVar);

  TNoltTree_Char ansi(u'A', &C, &At), wide(char16_t(9786), &C, &At);
  EXPECT_EQ(ansi.GetResultType()->BaseType, ntAnsiChar);
  EXPECT_EQ(ansi.IntValue(), 65);
  EXPECT_EQ(wide.GetResultType()->BaseType, ntWideChar);
  EXPECT_EQ(wide.IntValue(), 9786);
  TNoltTree_Float f("1_0.5", &C, &At);
  EXPECT_EQ(f.GetResultType()->BaseType, ntDouble);
  TNoltTree_String s("abc", &C, &At);
  EXPECT_EQ(s.GetResultType()->BaseType, ntAnsiString);
  // Folding a literal returns the node itself. Here s lives on the stack, so a fold that freed it
  // would be an error.
  EXPECT_EQ(s.FoldConstants(false), &s);
}

TEST_F(TreeTest, ResultNodesOnTheValueStackAreNotConstant) {
  // A temporary on the stack has a value only at run time, so evaluating the node raises; the same
  // node type over a global constant, below, gives 5.
  TNoltTree_ResVar node(C.getTempStackVar(ntInt32), &C, &At);
  EXPECT_FALSE(node.isConstant());
  EXPECT_EQ(ErrorOf([&] { node.Evaluate(); }), "Invalid evaluation at line 3, column 7");
  TNoltTree_ResVar global(TResVar::New(C.getConstant("5", ntInt32)), &C, &At);
  EXPECT_TRUE(global.isConstant());
  EXPECT_EQ(global.Evaluate()->ValueToInt(), 5);
}

// Count includes both bounds: 5..9 has 9 - 5 + 1 = 5 values and 5..3 has none.
TEST_F(TreeTest, RangeCounts) {
  TNoltTree_Range range(&C, &At);
  range.setLo(Int("5"));
  range.setHi(Int("3"));
  EXPECT_EQ(range.Count(), 0);
  range.setHi(Int("9"));
  EXPECT_EQ(range.Count(), 5);
  TNoltGlobalVar* v = C.getBaseType(ntInt32)->NewGlobalVar(nullptr, "v");
  v->setFlags(false, true);
  range.setHi(new TNoltTree_GlobalVar(v, &C, &At));
  // With a bound whose value is not constant the count is -1, which callers have to tell apart
  // from the 0 of an empty range.
  EXPECT_EQ(range.Count(), -1);
}

TEST_F(TreeTest, ChildrenLeaveTheirParent) {
  std::unique_ptr<TNoltTree_Operator> op(Op(op_Plus, Int("1"), Int("2")));
  TNoltTree_ExprBase* right = op->Right;
  // A deleted child clears its slot in the parent; otherwise op would delete it a second time at
  // the end of the test.
  delete right;
  EXPECT_EQ(op->Right, nullptr);
  // Re-setting the same parent keeps the child in its slot.
  TNoltTree_Base* left = op->Left;
  left->setParent(op.get());
  EXPECT_EQ(op->Left, left);
}

// Precedence is the parser's; here nested operator nodes fold bottom-up and
// keep the replacement in the parent slot.
TEST_F(TreeTest, NestedConstantOperatorsFold) {
  // For example, 10 - (7 DIV 2) is 10 - 3 = 7, and 1 + (1 SHL 62) is 4611686018427387905, which
  // shows that the shift is done in 64 bits.
  struct Case {
    EOperator Outer, Inner;
    const char *A, *B, *C;
    std::string Result;
  };
  // Outer(A, Inner(B, C))
  for (const Case& c : {Case{op_Plus, op_Multiply, "1", "2", "3", "7"}, Case{op_Minus, op_DIV, "10", "7", "2", "7"},
                        Case{op_Multiply, op_Minus, "2", "1", "4", "-6"},
                        Case{op_Plus, op_SHL, "1", "1", "62", "4611686018427387905"}}) {
    auto* tree = Op(c.Outer, Int(c.A), Op(c.Inner, Int(c.B), Int(c.C)));
    // The tree may be replaced by the fold, so only the returned node is owned and used from here
    // on.
    std::unique_ptr<TNoltTree_Base> folded(tree->FoldConstants(true));
    auto* value = dynamic_cast<TNoltTree_GlobalVar*>(folded.get());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Text(), c.Result);
    EXPECT_EQ(value->Pos, At);
  }
}

// A fold that can't compute 'a' - 1 raises nothing: it returns the same node without a constant
// value. The error appears, with its position, when Evaluate is called.
TEST_F(TreeTest, FoldingThatFailsKeepsTheNode) {
  auto* tree = Op(op_Minus, new TNoltTree_String("a", &C, &At), Int("1"));
  TNoltTree_Base* folded = tree->FoldConstants(true);
  EXPECT_EQ(folded, tree);
  EXPECT_EQ(tree->ConstantValue, nullptr);
  EXPECT_NE(ErrorOf([&] { tree->Evaluate(); }).find("at line 3, column 7"), std::string::npos);
  // One delete is enough, since folded and tree are the same node.
  delete tree;
}

TEST_F(TreeTest, ConstantBooleanShortCircuit) {
  // f is never written: the test relies on a new Boolean variable starting out as False.
  TNoltGlobalVar* f = C.getBaseType(ntBoolean)->NewGlobalVar();
  TNoltGlobalVar* t = C.getBaseType(ntBoolean)->NewGlobalVar();
  t->Value<uint8_t>() = 1;
  // The right operand would raise when evaluated.
  auto failing = [&] { return Op(op_DIV, Int("1"), Int("0")); };
  std::unique_ptr<TNoltTree_Operator> andNode(Op(op_AND, new TNoltTree_GlobalVar(f, &C, &At), nullptr));
  auto* bad = failing();
  andNode->setRight(Op(op_cmp_Equal, bad, Int("1")));
  // The left operand decides the result, so that very variable is returned and 1 DIV 0 is not
  // evaluated.
  EXPECT_EQ(andNode->Evaluate(), f);
  std::unique_ptr<TNoltTree_Operator> orNode(Op(op_OR, new TNoltTree_GlobalVar(t, &C, &At), nullptr));
  orNode->setRight(Op(op_cmp_Equal, failing(), Int("1")));
  EXPECT_EQ(orNode->Evaluate(), t);
}

TEST_F(TreeTest, AssignmentToAConstantIsRefused) {
  std::unique_ptr<TNoltTree_Operator> node(Op(op_Assign, Int("1"), Int("2")));
  // Building the assignment node raises nothing; the constant target is refused when the node is
  // compiled.
  EXPECT_EQ(ErrorOf([&] { node->Compile(); }), "Target cannot be assigned to at line 3, column 7");
}

// g := (x + 3) * 2 with x a frame variable set to 5, compiled and run.
TEST_F(TreeTest, CompiledOperatorsRun) {
  TNoltGlobalVar* g = C.getBaseType(ntInt64)->NewGlobalVar(nullptr, "g");
  g->setFlags(false, true);
  // The stack level has to be open before x is added and is closed by DecStackInfo before the halt
  // is emitted.
  C.IncStackInfo(true);
  TNoltStackVar* x = C.addStackVar(C.getBaseType(ntInt64), "x");
  // Each use of x needs a node of its own, as a node has one parent.
  auto xNode = [&] { return new TNoltTree_ResVar(TResVar::New(x), &C, &At); };
  std::unique_ptr<TNoltTree_Base> init(Op(op_Assign, xNode(), Int("5")));
  init->Compile().Spill();
  std::unique_ptr<TNoltTree_Base> body(
      Op(op_Assign, new TNoltTree_GlobalVar(g, &C, &At), Op(op_Multiply, Op(op_Plus, xNode(), Int("3")), Int("2"))));
  // x is a frame variable, so folding can't reduce the expression to a constant and the operators
  // have to be emitted.
  body.reset(body.release()->FoldConstants(true));
  body->Compile().Spill();
  C.DecStackInfo(dsEmit, true);
  C.Emitter->EmitOp(ocHalt, nullptr);
  TNoltCodeRunner runner(C.Emitter);
  runner.Run(0, {});
  // The run writes to the variable's own storage, so the result is read from g directly: (5 + 3) *
  // 2 = 16.
  EXPECT_EQ(g->ValueToInt(), 16);
}

}  // namespace
