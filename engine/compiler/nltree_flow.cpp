/*
 * Emits the code of with and case statements and owns their child nodes. A with puts each target
 * in a slot, keeps it locked while the body compiles and unlocks it afterwards. A case works out
 * its selector once, then compiles its branches in order, each as tests, statement and a jump to
 * the end. Those jumps have no target yet, so the case patches them later: fall-throughs once all
 * branches stand, end jumps after the else part.
 */
#include "engine/compiler/nltree_flow.h"

#include <algorithm>
#include <memory>

#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_value.h"

namespace {

// Matches by address; a node that is not in the list is ignored, so DeleteChild can pass it a body
// or condition too.
template <class T>
void EraseChild(std::vector<T*>& list, TNoltTree_Base* node) {
  auto it = std::find(list.begin(), list.end(), node);
  if (it != list.end()) list.erase(it);
}

// Each entry leaves the list and loses its Parent before the delete, so a dying child has no owner
// to come back to. An entry whose Parent is another node is dropped but not deleted.
template <class T>
void FreeChildren(std::vector<T*>& list, TNoltTree_Base* owner) {
  while (!list.empty()) {
    T* last = list.back();
    list.pop_back();
    if (last != nullptr && last->Parent == owner) {
      last->Parent = nullptr;
      delete last;
    }
  }
}

// left op right as an operator node over already placed values, compiled.
std::unique_ptr<TNoltTree_Operator> Comparison(EOperator op, TNoltTree_ExprBase* left, TNoltTree_ExprBase* right,
                                               const TNoltTree_Base* source) {
  auto node = std::make_unique<TNoltTree_Operator>(op, source);
  node->setLeft(left);
  node->setRight(right);
  return node;
}

}  // namespace

// --- with.

TNoltTree_With::~TNoltTree_With() {
  FreeChildren(WithList, this);
  FreeChild(Body);
}

TNoltWithDeclRec TNoltTree_With::addWith(TNoltTree_ExprBase* target) {
  auto refuse = [&] { NoltException("Invalid with-reference", target ? target->Pos : Pos); };
  if (target == nullptr) refuse();
  // The scope's records point into VarList, so it is a fixed array that cannot grow: after 8
  // targets a ninth is refused.
  if (static_cast<int32_t>(WithList.size()) >= MaxTargets) {
    // The node owns what it is handed, also a target it turns away.
    TDocPos at = target->Pos;
    delete target;
    NoltException("Invalid with-reference", at);
  }
  int32_t slot = static_cast<int32_t>(WithList.size());
  // The list takes the target before the type check below, so a refusal there leaves it to the
  // destructor.
  WithList.push_back(target);
  target->setParent(this);
  VarList[slot] = TResVar{};
  // A constant already has its place. Filling the slot now makes Compile skip it, as that only
  // compiles slots still at vlNone.
  if (auto* global = TreeAs<TNoltTree_GlobalVar>(target); global && global->GlobalVar->isConstant())
    VarList[slot] = TResVar::New(global->GlobalVar);
  TNoltWithDeclRec rec{&VarList[slot], target->GetResultType()};
  if (rec.WithType == nullptr || !rec.WithType->MayHaveMembers()) refuse();
  return rec;
}

void TNoltTree_With::DeleteChild(TNoltTree_Base* node) {
  if (node == Body) Body = nullptr;
  EraseChild(WithList, node);
}

TResVar TNoltTree_With::Compile(int32_t& offset) {
  TResVar result;
  if (Compiler->StackInfo == nullptr) NoltException("Statement not allowed here", Pos);
  // Both the number of slots locked and the index of the next one. If the third target raises,
  // locked is 2 and the handler unlocks slots 0 and 1 only.
  int32_t locked = 0;
  try {
    for (TNoltTree_ExprBase* target : WithList) {
      TResVar& slot = VarList[locked];
      if (slot.Location == vlNone) {
        slot = target->Compile(offset);
        if (!slot.HasType() || (slot.Location != vlGlobalVar && slot.Location != vlStackVar))
          NoltException("Invalid condition", target->Pos);
      }
      slot = slot.IncLock(1);
      ++locked;
    }
    if (Body) Body->CompileToTemporary(offset, result, 0);
  } catch (...) {
    for (int32_t i = 0; i < locked; ++i) VarList[i].Spill(1);
    throw;
  }
  for (int32_t i = 0; i < locked; ++i) VarList[i].Spill(1);
  return result;
}

// --- case.

TNoltTree_CaseBranch::~TNoltTree_CaseBranch() {
  FreeChildren(Values, this);
  FreeChild(Condition);
  FreeChild(Statement);
}

int32_t TNoltTree_CaseBranch::addValue(TNoltTree_Base* value) {
  Values.push_back(value);
  if (value) value->setParent(this);
  return static_cast<int32_t>(Values.size()) - 1;
}

void TNoltTree_CaseBranch::DeleteChild(TNoltTree_Base* node) {
  if (node == Condition) Condition = nullptr;
  if (node == Statement) Statement = nullptr;
  EraseChild(Values, node);
}

void TNoltTree_CaseBranch::patchEndJump(int32_t target) { PatchJump(Compiler->Emitter, JumpToEnd, target, &Pos); }

