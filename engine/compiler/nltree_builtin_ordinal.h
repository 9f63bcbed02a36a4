// Ordinal built-ins. SizeOf, Ord, Low, High and Length answer questions
// about a type or value, as constants wherever the answer is known while
// compiling. Succ and Pred step an ordinal value (integer, character,
// boolean, enumeration) or a pointer by a count and fold on constants; Inc
// and Dec assign the Succ or Pred of their variable to it.
#pragma once

#include "engine/compiler/nltree_builtin.h"

// The common frame of the five questions: one argument, a type or a value.
class TNoltTree_InternalMethod_TypeQuery : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;

  void ClearCache() override { ConstantState = 0; }
  TNoltGlobalVar* Evaluate() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;

protected:
  // "Wrong number of parameters found, expected 1" unless there is one.
  void CheckArgument();
  // The argument's type; for a type written as a value, that type.
  TNoltType* ArgumentType();
  bool ArgumentIsType();
  virtual TNoltGlobalVar* Answer() = 0;
  [[noreturn]] void NotAtRuntime();
};

class TNoltTree_InternalMethod_SizeOf : public TNoltTree_InternalMethod_TypeQuery {
public:
  using TNoltTree_InternalMethod_TypeQuery::TNoltTree_InternalMethod_TypeQuery;
  bool isConstant() override { return true; }
  TNoltType* GetResultType() override { return Compiler->getBaseType(ntInt64); }

protected:
  TNoltGlobalVar* Answer() override;
};

// Ord(x): x as the integer its type counts in.
class TNoltTree_InternalMethod_Ord : public TNoltTree_InternalMethod_TypeQuery {
public:
  using TNoltTree_InternalMethod_TypeQuery::TNoltTree_InternalMethod_TypeQuery;
  bool isConstant() override;
  TNoltType* GetResultType() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;

protected:
  TNoltGlobalVar* Answer() override;
};

class TNoltTree_InternalMethod_Low : public TNoltTree_InternalMethod_TypeQuery {
public:
  using TNoltTree_InternalMethod_TypeQuery::TNoltTree_InternalMethod_TypeQuery;
  bool isConstant() override { return true; }
  TNoltType* GetResultType() override;

protected:
  TNoltGlobalVar* Answer() override;
  // "Invalid evaluation" unless the type has bounds.
  TNoltType* BoundedType();
};

// High of a string or dynamic array value is read at run time.
class TNoltTree_InternalMethod_High : public TNoltTree_InternalMethod_Low {
public:
  using TNoltTree_InternalMethod_Low::TNoltTree_InternalMethod_Low;
  bool isConstant() override;
  TNoltType* GetResultType() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;

protected:
  TNoltGlobalVar* Answer() override;
};

// Constant for enumerations and static arrays; strings, dynamic arrays and
// the members of a set at run time.
class TNoltTree_InternalMethod_Length : public TNoltTree_InternalMethod_TypeQuery {
public:
  using TNoltTree_InternalMethod_TypeQuery::TNoltTree_InternalMethod_TypeQuery;
  bool isConstant() override;
  TNoltType* GetResultType() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;

protected:
  TNoltGlobalVar* Answer() override;

private:
  TResVar MemberCount(const TResVar& set, int32_t& offset);
};

// PType(T): the target type of a pointer type, the element type of an
// array or string type; only ever a constant.
class TNoltTree_InternalMethod_PType : public TNoltTree_InternalMethod {
public:
  TNoltTree_InternalMethod_PType(TNoltCompilerBase* compiler, const TDocPos* pos);
  TNoltType* GetResultType() override;
  TNoltGlobalVar* Evaluate() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

class TNoltTree_InternalMethod_Succ : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;

  void ClearCache() override { ConstantState = 0; }
  bool isConstant() override;
  TNoltType* GetResultType() override;
  TNoltGlobalVar* Evaluate() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;

protected:
  void CheckArguments();
};

// Succ with the count negated; the argument list is the parser's again
// afterwards.
class TNoltTree_InternalMethod_Pred : public TNoltTree_InternalMethod_Succ {
public:
  using TNoltTree_InternalMethod_Succ::TNoltTree_InternalMethod_Succ;

  TNoltGlobalVar* Evaluate() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;

private:
  template <class F>
  auto WithNegatedCount(F&& step);
};

// var := Succ(var[, step]) (up) or Pred; var is read once. "Variable
// expected" unless var can be written.
void CompileOrdinalStep(TNoltTree_Base* source, const TResVar& var, const TResVar* step, bool up, int32_t& offset);

// Inc(x) and Inc(x, n); Dec likewise.
class TNoltTree_InternalMethod_Inc : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;
  TNoltType* GetResultType() override { return nullptr; }
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;

protected:
  virtual bool Up() const { return true; }
};

class TNoltTree_InternalMethod_Dec : public TNoltTree_InternalMethod_Inc {
public:
  using TNoltTree_InternalMethod_Inc::TNoltTree_InternalMethod_Inc;

protected:
  bool Up() const override { return false; }
};

void RegisterOrdinalBuiltins(TNoltBuiltinRegistry& registry);
