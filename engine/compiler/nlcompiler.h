// The engine's compiler: it reads a script through a tokenizer, builds the
// syntax tree with the expression and statement parsers, and compiles the
// tree through the type system into the code emitter. Hosts declare what a
// script can see (variables, types) before Compile.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/compiler/nlparser.h"
#include "engine/compiler/nlpending.h"
#include "engine/compiler/nlpreprocessor.h"
#include "engine/compiler/nltree.h"
#include "engine/compiler/nltree_builtin.h"
#include "engine/types/nlvartypes_enum.h"

class TNoltTree_For;
class TNoltTree_Operator;
class TNoltTree_StatementList;
class TNoltTree_DelayedStatementList;
class TNoltTree_Method;
class TNoltTree_VarList;
class TNoltType_Pointer;
class TNoltType_Method;
class TNoltType_OverloadedMethod;
class TNoltType_MethodOfType;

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

// The scope of a routine or of the main program: its frame is a whole
// number of 8-byte words, so that the frame of a routine it calls, which
// starts right after it, is aligned for the pointers and strings it holds.
// Its routines, constants and types outlive it: the code refers to their
// storage, so the compiler keeps them when the scope closes.
class TNoltFrameScope : public TNoltStackInfo {
public:
  TNoltFrameScope(TNoltCompilerBase* compiler, TNoltStackInfo* owner, bool isRoutine = false)
      : TNoltStackInfo(compiler->HasOption(coMemoryInit), owner, true), Compiler(compiler), IsRoutine(isRoutine) {}
  ~TNoltFrameScope() override;
  TNoltCompilerBase* Compiler;
  // A routine's own scope: even without an enclosing scope its locals may
  // hide globals, unlike the main program's top level.
  bool IsRoutine;
  int64_t TotalSize() const override { return (TNoltStackInfo::TotalSize() + 7) & ~int64_t{7}; }
  int64_t TotalNoParamSize() const override { return TotalSize() - TotalParamSize(); }
};

class TNoltCompiler;

// A native routine and the object it is called for, as a routine bound to
// an object holds them.
struct TNoltBoundMethod {
  void* Code = nullptr;
  void* Data = nullptr;
};

// A host or generated text read as its own document (named name, starting
// with "!") at the global scope with the base settings. The compiler's state
// comes back when this goes, also when the parse failed. With pos every
// position reported inside the text is pos.
class TNoltHostDocument {
public:
  TNoltHostDocument(TNoltCompiler& compiler, const std::string& text, const std::string& name,
                    PDocPos pos = nullptr);
  ~TNoltHostDocument();
  TNoltHostDocument(const TNoltHostDocument&) = delete;
  TNoltHostDocument& operator=(const TNoltHostDocument&) = delete;

private:
  TNoltCompiler& Compiler;
  TNoltPushedDocumentPtr Pushed;
};

class TNoltCompiler : public TNoltCompilerBase, public TNoltPreprocessor {
public:
  // A compiler with the engine's own base definitions.
  explicit TNoltCompiler(TNoltCodeEmitter* emitter = nullptr, bool manageEmitter = true);
  ~TNoltCompiler() override;

  // Declares the base definitions through the hooks of the most derived
  // class; only the first call does anything.
  void LoadBaseDefinitions();

protected:
  // For a subclass that replaces base library hooks: no virtual call reaches
  // a subclass from a base constructor, so this one declares nothing and the
  // most derived constructor calls LoadBaseDefinitions once it is complete.
  struct TDeferBaseDefinitions {};
  TNoltCompiler(TDeferBaseDefinitions, TNoltCodeEmitter* emitter = nullptr, bool manageEmitter = true);

public:
  TDocPos getDocPos() const override;

  // --- Reading: the token stream and preprocessor the compiler is.
  using TNoltPreprocessor::DocPos;
  using TNoltPreprocessor::Hint;
  using TNoltCompilerBase::Hint;
  uint32_t getOptions() const override { return Options; }
  // A host's options are the defaults too: they survive the reset of every
  // compile.
  void setOptions(uint32_t options) override { Options = BaseOptions = options; }
  void setCurrentOptions(uint32_t options) override { Options = options; }
  uint32_t getBaseOptions() const override { return BaseOptions; }
  void setBaseOptions(uint32_t options) override { BaseOptions = options; }
  uint8_t getAlignment() const override { return Alignment; }
  void setAlignment(uint8_t alignment) override { Alignment = BaseAlignment = alignment; }
  void setCurrentAlignment(uint8_t alignment) override { Alignment = alignment; }
  uint8_t getBaseAlignment() const override { return BaseAlignment; }
  void setBaseAlignment(uint8_t alignment) override { BaseAlignment = alignment; }
  void Hint(const std::string& message, const TDocPos& docPos) override;
  void Reset() override;
  bool hasDeclaration(const std::string& name) override { return hasDeclaration(name, StackInfo, false, true); }
  bool isParameter(const std::string& name) override;
  bool EvaluateCondition(const TDocPos& pos) override;

