// The part of the compiler the type system needs: emitter, base types,
// global and compiler-owned declarations, constant and type-value caches,
// options, the scope chain with frame prologue and epilogue, declaration
// lookup, temporaries and hints; and the scopes themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/types/nlvartypes.h"
#include "engine/types/nlvartypes_emitter.h"

class TNoltType_Pointer;
class TNoltType_Method;

// --- Scopes.

struct TNoltWithDeclRec {
  TResVar* WithVar = nullptr;
  TNoltType* WithType = nullptr;  // nil: skipped by lookups
};

// What a lookup answers for a name that is a member of a with target. The
// scope's with stack owns it while the target is in force, so a lookup gives
// its caller nothing to free, whatever the caller does next (a compile error
// included).
class TNoltWithDeclaration : public TNoltDeclaration {
public:
  explicit TNoltWithDeclaration(const TNoltWithDeclRec& rec) : WithDeclRec(rec) {}
  TNoltWithDeclRec WithDeclRec;
};

class TNoltStackInfo : public TNoltDeclarationList {
public:
  explicit TNoltStackInfo(bool alwaysInitialize, TNoltStackInfo* owner = nullptr, bool freeVars = true);
  ~TNoltStackInfo() override;

  TNoltStackVarList VarStack{nullptr, dpIgnore, false};
  // The with targets in force, innermost last; the same target may stand twice.
  std::vector<std::unique_ptr<TNoltWithDeclaration>> WithStack;
  int32_t OldStackPos = 0;
  int32_t OldMaxStack = 0;
  bool ReuseTemps = true;
  TNoltStackInfo* Owner;
  bool FreeVars;
  int32_t CodePos = -1;
  bool AlwaysInitialize;

  void Clear() override;
  void addDeclaration(TNoltDeclaration* decl) override;

  virtual TNoltStackVar* Vars(int32_t index) const { return VarStack.getItem(index); }
  virtual int32_t VarCount() const { return VarStack.Count(); }
  virtual int64_t TotalSize() const;
  virtual int64_t TotalParamSize() const;
  virtual int64_t TotalNoParamSize() const;
  virtual bool NeedInitialization() const;
  virtual bool NeedFinalization() const;

  virtual TNoltDeclaration* getDeclaration(const std::string& name, ENoltCheckParent checkParent,
                                           bool checkWith = true);
  virtual bool hasDeclaration(const std::string& name, ENoltCheckParent checkParent, bool checkWith = true);
  virtual bool hasDeclaration(TNoltDeclaration* decl, ENoltCheckParent checkParent, bool checkWith = true);

  virtual TNoltStackTempVar* getTempVar(TNoltType* varType, int32_t lock = 1);
  virtual TNoltStackVar* addVar(TNoltStackVar* stackVar);
  TNoltStackVar* addVar(TNoltType* varType, const std::string& name = "");
  TNoltParameterVar* addVar(EParameterPassing parType, TNoltType* varType, const std::string& name);
  TNoltParameterVar* addSelfVar(EParameterPassing parType, TNoltType* varType) {
    return addVar(parType, varType, "Self");
  }
  TNoltStackInheritedVar* addInheritedVar(TNoltStackVar* var);
  TNoltStackVar* getInheritedVar(TNoltVar* var) const;

  void pushWith(const TNoltWithDeclRec& rec) { WithStack.push_back(std::make_unique<TNoltWithDeclaration>(rec)); }
  void popWith(int32_t count);
};

// A scope whose declarations are the members of a type.
class TNoltDeclStack : public TNoltStackInfo {
public:
  explicit TNoltDeclStack(TNoltManagingDeclaration* declaration, TNoltStackInfo* owner = nullptr);
  TNoltManagingDeclaration* Declaration;
  void addDeclaration(TNoltDeclaration* decl) override;
  TNoltStackVar* addVar(TNoltStackVar* stackVar) override;
};

// The scope that holds nothing and refuses declarations.
class TNoltEmptyStack : public TNoltStackInfo {
public:
  using TNoltStackInfo::TNoltStackInfo;
  void addDeclaration(TNoltDeclaration* decl) override;
};

TNoltStackInfo* EmptyStackInfo();

// --- Compiler options.

