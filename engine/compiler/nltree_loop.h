// Loops: while C do B [else E], repeat B until C, and for with to, downto
// and in, a step after "with" and an else part. All reuse the if node's
// condition handling and body compilation. Each is a Break and Continue
// target: the jumps are recorded while the body compiles and aimed once the
// loop's end and its continue point are known.
#pragma once

#include "engine/compiler/nltree_flow.h"

class TNoltTree_While : public TNoltTree_If, public IBreakTarget, public IContinueTarget {
public:
  using TNoltTree_If::TNoltTree_If;

  int32_t ContinueCount = 0;
  TNoltFlowJumps BreakStatements;
  TNoltFlowJumps ContinueStatements;

  void AddBreakJump(bool jumpSafe, int32_t& offset, PDocPos pos) override;
  void AddContinueJump(bool jumpSafe, int32_t& offset, PDocPos pos) override;
  TResVar CompileBody(int32_t& offset) override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;

protected:
  // The second copy of the test, jumping back to the body while it holds.
  void CompileLoopBack(int32_t& offset);
};

class TNoltTree_Repeat : public TNoltTree_If, public IBreakTarget, public IContinueTarget {
public:
  using TNoltTree_If::TNoltTree_If;

  TNoltFlowJumps BreakStatements;
  TNoltFlowJumps ContinueStatements;

  void AddBreakJump(bool jumpSafe, int32_t& offset, PDocPos pos) override;
  void AddContinueJump(bool jumpSafe, int32_t& offset, PDocPos pos) override;
  TResVar CompileBody(int32_t& offset) override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

enum ENoltForLoopType : int32_t { ltTo, ltDownTo, ltIn };
enum ENoltForInKind : int32_t { fikContainer, fikOrdinalType, fikSet };

class TNoltTree_For : public TNoltTree_While {
public:
  using TNoltTree_While::TNoltTree_While;
  ~TNoltTree_For() override;

  TNoltTree_ExprBase* Counter = nullptr;  // i := start, a variable, or a plain value
  TNoltTree_ExprBase* Limit = nullptr;    // the limit, or the container after "in"
  TNoltTree_ExprBase* Step = nullptr;     // after "with"; nil for 1
  ENoltForLoopType LoopType = ltTo;
  ENoltForInKind ForInKind = fikContainer;

  void setCounter(TNoltTree_ExprBase* node) { SetChild(Counter, node); }
  void setLimit(TNoltTree_ExprBase* node) { SetChild(Limit, node); }
  void setStep(TNoltTree_ExprBase* node) { SetChild(Step, node); }
  void DeleteChild(TNoltTree_Base* node) override;
  TResVar CompileBody(int32_t& offset) override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;

private:
  TResVar CompileIn(int32_t& offset);
  // For in: counter := Container[index] at the start of each pass.
  void CompileElementAssignment(int32_t& offset);
  template <class TBound>
  TResVar ContainerBound(int32_t& offset);
  // A locked temporary holding value; value is released.
  TResVar CopyToTemporary(TResVar value, int32_t& offset);
  // Valid while the loop compiles: the counter (for in: the index), the
  // limit (for in: the container's High), the container, and for a set
  // the set itself.
  TResVar FCounterVar;
  TResVar FLimitVar;
  TResVar Container;
  TResVar SetVar;
};