  // --- Parse state. A host or generated text is read as a separate
  // document; with resetState at the global scope, the base options,
  // alignment and defines and without open conditionals. popTokenizer puts
  // all of it back, the scope included. While importing, a push onto the
  // empty import document saves nothing (nil) and the pop just empties it.
  using TNoltTokenStream::pushTokenizer;
  TNoltPushedDocumentPtr pushTokenizer(TNoltTokenizerBase* tokenizer, bool resetState) override;
  void popTokenizer(TNoltPushedDocumentPtr pushed) override;
  // Declarations made between these go to the global scope with the base
  // settings, whatever was being compiled.
  void StartImporting();
  void EndImporting();
  bool IsImporting() const { return FImporting; }
  void setImporting(bool importing) { importing ? StartImporting() : EndImporting(); }
  // Runs declare at the global scope with the base settings, whatever is
  // being compiled (document, scope, defines, nesting), and puts all of it
  // back afterwards, also when declare fails.
  void DeclareAtGlobalScope(const std::function<void()>& declare);
  // Declarations a host leaves to the first lookup that needs them.
  TNoltPendingDeclarations& Pending() { return *FPending; }

  // --- Saved global values: one entry per global variable, in list order,
  // holding a copy that shares nothing with the variable (nil where the type
  // cannot be assigned); Restore puts copies of them back.
  using TNoltSavedGlobalVars = std::vector<std::unique_ptr<TNoltGlobalVar>>;
  virtual void SaveGlobalVars(TNoltSavedGlobalVars& values);
  virtual void RestoreGlobalVars(const TNoltSavedGlobalVars& values);
  virtual void FreeSavedGlobalVars(TNoltSavedGlobalVars& values) { values.clear(); }

  // --- Host declarations.
  TNoltGlobalVar* addGlobalVar(TNoltType* varType, const std::string& name, bool constant = false);
  // Var joins the global list under name (when given) as a writeable variable.
  TNoltGlobalVar* addGlobalVar(TNoltGlobalVar* var, const std::string& name);
  // A variable of varType kept at value (host memory the script reads and
  // writes), or with its own storage when value is nil.
  TNoltGlobalVar* addGlobalVar(TNoltType* varType, void* value, const std::string& name);
  TNoltGlobalVar* addGlobalVar(ENoltBaseType baseType, void* value, const std::string& name);
  // Declared from text: "name: typeText[ = valueText];".
  TNoltGlobalVar* addGlobalVar(const std::string& typeText, const std::string& valueText, const std::string& name);
  // A variable of the type typeText kept at value.
  TNoltGlobalVar* addGlobalVar(const std::string& typeText, void* value, const std::string& name);
  // A variable of the base type with its own storage holding value.
  template <typename T>
  TNoltGlobalVar* addGlobalValue(ENoltBaseType baseType, const T& value, const std::string& name) {
    TNoltGlobalVar* var = addGlobalVar(baseType, nullptr, name);
    var->Value<T>() = value;
    return var;
  }
  // Without keepNumber the type becomes a type of its own for SameType.
  TNoltType* addGlobalType(TNoltType* aType, const std::string& name, bool keepNumber = true);
  // Declared from text: "name = typeText;".
  TNoltType* addGlobalType(const std::string& typeText, const std::string& name);
  // A native routine declared by its header text ("procedure P(a: Int32);");
  // routines of one name form an overload set.
  TNoltGlobalVar* addGlobalFunc(const std::string& header, void* value);
  // A script routine of methodType written as source: the text after the
  // header (directives, declarations, begin ... end). Parameters are named
  // Param0, Param1 ... and the result Result. Every position reported while
  // reading it is pos when given. The body is compiled with the delayed code;
  // the result is the routine's variable.
  TNoltGlobalVar* addGlobalFunc(TNoltType_Method* methodType, const std::string& name, const std::string& body,
                                PDocPos pos) override;
  // A native routine from its parameter list; resultType nil: a procedure.
  TNoltGlobalVar* addGlobalFunc(const TNoltTypeArray& paramTypes, const std::vector<EParameterPassing>& paramKinds,
                                const std::vector<TNoltGlobalVar*>& paramDefaults, TNoltType* resultType, void* value,
                                const std::string& name);
  TNoltGlobalVar* addGlobalFunc(const TNoltTypeArray& paramTypes, const std::vector<EParameterPassing>& paramKinds,
                                const std::vector<TNoltGlobalVar*>& paramDefaults, void* value,
                                const std::string& name);
  // A routine bound to a native object: calls pass data as the object.
  TNoltGlobalVar* addGlobalMethod(TNoltGlobalVar* func, void* code, void* data, bool freeFunc);
  TNoltGlobalVar* addGlobalMethod(const std::string& header, void* code, void* data);
  TNoltGlobalVar* addGlobalMethod(const std::string& header, const TNoltBoundMethod& method) {
    return addGlobalMethod(header, method.Code, method.Data);
  }