using ECompilerOptionSet = uint32_t;
enum ECompilerOption : uint32_t {
  coAssertions,
  coRangeChecks,
  coBoolEval,
  coMemoryInit,
  coLooseSemicolon,
  coExtendedSyntax,
  coAutoInvoke,
  coScopedEnums,
  coConstAddress,
  coHints,
  coCOperators,
  coAutoObjectify,
  coExplicitSelf,
  coVerboseCompile,
  coDuplicateLocalNameHints,
  coArrayHelpers,
  coRecordInheritance,
  coRelativeFileNames,
  coForeignCallMode,
  coMethodDeclarationParentheses,
};
constexpr ECompilerOptionSet CompilerOptionBit(ECompilerOption o) { return 1u << o; }
constexpr ECompilerOptionSet DefaultCompilerOptions = 0x1874E;

// Flags of DecStackInfo.
constexpr uint32_t dsEmit = 1;          // write the epilogue
constexpr uint32_t dsScriptMethod = 2;  // the frame's parameters were placed by the call
constexpr uint32_t dsFinalizeGlobals = 4;  // also release the script's object-holding globals

// Declarations in the order of the source text (file, line, column).
bool DeclaredBefore(const TNoltDeclaration* a, const TNoltDeclaration* b);

class TNoltCompilerGlobalDeclList : public TNoltDeclarationList {
public:
  TNoltCompilerGlobalDeclList() : TNoltDeclarationList(new TNoltDeclCollectionDict(1024), true) {}
};

// Membership is one comparison: a declaration belongs when its list is this.
class TNoltCompilerManagedDeclList : public TNoltDeclarationList {
public:
  TNoltCompilerManagedDeclList() : TNoltDeclarationList(nullptr, true) {}
  using TNoltDeclarationList::HasSubDeclaration;
  bool HasSubDeclaration(const TNoltDeclaration* decl, ENoltCheckParent) const override {
    return decl && decl->List() == this;
  }
};

class TNoltCompilerBase : public TNoltBaseDeclClass {
public:
  explicit TNoltCompilerBase(TNoltCodeEmitter* emitter = nullptr, bool manageEmitter = true);
  ~TNoltCompilerBase() override;

  TDocPos getDocPos() const override { return TDocPos{}; }

  TNoltCodeEmitter* Emitter = nullptr;
  TNoltStackInfo* StackInfo = nullptr;
  TNoltBaseTypeTable BaseTypes{};
  std::unique_ptr<TNoltUniqueStringDictionary<TNoltType*>> BaseTypesDictionary;
  std::unique_ptr<TNoltCompilerGlobalDeclList> GlobalDeclarations;
  std::unique_ptr<TNoltCompilerManagedDeclList> ManagedDeclarations;
  std::unique_ptr<TNoltStringMap<TNoltGlobalVar*>> ConstantCache[NoltBaseTypeCount];
  std::unique_ptr<TNoltKeyValueList<const void*, TNoltGlobalVar*>> TypeVarCache;
  ECompilerOptionSet BaseOptions = 0;
  uint8_t BaseAlignment = 8;
  ECompilerOptionSet Options = 0;
  uint8_t Alignment = 8;
  std::function<void(TNoltCompilerBase* sender, const std::string& msg)> OnHint;
  std::string Hints;
  bool ManageEmitter;

  bool HasOption(ECompilerOption o) const { return Options & CompilerOptionBit(o); }

  virtual void Reset();
  virtual void setEmitter(TNoltCodeEmitter* emitter);
  virtual void setOptions(ECompilerOptionSet options) { Options = BaseOptions = options; }
  virtual void setAlignment(uint8_t alignment) { Alignment = BaseAlignment = alignment; }
  virtual void Clear();

  virtual void InitializeVar(const TResVar& varRes, int32_t& offset, PDocPos pos);
  void InitializeVar(const TResVar& varRes, PDocPos pos);
  virtual void FinalizeVar(const TResVar& varRes, int32_t& offset, PDocPos pos);
  void FinalizeVar(const TResVar& varRes, PDocPos pos);
  virtual TResVar PushToStack(TResVar varRes, int32_t& offset, PDocPos pos);
  // The reverse: a value on top of the value stack moves into a temporary,
  // which then owns it; any other value comes back as it is.
  TResVar PopToTemporary(const TResVar& value, int32_t& offset, PDocPos pos);

  virtual TNoltStackInfo* IncStackInfo(TNoltStackInfo* stackInfo, int32_t& offset, bool emit, PDocPos pos);
  TNoltStackInfo* IncStackInfo(int32_t& offset, bool emit, PDocPos pos);
  TNoltStackInfo* IncStackInfo(bool emit);
  virtual TNoltStackInfo* DecStackInfo(int32_t& offset, uint32_t flags, bool doFree, PDocPos pos);
  TNoltStackInfo* DecStackInfo(uint32_t flags, bool doFree);

