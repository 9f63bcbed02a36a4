#include "engine/compiler/nltree_builtin_ordinal.h"

#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_value.h"

void CompileOrdinalStep(TNoltTree_Base* source, const TResVar& var, const TResVar* step, bool up, int32_t& offset) {
  if (!var.HasType() || !var.Writeable()) NoltException("Variable expected", source->Pos);
  // The operands are placed values, so the step leaves the nodes it came
  // from untouched and a loop can compile it again. The result is var
  // itself: releasing it would free a loop's own counter temporary.
  TNoltTree_Operator assign(up ? op_AssignPlus : op_AssignMinus, source);
  assign.setLeft(new TNoltTree_ResVar(var, source));
  if (step) assign.setRight(new TNoltTree_ResVar(*step, source));
  else assign.setRight(new TNoltTree_GlobalVar(source->Compiler->getConstant(1), source));
  assign.Compile(offset);
}

TResVar TNoltTree_InternalMethod_Inc::Compile(int32_t& offset) {
  int32_t count = Arguments.Count();
  if (count < 1 || count > 2) NoltExceptionFmt("Wrong number of parameters found, expected %d", {count < 1 ? 1 : 2}, Pos);
  TResVar var = Arguments[0]->Compile(offset);
  TResVar step;
  if (count == 2) step = Arguments[1]->Compile(offset);
  CompileOrdinalStep(this, var, count == 2 ? &step : nullptr, Up(), offset);
  step.Spill(1);
  var.Spill(1);
  return TResVar{};
}

void RegisterOrdinalBuiltins(TNoltBuiltinRegistry& registry) {
  registry.Add("Inc", [](TNoltCompilerBase* c, const TDocPos* p) { return new TNoltTree_InternalMethod_Inc(c, p); });
  registry.Add("Dec", [](TNoltCompilerBase* c, const TDocPos* p) { return new TNoltTree_InternalMethod_Dec(c, p); });
}
