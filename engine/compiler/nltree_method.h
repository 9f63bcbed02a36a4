// The body of one script routine.
#pragma once

#include <memory>

#include "engine/compiler/nltree.h"
#include "engine/compiler/nltree_jumps.h"

// A routine is compiled in the middle of other code: a jump passes over it,
// then come its entry, frame, statements and frame teardown. Exit in a
// routine leaves the routine, not the program: its jumps land after the
// body, where the frame's cleanup and the return follow, so locals are
// finalized on every way out.
class TNoltTree_Method : public TNoltTree_Base, public IExitTarget {
public:
  // The node owns the routine's scope; routine's storage receives the entry.
  TNoltTree_Method(TNoltGlobalVar* routine, TNoltStackInfo* scope, TNoltCompilerBase* compiler, const TDocPos* pos);
  ~TNoltTree_Method() override;

  TNoltGlobalVar* Method;
  std::unique_ptr<TNoltStackInfo> StackInfo;
  TNoltTree_Base* Body = nullptr;
  // A method of a type reaches its object's members through this: the with
  // entry of the body's scope points here.
  TResVar SelfVar;

  void setBody(TNoltTree_Base* node) { SetChild(Body, node); }
  void AddExitJump(bool jumpSafe, int32_t& offset, PDocPos pos) override;
  void DeleteChild(TNoltTree_Base* child) override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;

private:
  // Hints at the parameters and variables the body never refers to.
  void ReportUnused();
  TNoltFlowJumps ExitStatements;
};