  // --- Delayed code: compiled outside the main program, before it or
  // after it. Global entries belong to the compiler and are compiled by every
  // Compile; the others belong to the next script and go with its Reset.
  TNoltTree_Base* addDelayedExpression(TNoltTree_Base* tree, bool afterMain, bool isGlobal);
  // Parses code at once (its declarations exist from now on) and queues its
  // statements and routine bodies; fileName empty: "!addDelayedCode".
  TNoltTree_Base* addDelayedCode(const std::string& code, const std::string& fileName, bool afterMain,
                                 bool isGlobal);
  TNoltTree_DelayedStatementList* DelayedTree() const { return FDelayedTree.get(); }

  // The vocabulary of every script: defines, hidden intrinsics, type
  // aliases, True and False, the native system routines, ToString and the
  // helper sets, the base library and the core routines written in script.
  virtual void InitBaseDefinitions();
  // The base library sections; a host replaces them with its own lists.
  virtual void InitBaseMath();
  virtual void InitBaseString();
  virtual void InitBaseDateTime();
  virtual void InitBaseVariant();
  virtual void InitBaseFile();

  // --- Helper routines written on demand: an overload set whose lookup
  // finds no member for the exact argument types asks its generator, which
  // adds one for exactly those types (nil: it does not apply).
  using THelperGenerator = TNoltGlobalVar* (TNoltCompiler::*)(TNoltType_OverloadedMethod* sender,
                                                              TNoltType* objectType, const TNoltTypeArray& params,
                                                              TNoltType* result);
  TNoltType_OverloadedMethod* NewHelperOverloadSet(THelperGenerator generator);
#define NOLT_HELPER_GENERATORS(X)                                                                              \
  X("_Dispose", GenerateDispose) X("_DisposeObject", GenerateDisposeObject) X("_Assign", GenerateAssign)        \
  X("_Objectify", GenerateObjectify) X("_ArraySort", GenerateArraySort) X("_ArrayRange", GenerateArrayRange)   \
  X("_ArrayMin", GenerateArrayMin) X("_ArrayMax", GenerateArrayMax) X("_ArrayUnique", GenerateArrayUnique)     \
  X("_ArrayIndexOf", GenerateArrayIndexOf) X("_ArrayIndicesOf", GenerateArrayIndicesOf)                        \
  X("_ArrayMode", GenerateArrayMode) X("_ArraySum", GenerateArraySum) X("_ArrayMean", GenerateArrayMean)       \
  X("_ArrayMedian", GenerateArrayMedian) X("_ArrayVariance", GenerateArrayVariance)                            \
  X("_ArrayStdev", GenerateArrayStdev) X("_ArrayDifference", GenerateArrayDifference)                          \
  X("_ArraySymDifference", GenerateArraySymDifference) X("_ArrayIntersection", GenerateArrayIntersection)      \
  X("_ArrayEquals", GenerateArrayEquals)
#define NOLT_DECLARE_GENERATOR(setName, generator)                                                            \
  virtual TNoltGlobalVar* generator(TNoltType_OverloadedMethod* sender, TNoltType* objectType,               \
                                    const TNoltTypeArray& params, TNoltType* result);
  NOLT_DECLARE_GENERATOR("ToString", GenerateToString)
  NOLT_HELPER_GENERATORS(NOLT_DECLARE_GENERATOR)
#undef NOLT_DECLARE_GENERATOR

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
  // A nil scope looks among the globals and the built-ins alone.
  virtual TNoltTree_ExprBase* getExpression(const std::string& name, TNoltStackInfo* scope, const TDocPos& pos,
                                            bool localOnly = false);
  TNoltTree_ExprBase* getExpression(const std::string& name, const TDocPos& pos, bool localOnly = false) {
    return getExpression(name, StackInfo, pos, localOnly);
  }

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

