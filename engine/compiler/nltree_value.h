// The leaves of expression trees: literals, global variables and constants,
// type names, results computed earlier, the target of an enclosing "with",
// and the range lo..hi. Compiling one emits no code (except the with
// reference's re-resolution): it only says where the value lives.
#pragma once

#include <string>

#include "engine/compiler/nltree.h"

// Never replaced by folding.
class TNoltTree_NoFold : public TNoltTree_ExprBase {
public:
  using TNoltTree_ExprBase::TNoltTree_ExprBase;
  TNoltTree_Base* FoldConstants(bool) override { return this; }
};

class TNoltTree_ResVar : public TNoltTree_NoFold {
public:
  TNoltTree_ResVar(const TResVar& resVar, TNoltCompilerBase* compiler, const TDocPos* pos);
  TNoltTree_ResVar(const TResVar& resVar, const TNoltTree_Base* source);

  TResVar ResVar;

  void ClearCache() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t&) override { return ResVar; }
  TNoltGlobalVar* Evaluate() override;
};

class TNoltTree_GlobalVar : public TNoltTree_NoFold {
public:
  TNoltTree_GlobalVar(TNoltGlobalVar* var, TNoltCompilerBase* compiler, const TDocPos* pos);
  TNoltTree_GlobalVar(TNoltGlobalVar* var, const TNoltTree_Base* source);
  TNoltTree_GlobalVar(const std::string& text, ENoltBaseType baseType, TNoltCompilerBase* compiler,
                      const TDocPos* pos);
  TNoltTree_GlobalVar(const std::string& text, ENoltBaseType baseType, const TNoltTree_Base* source);

  TNoltGlobalVar* GlobalVar = nullptr;

  void ClearCache() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t&) override { return TResVar::New(GlobalVar); }
  std::string Text() const;
  int64_t IntValue() const;

protected:
  void SetVar(TNoltGlobalVar* var);
};

// A type name used as a value: the compiler's constant for the type.
class TNoltTree_VarType : public TNoltTree_GlobalVar {
public:
  TNoltTree_VarType(TNoltType* aType, TNoltCompilerBase* compiler, const TDocPos* pos);
  TNoltTree_VarType(TNoltType* aType, const TNoltTree_Base* source);
  TNoltType* VarType;
};

class TNoltTree_Integer : public TNoltTree_GlobalVar {
public:
  TNoltTree_Integer(const std::string& text, TNoltCompilerBase* compiler, const TDocPos* pos);
  TNoltTree_Integer(const std::string& text, const TNoltTree_Base* source);
  TNoltTree_Integer(int64_t value, const TNoltTree_Base* source);
};

class TNoltTree_Float : public TNoltTree_GlobalVar {
public:
  TNoltTree_Float(const std::string& text, TNoltCompilerBase* compiler, const TDocPos* pos);

  // Wanted as Currency, the literal is read from its text again: a Double
  // cannot hold every count of ten-thousandths near the ends of the range.
  TNoltTree_Base* setExpectedType(TNoltType* t) override;

private:
  std::string Text;
};

class TNoltTree_String : public TNoltTree_GlobalVar {
public:
  TNoltTree_String(const std::string& text, TNoltCompilerBase* compiler, const TDocPos* pos);
  TNoltTree_String(const std::string& text, const TNoltTree_Base* source);
};

class TNoltTree_Char : public TNoltTree_GlobalVar {
public:
  TNoltTree_Char(char16_t c, TNoltCompilerBase* compiler, const TDocPos* pos);
};

// The member name right of "." (a string that later stages can tell from a
// string literal).
class TNoltTree_Field : public TNoltTree_String {
public:
  using TNoltTree_String::TNoltTree_String;
};

// The value of an enclosing "with" expression; the with statement owns the
// result variable.
class TNoltTree_WithVar : public TNoltTree_ExprBase {
public:
  TNoltTree_WithVar(TResVar* withVar, TNoltType* withType, TNoltCompilerBase* compiler, const TDocPos* pos);

  TResVar* WithVar;
  TNoltType* WithType;

  void ClearCache() override;
  bool isConstant() override;
  TNoltGlobalVar* Evaluate() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

class TNoltTree_Range : public TNoltTree_Base {
public:
  using TNoltTree_Base::TNoltTree_Base;
  ~TNoltTree_Range() override;

  TNoltTree_ExprBase* Lo = nullptr;
  TNoltTree_ExprBase* Hi = nullptr;

  void setLo(TNoltTree_ExprBase* node) { SetChild(Lo, node); }
  void setHi(TNoltTree_ExprBase* node) { SetChild(Hi, node); }
  void DeleteChild(TNoltTree_Base* node) override;
  // Hi - Lo + 1 (at least 0) of two constant ends; -1 otherwise.
  int64_t Count() const;
};
