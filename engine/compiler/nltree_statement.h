// Statement lists: a begin ... end block compiled statement by statement.
#pragma once

#include <vector>

#include "engine/compiler/nltree.h"

class TNoltTree_StatementList : public TNoltTree_Base {
public:
  using TNoltTree_Base::TNoltTree_Base;
  ~TNoltTree_StatementList() override;

  // Entries may be nil (an empty statement).
  TNoltStatementList Statements{nullptr, dpAccept, false};

  virtual int32_t addStatement(TNoltTree_Base* statement, bool prepend = false);
  void DeleteChild(TNoltTree_Base* child) override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

// Phases of the delayed list: which kinds of entry a compile pass takes.
enum class EDelayedFilter { All, RoutineBodies, NotRoutineBodies };

// The compiler's code outside the main program: routine bodies, host code
// and generated helpers. Each entry says whether it goes after the main
// program and whether it belongs to the compiler (kept across resets) or to
// the script being compiled.
class TNoltTree_DelayedStatementList : public TNoltTree_StatementList {
public:
  using TNoltTree_StatementList::TNoltTree_StatementList;

  std::vector<bool> AfterCompilation;
  std::vector<bool> IsGlobal;

  int32_t addStatement(TNoltTree_Base* statement, bool prepend = false) override;
  int32_t addStatement(TNoltTree_Base* statement, bool afterCompilation, bool isGlobal);
  void setFlags(int32_t index, bool afterCompilation, bool isGlobal);
  int32_t CountByGlobal(bool isGlobal) const;
  // Drops what the last script queued; the compiler's own entries stay.
  void FreeNonGlobal();
  void DeleteChild(TNoltTree_Base* child) override;
  using TNoltTree_StatementList::Compile;
  void Compile(int32_t& offset, bool afterCompilation, EDelayedFilter filter);
};
