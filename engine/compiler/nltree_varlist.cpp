#include "engine/compiler/nltree_varlist.h"

#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_value.h"

void TNoltTree_VarList::addVar(TNoltVar* var, TNoltTree_ExprBase* value, bool readOnly) {
  Vars.push_back({var, std::unique_ptr<TNoltTree_ExprBase>(value), readOnly});
}

TResVar TNoltTree_VarList::Compile(int32_t& offset) {
  for (TEntry& entry : Vars) {
    if (entry.Value == nullptr) continue;
    TDocPos pos = entry.Value->Pos;
    TNoltTree_ExprBase* target;
    if (auto* global = NoltCast<TNoltGlobalVar>(entry.Var)) target = new TNoltTree_GlobalVar(global, Compiler, &pos);
    else target = new TNoltTree_ResVar(TResVar::New(static_cast<TNoltStackVar*>(entry.Var)), Compiler, &pos);
    TNoltTree_Operator assign(op_Assign, Compiler, &pos);
    assign.setLeft(target);
    assign.setRight(entry.Value.release());
    assign.Compile(offset).Spill();
    if (entry.ReadOnly) entry.Var->setFlags(false, false);
  }
  return TResVar{};
}