void TNoltTree_CaseBranch::patchFallThroughs(int32_t target) {
  PatchFlowJumps(Compiler->Emitter, FallThroughStatements, target);
}

void TNoltTree_CaseBranch::addFallThroughStatement(bool jumpSafe, int32_t codeOffset, PDocPos pos) {
  TNoltFlowStatement jump;
  jump.CodeOffset = codeOffset;
  if (pos) jump.DocPos = *pos;
  jump.JumpSafe = jumpSafe;
  FallThroughStatements.push_back(jump);
}

TResVar TNoltTree_CaseBranch::Compile(int32_t& offset) {
  TNoltCodeEmitter* e = Compiler->Emitter;
  TResVar result;
  TResVar sel;
  if (Condition == nullptr || !Condition->CompileToTemporary(offset, sel, 0))
    NoltException("Invalid condition", Pos);
  // A copy: a label moved into a test leaves Values while the loop runs.
  std::vector<TNoltTree_Base*> labels = Values;
  struct TLabelJump {
    int32_t At;
    TResVar Test;
  };
  std::vector<TLabelJump> jumps;
  for (size_t k = 0; k < labels.size(); ++k) {
    TNoltTree_Base* label = labels[k];
    std::unique_ptr<TNoltTree_Operator> test;
    auto folded = [&](TNoltTree_ExprBase* bound) {
      return static_cast<TNoltTree_ExprBase*>(bound->FoldConstants(false));
    };
    if (auto* range = TreeAs<TNoltTree_Range>(label)) {
      if (range->Lo == nullptr || range->Hi == nullptr) NoltException("Expression is not a valid range", Pos);
      // A range includes both ends: 2..5 becomes sel >= 2 and sel <= 5.
      test = Comparison(op_AND,
                        Comparison(op_cmp_GreaterThanOrEqual, new TNoltTree_ResVar(sel, this), folded(range->Lo), this)
                            .release(),
                        Comparison(op_cmp_LessThanOrEqual, new TNoltTree_ResVar(sel, this), folded(range->Hi), this)
                            .release(),
                        this);
    } else if (auto* expr = TreeAs<TNoltTree_ExprBase>(label)) {
      test = Comparison(op_cmp_Equal, new TNoltTree_ResVar(sel, this), folded(expr), this);
    } else {
      NoltException("Invalid evaluation", Pos);
    }
    TResVar r = test->Compile(offset);
    // Every test but the last jumps to the body when it holds; the last jumps past the branch when
    // it fails. With labels 1 and 3, a selector of 1 jumps at the first test, 3 runs on into the
    // body and 7 goes to next.
    bool last = k + 1 == labels.size();
    jumps.push_back({EmitCondJumpPlaceholder(e, !last, offset, &Pos, r), r});
    r.Spill(1);
  }
  StartBody = CodePosition(e, offset);
  if (Statement) result = Statement->Compile(offset);
  // The end jump comes before next is read; otherwise a failed last test would land on it and skip
  // the remaining branches.
  JumpToEnd = EmitJumpPlaceholder(e, offset, &Pos);
  int32_t next = CodePosition(e, offset);
  for (size_t k = 0; k < jumps.size(); ++k) {
    bool last = k + 1 == jumps.size();
    PatchCondJump(e, !last, jumps[k].At, last ? next : StartBody, &Pos, jumps[k].Test);
  }
  return result;
}

TNoltTree_Case::~TNoltTree_Case() {
  FreeChild(Condition);
  FreeChild(ElseBody);
  FreeChildren(Fields, this);
}

void TNoltTree_Case::addField(TNoltTree_CaseBranch* branch) {
  Fields.push_back(branch);
  branch->setParent(this);
}

void TNoltTree_Case::DeleteChild(TNoltTree_Base* node) {
  if (node == Condition) Condition = nullptr;
  if (node == ElseBody) ElseBody = nullptr;
  EraseChild(Fields, node);
}

TResVar TNoltTree_Case::Compile(int32_t& offset) {
  TNoltCodeEmitter* e = Compiler->Emitter;
  TResVar result;
  TResVar sel;
  // The selector's temporary stays reserved through every branch.
  if (Condition == nullptr || !Condition->CompileToTemporary(offset, sel, 1))
    NoltException("Invalid condition", Pos);
  for (TNoltTree_CaseBranch* branch : Fields) {
    // The branch tests the value already held in sel, so the selector's own code is emitted once
    // for all branches.
    branch->setCondition(new TNoltTree_ResVar(sel, Condition));
    result.Spill(1);
    result = branch->Compile(offset);
  }
  // StartBody lies behind a branch's tests, so a fall-through from branch 0 enters the statement
  // of branch 1 whatever its labels are. The last branch falls to the current position, where the
  // else part begins, so this has to run before ElseBody compiles.
  for (size_t k = 0; k < Fields.size(); ++k)
    Fields[k]->patchFallThroughs(k + 1 < Fields.size() ? Fields[k + 1]->StartBody : CodePosition(e, offset));
  if (ElseBody) {
    result.Spill(1);
    result = ElseBody->Compile(offset);
  }
  for (TNoltTree_CaseBranch* branch : Fields) branch->patchEndJump(CodePosition(e, offset));
  sel.Spill(1);
  return result;
}
