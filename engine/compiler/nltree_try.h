// try ... except ... finally ... end as try-frame instructions; the runner
// keeps the frames, runs finally blocks and continues pending jumps.
#pragma once

#include "engine/compiler/nltree.h"

class TNoltTree_Try : public TNoltTree_Base {
public:
  using TNoltTree_Base::TNoltTree_Base;
  ~TNoltTree_Try() override;

  TNoltTree_Base* Body = nullptr;
  TNoltTree_Base* ExceptBody = nullptr;   // nil without an except part
  TNoltTree_Base* FinallyBody = nullptr;  // nil without a finally part

  void setBody(TNoltTree_Base* node) { SetChild(Body, node); }
  void setExcept(TNoltTree_Base* node) { SetChild(ExceptBody, node); }
  void setFinally(TNoltTree_Base* node) { SetChild(FinallyBody, node); }
  void DeleteChild(TNoltTree_Base* node) override;
  using TNoltTree_Base::Compile;
  // The protected part's result; the handlers' results are released.
  TResVar Compile(int32_t& offset) override;
};
