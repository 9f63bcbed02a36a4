// The engine's compiler: it reads a script through a tokenizer, builds the
// syntax tree with the expression and statement parsers, and compiles the
// tree through the type system into the code emitter. Hosts declare what a
// script can see (variables, types) before Compile.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/compiler/nlparser.h"
#include "engine/compiler/nltree.h"
#include "engine/compiler/nltree_builtin.h"

class TNoltTree_Operator;
class TNoltTree_StatementList;
class TNoltType_Method;
class TNoltType_OverloadedMethod;

// The type of the constant "System": its members are the compiler's global
// declarations, so System.Name reaches a global that a local one hides.
class TNoltType_SystemUnit : public TNoltType {
public:
  explicit TNoltType_SystemUnit(TNoltCompilerBase* compiler);

  bool MayHaveMembers() override { return Compiler != nullptr; }
  using TNoltType::HasMember;
  bool HasMember(const std::string& name) override;
  bool HasConstantMember(TNoltGlobalVar*, const std::string& name) override { return HasMember(name); }
  using TNoltType::ResultType;
  TNoltType* ResultType(EOperator op, TNoltVar* right, EEvalFlags flags) override;
  TNoltGlobalVar* EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right, EEvalFlags flags) override;
};

class TNoltCompiler : public TNoltCompilerBase {
public:
  explicit TNoltCompiler(TNoltCodeEmitter* emitter = nullptr, bool manageEmitter = true);
  ~TNoltCompiler() override;

  TDocPos getDocPos() const override;

  // --- Documents. The compiler reads from the tokenizer on top.
  void pushTokenizer(TNoltTokenizerBase* tokenizer);
  void popTokenizer();
  TNoltTokenizerBase* Tokenizer() const { return FTokenizers.empty() ? nullptr : FTokenizers.back().get(); }
  EParserToken Tok() const { return Tokenizer() ? Tokenizer()->Tok : tk_NULL; }
  EParserToken Next() { return Tokenizer()->NextNoTrivia(); }
  TDocPos TokenPos() const { return Tokenizer() ? Tokenizer()->DocPos() : TDocPos{}; }

  // --- Host declarations.
  TNoltGlobalVar* addGlobalVar(TNoltType* varType, const std::string& name, bool constant = false);
  // Var joins the global list under name (when given) as a writeable variable.
  TNoltGlobalVar* addGlobalVar(TNoltGlobalVar* var, const std::string& name);
  TNoltType* addGlobalType(TNoltType* aType, const std::string& name);
  // A native routine declared by its header text ("procedure P(a: Int32);");
  // routines of one name form an overload set.
  TNoltGlobalVar* addGlobalFunc(const std::string& header, void* value);

  // The vocabulary of every script: type aliases, True and False, the
  // native system routines and the ToString overloads.
  virtual void InitBaseDefinitions();

  // Built-in routines by name; a declaration of the same name hides one.
  TNoltBuiltinRegistry Builtins;

  // --- Name resolution. At the main program's top level a local-only
  // lookup also sees the globals; built-in names count as declared.
  using TNoltCompilerBase::getDeclaration;
  using TNoltCompilerBase::hasDeclaration;
  TNoltDeclaration* getDeclaration(const std::string& name, TNoltStackInfo* stackInfo, bool localOnly = false,
                                   bool checkWith = true) override;
  bool hasDeclaration(const std::string& name, TNoltStackInfo* stackInfo, bool localOnly, bool checkWith) override;
  // The node a name stands for, nil when it names nothing.
  virtual TNoltTree_ExprBase* getExpression(const std::string& name, const TDocPos& pos, bool localOnly = false);

  // --- Parsing.
  // One expression up to a token of returnOn outside parentheses; nil for an
  // empty expression that stops at such a token. The caller owns the tree.
  virtual TNoltTree_ExprBase* ParseExpression(const EParserTokenSet& returnOn, bool firstNext = true,
                                              bool doFold = true);
  // An expression, or lo..hi as a range node; nil when empty.
  virtual TNoltTree_Base* ParseExpressionOrRange(const EParserTokenSet& exprEnd, bool firstNext = true,
                                                 bool doFold = true);
  // A finished operand: property reads and writes become property calls,
  // a routine named alone is called (autoinvoke), and the address of a
  // routine is the routine. changed: the node was replaced, and propagate
  // asks parents to resolve themselves again.
  virtual TNoltTree_ExprBase* ResolveOperand(TNoltTree_ExprBase* node, bool resolve, bool propagate, bool& changed);
  TNoltTree_ExprBase* ResolveNode(TNoltTree_ExprBase* node);
  // A missing expression becomes the empty placeholder node.
  TNoltTree_ExprBase* EnsureExpression(TNoltTree_ExprBase* expr);

  // --- Statements.
  // One statement ending at a token of exprEnd (consumed); nil for an
  // empty statement or at the end of a block.
  virtual TNoltTree_Base* ParseStatement(bool firstNext, const EParserTokenSet& exprEnd);
  virtual TNoltTree_StatementList* ParseStatementList();
  virtual TNoltTree_StatementList* ParseBeginEnd(const EParserTokenSet& exprEnd);
  virtual TNoltTree_Base* ParseIf(const EParserTokenSet& exprEnd);

  // --- Compiling a whole program: [program Name;] var sections, then
  // "begin" statements "end" ".".
  void Compile(const std::string& script, const std::string& fileName = "");

  // Operator levels: 1 binds tightest, 0 for op_Unknown.
  static int32_t OperatorPrecedence(EOperator op);
  // 0 left, 1 right, -1 none.
  static int32_t OperatorAssociativity(EOperator op);
  static bool IsPrefixOperator(EOperator op);

private:
  std::vector<std::unique_ptr<TNoltTokenizerBase>> FTokenizers;

  TNoltGlobalVar* AddBooleanConstant(TNoltType* boolType, const std::string& name, bool value);
  void ParseProgram();
  // "var a, b: T [= constant];" groups up to the next keyword.
  void ParseGlobalVarSection();
  // The current token must be in tokens; after: move past it.
  void ExpectLoose(const EParserTokenSet& tokens, bool before, bool after);
  // Reads "procedure|function Name(params)[: Result];" and any directives
  // after it; gives the routine's name and whether it is one overload.
  TNoltType_Method* ParseExternalHeader(std::string& name, bool& overload);
  TNoltType* ParseTypeName();
  // The overload set named name, made when missing.
  TNoltType_OverloadedMethod* OverloadSet(const std::string& name);
};
