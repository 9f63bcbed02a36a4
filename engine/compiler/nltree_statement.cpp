#include "engine/compiler/nltree_statement.h"

#include <algorithm>

#include "engine/compiler/nltree_method.h"

TNoltTree_StatementList::~TNoltTree_StatementList() {
  for (int32_t i = Statements.Count() - 1; i >= 0; --i) FreeChild(Statements[i]);
}

int32_t TNoltTree_StatementList::addStatement(TNoltTree_Base* statement, bool prepend) {
  int32_t index = prepend ? Statements.Insert(statement, 0) : Statements.Add(statement);
  if (statement != nullptr) statement->setParent(this);
  return index;
}

void TNoltTree_StatementList::DeleteChild(TNoltTree_Base* child) {
  int32_t i = Statements.IndexOf(child);
  if (i >= 0) Statements.Delete(i);
}

TResVar TNoltTree_StatementList::Compile(int32_t& offset) {
  for (int32_t i = 0; i < Statements.Count(); ++i) {
    TNoltTree_Base* statement = Statements[i];
    // A statement's value is not used: its temporaries go at once.
    if (!isEmpty(statement)) statement->Compile(offset).Spill();
  }
  return TResVar{};
}

int32_t TNoltTree_DelayedStatementList::addStatement(TNoltTree_Base* statement, bool prepend) {
  int32_t index = TNoltTree_StatementList::addStatement(statement, prepend);
  if (prepend) {
    AfterCompilation.insert(AfterCompilation.begin(), false);
    IsGlobal.insert(IsGlobal.begin(), false);
  } else {
    AfterCompilation.resize(Statements.Count(), false);
    IsGlobal.resize(Statements.Count(), false);
  }
  return index;
}

int32_t TNoltTree_DelayedStatementList::addStatement(TNoltTree_Base* statement, bool afterCompilation,
                                                     bool isGlobal) {
  int32_t index = addStatement(statement, false);
  if (index >= 0) {
    AfterCompilation[index] = afterCompilation;
    IsGlobal[index] = isGlobal;
  }
  return index;
}

void TNoltTree_DelayedStatementList::setFlags(int32_t index, bool afterCompilation, bool isGlobal) {
  AfterCompilation[index] = afterCompilation;
  IsGlobal[index] = isGlobal;
}

int32_t TNoltTree_DelayedStatementList::CountByGlobal(bool isGlobal) const {
  int32_t count = 0;
  for (int32_t i = 0; i < Statements.Count(); ++i)
    if (Statements[i] != nullptr && IsGlobal[i] == isGlobal) ++count;
  return count;
}

void TNoltTree_DelayedStatementList::FreeNonGlobal() {
  for (int32_t i = Statements.Count() - 1; i >= 0; --i) {
    if (IsGlobal[i]) continue;
    TNoltTree_Base* statement = Statements[i];
    Statements.Delete(i);
    AfterCompilation.erase(AfterCompilation.begin() + i);
    IsGlobal.erase(IsGlobal.begin() + i);
    FreeChild(statement);
  }
}

void TNoltTree_DelayedStatementList::DeleteChild(TNoltTree_Base* child) {
  int32_t i = Statements.IndexOf(child);
  if (i < 0) return;
  Statements.Delete(i);
  AfterCompilation.erase(AfterCompilation.begin() + i);
  IsGlobal.erase(IsGlobal.begin() + i);
}

void TNoltTree_DelayedStatementList::Compile(int32_t& offset, bool afterCompilation, EDelayedFilter filter) {
  for (int32_t i = 0; i < Statements.Count(); ++i) {
    TNoltTree_Base* statement = Statements[i];
    if (AfterCompilation[i] != afterCompilation || isEmpty(statement)) continue;
    const bool isBody = NoltCast<TNoltTree_Method>(statement) != nullptr;
    if ((filter == EDelayedFilter::RoutineBodies && !isBody) || (filter == EDelayedFilter::NotRoutineBodies && isBody))
      continue;
    statement->Compile(offset).Spill();
  }
}