  // How deep the source nests: statements, types, routines and
  // expressions within each other, and the depth of each expression's
  // tree. Parsing and every later walk of the trees recurse once per level,
  // so past MaxNesting the compile stops with an error where the nesting
  // goes on instead of running out of stack.
  static constexpr int32_t MaxNesting = 1000;
  int32_t Nesting = 0;
  // The depth of the tree the last finished expression parse built.
  int32_t LastExpressionDepth = 0;
  // Raises "Nested too deeply" at the current token when a tree of this
  // depth at the current nesting goes past the limit.
  void CheckNesting(int32_t depth);
  // One level of nesting for as long as it lives.
  class TNestingLevel {
  public:
    explicit TNestingLevel(TNoltCompiler* compiler) : C(compiler) {
      C->CheckNesting(1);
      ++C->Nesting;
    }
    ~TNestingLevel() { --C->Nesting; }
    TNestingLevel(const TNestingLevel&) = delete;
    TNestingLevel& operator=(const TNestingLevel&) = delete;

  private:
    TNoltCompiler* C;
  };

  // --- Statements.
  // One statement ending at a token of exprEnd (consumed); nil for an
  // empty statement or at the end of a block.
  virtual TNoltTree_Base* ParseStatement(bool firstNext, const EParserTokenSet& exprEnd);
  virtual TNoltTree_StatementList* ParseStatementList();
  virtual TNoltTree_StatementList* ParseBeginEnd(const EParserTokenSet& exprEnd);
  virtual TNoltTree_Base* ParseIf(const EParserTokenSet& exprEnd);
  virtual TNoltTree_Base* ParseWhile(const EParserTokenSet& exprEnd);
  virtual TNoltTree_Base* ParseRepeat(const EParserTokenSet& exprEnd);

  // --- Compiling a whole program: [program Name;] var sections, then
  // "begin" statements "end" ".". Starts with Reset; a failure resets too.
  void Compile(const std::string& script, const std::string& fileName = "");
  // Where the code that releases the script's object-holding globals starts
  // (so their Destroy runs): a host runs it once after the program and its
  // termination handlers, which may still use those globals.
  uint64_t GlobalsFinalization = 0;
  // The current document from its start: [program Name;] and its blocks;
  // nil when there is nothing. The caller owns the tree.
  virtual TNoltTree_StatementList* ParseFile();
  // Raises at the innermost conditional a parsed document left open.
  virtual void CheckAfterCompile();
  // Hints at the script's global variables nothing refers to.
  void ReportUnusedVariables();

  // Operator levels: 1 binds tightest, 0 for op_Unknown.
  static int32_t OperatorPrecedence(EOperator op);
  // 0 left, 1 right, -1 none.
  static int32_t OperatorAssociativity(EOperator op);
  static bool IsPrefixOperator(EOperator op);