  virtual TNoltType* getBaseType(const std::string& name);
  virtual TNoltType* getBaseType(ENoltBaseType baseType) { return BaseTypes[baseType]; }
  virtual TNoltDeclaration* addLocalDecl(TNoltDeclaration* decl, TNoltStackInfo* stackInfo);
  TNoltDeclaration* addLocalDecl(TNoltDeclaration* decl) { return addLocalDecl(decl, StackInfo); }
  virtual TNoltDeclaration* addGlobalDeclUnchecked(TNoltDeclaration* decl);
  virtual TNoltDeclaration* addManagedDecl(TNoltDeclaration* decl);
  template <class T>
  T* addManaged(T* decl) {
    addManagedDecl(decl);
    return decl;
  }
  virtual TNoltType* addManagedType(TNoltType* aType) { return addManaged(aType); }
  virtual TNoltStackVar* addStackVar(TNoltType* varType, const std::string& name);

  // Constants by their exact text, cached per base type.
  virtual TNoltGlobalVar* getConstant(const std::string& str, ENoltBaseType baseType = ntUnknown);
  virtual TNoltGlobalVar* getConstant(int64_t value, ENoltBaseType baseType = ntUnknown);
  virtual TNoltGlobalVar* getLabel(int32_t codePos);

  // Decides where an operator result lives: in dest when that suits, else in
  // a temporary or on the value stack (dest is then emptied).
  virtual void getDestVar(TResVar& dest, TResVar& res, EOperator op);
  virtual TNoltStackTempVar* getTempVar(ENoltBaseType baseType, int32_t lock = 1) {
    return getTempVar(BaseTypes[baseType], lock);
  }
  virtual TNoltStackTempVar* getTempVar(TNoltType* varType, int32_t lock = 1);
  virtual TResVar getTempStackVar(ENoltBaseType baseType) { return getTempStackVar(BaseTypes[baseType]); }
  virtual TResVar getTempStackVar(TNoltType* varType);
  virtual TNoltType_Pointer* getPointerType(ENoltBaseType baseType, bool pConst) {
    return getPointerType(BaseTypes[baseType], pConst);
  }
  virtual TNoltType_Pointer* getPointerType(TNoltType* pType, bool pConst);
  virtual TNoltGlobalVar* getTypeVar(ENoltBaseType baseType) { return getTypeVar(BaseTypes[baseType]); }
  virtual TNoltGlobalVar* getTypeVar(TNoltType* aType);
  virtual TNoltGlobalVar* getGlobalVar(const std::string& name);
  virtual TNoltType* getGlobalType(const std::string& name);

  virtual TNoltDeclaration* getDeclaration(const std::string& name, TNoltStackInfo* stackInfo,
                                           bool localOnly = false, bool checkWith = true);
  TNoltDeclaration* getDeclaration(const std::string& name, bool localOnly = false, bool checkWith = true) {
    return getDeclaration(name, StackInfo, localOnly, checkWith);
  }
  virtual bool hasDeclaration(const std::string& name, TNoltStackInfo* stackInfo, bool localOnly,
                              bool checkWith);
  bool hasDeclaration(const std::string& name, bool localOnly, bool checkWith) {
    return hasDeclaration(name, StackInfo, localOnly, checkWith);
  }
  virtual bool hasDeclaration(TNoltDeclaration* decl, TNoltStackInfo* stackInfo, bool localOnly,
                              bool checkWith);
  bool hasDeclaration(TNoltDeclaration* decl, bool localOnly, bool checkWith) {
    return hasDeclaration(decl, StackInfo, localOnly, checkWith);
  }

  // Compiles body as a new global method of the method type named name and
  // returns its routine variable; the compiler proper parses the body. The
  // base cannot compile source and raises "It's impossible!".
  virtual TNoltGlobalVar* addGlobalFunc(TNoltType_Method* methodType, const std::string& name,
                                        const std::string& body, PDocPos pos);

  // Formats, appends the location, and hands the text to OnHint or Hints.
  void Hint(std::string_view fmt, TNoltFormatArgs args, const TDocPos& docPos);
};

// The literal-type rule: the smallest integer type that holds the text.
ENoltBaseType IntegerLiteralType(const std::string& text);
