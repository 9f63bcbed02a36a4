#include "engine/compiler/nltree_statement.h"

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