  // Declarations
  // Pointer types of a type section that wait for a type declared later.
  using TNoltTypeForwards = std::vector<std::pair<std::string, TNoltType_Pointer*>>;
  // One type; the current token is the one before it, the type's last token
  // is current afterwards.
  virtual TNoltType* ParseType(TNoltTypeForwards* typeForwards = nullptr, bool addToStackOwner = false);
  // A type section; the current token is "type".
  virtual void ParseTypeBlock();
  // A label section; the current token is "label".
  virtual void ParseLabelBlock();
  // A label placed as a statement; the current token is "label" or the
  // label's name before its colon.
  virtual TNoltTree_Base* ParseLabelPlacement(const EParserTokenSet& exprEnd);
  // A var or const section (oneOnly: a single declaration); the current
  // token is "var" or "const", the first token after it is current
  // afterwards. The caller owns the list.
  virtual TNoltTree_VarList* ParseVarBlock(bool oneOnly, const EParserTokenSet& returnOn);
  // A script's blocks in text order up to its end or a block closed by ".":
  // sections and begin ... end blocks; nil when there is none. The caller
  // owns the list.
  virtual TNoltTree_StatementList* ParseBlockList(bool stopAfterBeginEnd = false);
  // "procedure|function|operator Name(params)[: Result]"; the current token
  // is the keyword, the last token of the header is current afterwards.
  virtual TNoltType_Method* ParseMethodHeader(std::string& name, bool addToScope);
  // Routines declared forward and still waiting for their body.
  using TNoltForwards = std::vector<TNoltGlobalVar*>;
  // Gives a routine declared external its native address; false refuses
  // it. Without the hook external declarations are refused.
  std::function<bool(TNoltCompiler* sender, TNoltGlobalVar* routine)> OnHandleExternal;
  // A whole routine declaration; the current token is its keyword, the
  // first token after it is current afterwards. The body is queued as
  // delayed code after the main program.
  virtual void ParseMethodDeclaration(TNoltForwards& forwards);
  // The variables of an enclosing routine that a nested routine reaches:
  // the parameters standing for them in its scope, and the hidden leading
  // parameters of its header for them.
  struct TNoltParentVars {
    std::vector<TNoltStackInheritedVar*> Proxies;
    std::vector<TNoltParameter> Hidden;
  };
  // What follows a routine's header, with the routine's scope current and
  // its parameters declared: directives, then the body; nil for a forward or
  // external routine. The scope is the node's, or freed. A plain nested
  // routine takes parentVars as hidden parameters; others drop them.
  TNoltTree_Method* ParseMethodRemainder(TNoltType_Method* header, const std::string& name, TNoltForwards& forwards,
                                         std::unique_ptr<TNoltStackInfo> scope, TNoltStackInfo* outer,
                                         bool afterHeader = true, TNoltParentVars parentVars = {});
  // A native method of a type, declared by a host among the type's members;
  // a static one takes no Self.
  TNoltGlobalVar* AddNativeMember(TNoltType_MethodOfType* header, const std::string& name, bool overload, void* code,
                                  bool isStatic = false);
  // Self of a method, first in its frame: the call pushes the object before
  // the arguments.
  TNoltParameterVar* AddSelfFirst(TNoltStackInfo* frame, EParameterPassing passing, TNoltType* objectType);
  // A parameter (or Result) of the routine whose scope is open.
  void DeclareParameter(const std::string& param, const std::string& routine, EParameterPassing passing,
                        TNoltType* paramType);
  // The routine variable in the enclosing scope: a forward's own, one more
  // overload, or a new routine. A second forward of a waiting routine is
  // refused. An imported routine gets its native type at once (a script
  // type first would be one more copy of the header per native member).
  TNoltGlobalVar* DeclareRoutine(TNoltType_Method* header, const std::string& name, bool overload, bool forward,
                                 TNoltForwards& forwards, bool imported = false);
  // Methods of types, overrides and for headers
  // The declaration named name where the routine being declared goes: the
  // enclosing scope, or the members of the type of a method.
  TNoltDeclaration* RoutineHomeLookup(const std::string& name);
  // An overload set named name in that place; prev, a single routine
  // declared before, becomes its first member.
  TNoltType_OverloadedMethod* NewLocalOverloadSet(TNoltType_Method* header, const std::string& name,
                                                  TNoltGlobalVar* prev);
  // The routine an override replaces the body of; its earlier body is
  // declared as inherited in the open scope. self: the method's Self.
  TNoltGlobalVar* OverrideRoutine(TNoltType_Method* header, const std::string& name, TNoltParameterVar* self);
  // The type of inherited: a plain routine taking the object first, whose
  // parameters default to the overriding routine's own.
  TNoltType_Method* InheritedType(TNoltType_Method* header, TNoltParameterVar* self);
  // The parts of a for header after its counter: the limit of a to or
  // downto loop (the current token is the one after the keyword), and the
  // container of a for-in loop.
  void ParseForLimit(TNoltTree_For* node, TNoltTree_ExprBase* counter, EParserToken form);
  void ParseForInContainer(TNoltTree_For* node, TNoltTree_ExprBase* container);
  // A registered plain-routine copy of header whose first parameters are
  // hidden (none: just the plain copy, as a static method's).
  TNoltType_Method* WithHiddenParams(TNoltType_Method* header, const std::vector<TNoltParameter>& hidden);
  // A type identity of its own, so that SameType tells a distinct copy apart.
  void AssignTypeID(TNoltType* aType) { aType->TypeID = FNextTypeID++; }
  // An expression or lo..hi (a TNoltTree_Range); the caller owns the tree.
  TNoltTree_Base* ParseRangeExpression(const EParserTokenSet& returnOn, bool firstNext, bool doFold);
  // Both bounds of a constant range, or the whole range of an ordinal type.
  TNoltRange EnsureConstantRange(TNoltTree_Base* node, TNoltType*& rangeType);
  // Reports the hints a type carries where it is used.
  void ReportTypeHints(TNoltType* aType);
  // Outside every routine declarations go to the global list.
  bool GlobalLevel() const { return StackInfo == nullptr; }
  // The position constructors give the types they make.
  TDocPos LastDocPos;

  // Statements
  // The structured statements ParseStatement hands on to. Each builds its
  // node at the current position and frees it when anything inside fails.
  virtual TNoltTree_Base* ParseCase(const EParserTokenSet& exprEnd);
  virtual TNoltTree_Base* ParseFor(const EParserTokenSet& exprEnd);
  virtual TNoltTree_Base* ParseTry(const EParserTokenSet& exprEnd);
  virtual TNoltTree_Base* ParseWith(const EParserTokenSet& exprEnd);

private:
  int32_t FNextTypeID = 1 << 20;
  std::unique_ptr<TNoltTree_DelayedStatementList> FDelayedTree;
  // While a compile is past its delayed code before the main program: code
  // for before the main program can no longer be compiled.
  bool FBeforeMainCompiled = false;
  // While addDelayedCode parses: the entries that code queued in turn with
  // flags of its own (a declaration its first use made), which the outer
  // code's flags must not overwrite.
  std::vector<TNoltTree_Base*>* FFlaggedByNestedCode = nullptr;
  bool FImporting = false;
  bool FBaseDefinitionsLoaded = false;
  std::unique_ptr<TNoltPendingDeclarations> FPending;
  // A host's header may declare a property of no type.
  bool FReadingHostHeader = false;
  TNoltPushedDocumentPtr FImportState;

  // Type names a body for a given header may use besides its parameters
  // (nil: that name is not declared).
  using THelperTypes = std::vector<std::pair<const char*, TNoltType*>>;
  // The body of routine given its header: its scope, named parameters, the
  // override directive and the rest.
  TNoltTree_Method* ParseMethodForHeader(TNoltType_Method* header, const std::string& name,
                                         const THelperTypes& types);
  // A script routine of method from body, read as its own document and
  // queued as global delayed code; the result is the routine's variable.
  TNoltGlobalVar* AddSourceRoutine(TNoltType_Method* method, const std::string& name, const std::string& body,
                                   PDocPos pos, const THelperTypes& types);
  // A member of sender of the given parameters and result written as text,
  // read under hiddenName.
  TNoltGlobalVar* AddSourceMember(TNoltType_OverloadedMethod* sender, const std::vector<EParameterPassing>& kinds,
                                  const TNoltTypeArray& params, TNoltType* result, const std::string& hiddenName,
                                  const std::string& text);
  // Mean and Median: a Double result for numbers, else the element type.
  TNoltGlobalVar* AddMeanLikeMember(TNoltType_OverloadedMethod* sender, const TNoltTypeArray& params,
                                    const std::string& hiddenName, const char* text);

  TNoltType* AddAlias(ENoltBaseType baseType, const std::string& name);
  TNoltGlobalVar* AddConstant(TNoltGlobalVar* var, const std::string& name);
  void AddDateTimeToString(void* native);
  // A member of sender of the type method whose body fill builds in the
  // member's scope.
  TNoltGlobalVar* AddTreeMember(TNoltType_OverloadedMethod* sender, TNoltType_Method* method,
                                const std::function<void(TNoltStackInfo*, TNoltTree_StatementList*)>& fill);
  void AddMemoryIntrinsics();
  // The routines the engine writes in script (nlcoreroutines.nolt).
  void AddCoreRoutines();
  void AddToStringOverloads();
  void AddHelperSets();
  // Reads "procedure|function Name(params)[: Result];" and any directives
  // after it; gives the routine's name, whether it is one overload and
  // whether it is static.
  TNoltType_Method* ParseExternalHeader(std::string& name, bool& overload, bool& isStatic);
  // The overload set named name, made when missing.
  TNoltType_OverloadedMethod* OverloadSet(const std::string& name);
};
