// The script type base, the variables every storage location is described
// by, and the result-variable record that carries an intermediate value
// through code generation. Every script type is a TNoltType; the scalar ones
// are served almost entirely by the base through the operator tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/nlbase.h"
#include "engine/foundation/nleval.h"
#include "engine/foundation/nltypes.h"

class TNoltCompilerBase;
class TNoltStackInfo;
class TNoltVar;
class TNoltGlobalVar;
class TNoltStackVar;
class TNoltStackTempVar;
struct TResVar;

// Evaluation flags the syntax tree hands to ResultType, EvalConst and Eval.
using EEvalFlags = uint32_t;
constexpr EEvalFlags efAssignTarget = 1;
constexpr EEvalFlags efCallTarget = 4;
constexpr EEvalFlags efAddressOfConst = 8;
constexpr EEvalFlags efCheckConstIndex = 16;
constexpr EEvalFlags efCheckIndex = 32;

// Size in bytes of a value of each base type; -1 where the declared type
// knows (records, unions, static arrays, unknown).
extern const int64_t BaseTypeSizes[NoltBaseTypeCount];

// The natural bounds of the eight integer base types, one 16-byte cell each,
// indexed by ENoltBaseType (ntUInt8 .. ntInt64). The Low and High constants of
// ordinal types point into these cells.
struct alignas(16) TNoltIntegerBoundCell {
  int64_t Value;  // sign-extended, read with the type's width
  int64_t Unused;
};
extern const TNoltIntegerBoundCell IntegerLowValues[NoltBaseTypeCount];
extern const TNoltIntegerBoundCell IntegerHighValues[NoltBaseTypeCount];

class TNoltType : public TNoltManagingDeclaration {
public:
  TNoltType(ENoltBaseType baseType, TNoltCompilerBase* compiler, const std::string& name = "",
            PDocPos docPos = nullptr);

  ENoltBaseType BaseType;
  TNoltCompilerBase* Compiler;
  // Distinct copies of one type get their own id; SameType requires equal ids.
  int32_t TypeID = -1;

  void addSubDeclaration(TNoltDeclaration* decl) override;

  virtual ENoltBaseType OperatorResultBaseType(EOperator op, ENoltBaseType left, ENoltBaseType right) const;
  virtual TNoltOperatorRoutine OperatorRoutine(EOperator op, ENoltBaseType left, ENoltBaseType right) const;
  virtual void setBaseType(ENoltBaseType baseType) { BaseType = baseType; }
  virtual ENoltBaseType IntegerBaseType();
  virtual int64_t PaddingSize() { return 0; }
  virtual int64_t Size();
  // Fixes the size a type reports (copies that must read a wider value).
  void setSize(int64_t size) { SizeCache = size; }
  virtual bool NeedInitialization();
  virtual bool NeedFinalization();
  virtual std::string TypeText();

  virtual TNoltType* Clone(bool deepCopy);
  virtual bool SameType(TNoltType* other, bool ignoreClass);
  virtual bool AssignableFrom(TNoltType* other);
  virtual void ClearCache();

  // Script source of the body of a generated ToString routine; '' for none.
  virtual std::string ToStringSource(TNoltGlobalVar* toString);
  virtual std::string ValueToString(const void* value);
  virtual int64_t ValueToInt(const void* value);
  virtual TNoltGlobalVar* LowConstant();
  virtual TNoltGlobalVar* HighConstant();

  // Without value: a zero-filled value of Size bytes the variable manages;
  // with one: a variable over that memory, which it does not manage.
  virtual TNoltGlobalVar* NewGlobalVar(void* value = nullptr, const std::string& name = "",
                                       PDocPos docPos = nullptr);
  TNoltGlobalVar* NewGlobalVarFromString(const std::string& str, const std::string& name = "",
                                         PDocPos docPos = nullptr);
  virtual TNoltGlobalVar* NewGlobalVarFromString(const std::u16string& str, const std::string& name = "",
                                                 PDocPos docPos = nullptr);

  virtual bool MayHaveMembers();
  virtual bool IsOrdinal(bool orPointer = false);
  virtual bool HasMember(const std::string& name);
  virtual bool HasMember(TNoltDeclaration* decl);
  virtual bool HasConstantMember(TNoltGlobalVar* left, const std::string& name);

  // Operator services: typing, folding and emission.
  virtual TNoltType* ResultType(EOperator op, TNoltType* right, EEvalFlags flags);
  virtual TNoltType* ResultType(EOperator op, TNoltVar* right, EEvalFlags flags);
  virtual bool IsFoldable(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right);
  virtual TNoltGlobalVar* EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right, EEvalFlags flags);
  virtual TResVar Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags,
                       int32_t& offset, PDocPos pos);
  TResVar Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags, PDocPos pos);
  // Assigns right to a value-stack target (an argument being pushed) of
  // this type through a temporary whose value is then moved onto the
  // stack: a managed value cannot be assigned in place there, and the
  // stack slot owns the value afterwards.
  TResVar AssignToValueStack(TResVar left, TResVar right, EEvalFlags flags, int32_t& offset, PDocPos pos);

  // Releases what a value holds by assigning the zero value to it: emitted
  // with the compiler, done at once on a global variable without it.
  virtual void FinalizeValue(TResVar value, int32_t& offset, bool useCompiler, PDocPos pos);
  void FinalizeValue(TResVar value, bool useCompiler, PDocPos pos);
  void FinalizeValue(TNoltVar* value, int32_t& offset, bool useCompiler, PDocPos pos);
  void FinalizeValue(TNoltVar* value, bool useCompiler, PDocPos pos);

protected:
  // Copies what every clone keeps: the type id and the member list rule.
  void InitClone(TNoltType* clone, bool deepCopy);
  // The cached constant of a bound cell, made once per type.
  TNoltGlobalVar* BoundConstant(TNoltGlobalVar*& cache, const TNoltIntegerBoundCell* cells);
  // Member access by a constant name while folding and while emitting.
  TNoltGlobalVar* MemberConst(TNoltGlobalVar* left, const std::string& name, EEvalFlags flags);
  TResVar MemberEval(TResVar& dest, const TResVar& left, const std::string& name, EEvalFlags flags,
                     int32_t& offset, PDocPos pos);
  // One implicit-conversion attempt: the right operand to this type, or the
  // left operand to the right's type. Nil (or false) when it does not apply
  // or raises; the error is dropped.
  TNoltGlobalVar* TryConvertConst(bool convertRight, EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right,
                                  EEvalFlags flags);
  bool TryConvertEval(bool convertRight, EOperator op, TResVar& dest, TResVar left, TResVar right,
                      EEvalFlags flags, int32_t& offset, PDocPos pos, TResVar& answer);
  // The routine that writes an integer result of op, wider than the 32-bit
  // integer variable dest, into dest itself; nil when it does not apply.
  TNoltOperatorRoutine NarrowIntoDest(EOperator op, TNoltOperatorRoutine routine, const TResVar& dest,
                                      const TResVar& right, const TNoltType* result) const;

  int64_t SizeCache = 0;
  int32_t InitCache = 0;
  TNoltGlobalVar* LowCache = nullptr;
  TNoltGlobalVar* HighCache = nullptr;
  std::string TextCache;
};

using TNoltTypeArray = std::vector<TNoltType*>;

// --- Variables.

enum EVarFlag : uint32_t { vfConstant = 1, vfWriteable = 2 };

enum EParameterPassing : int32_t { ppNormal, ppConst, ppConstRef, ppVar, ppOut };

class TNoltVar : public TNoltDeclaration {
public:
  // Without a name the variable starts constant and read-only.
  TNoltVar(TNoltType* varType, const std::string& name = "", PDocPos docPos = nullptr,
           TNoltDeclarationList* list = nullptr);

  uint32_t Flags = 0;
  TNoltType* VarType;

  virtual ENoltBaseType BaseType() const { return VarType ? VarType->BaseType : ntUnknown; }
  virtual int64_t Size() const { return VarType ? VarType->Size() : -1; }
  virtual TNoltGlobalVar* LowConstant() const { return VarType ? VarType->LowConstant() : nullptr; }
  virtual TNoltGlobalVar* HighConstant() const { return VarType ? VarType->HighConstant() : nullptr; }
  virtual bool NeedInitialization() const { return VarType && VarType->NeedInitialization(); }
  virtual bool NeedFinalization() const { return VarType && VarType->NeedFinalization(); }
  virtual bool Constant() const { return Flags & vfConstant; }
  virtual void setConstantFlag(bool value) { Flags = value ? Flags | vfConstant : Flags & ~vfConstant; }
  virtual bool Writeable() const { return Flags & vfWriteable; }
  virtual void setWriteable(bool value) { Flags = value ? Flags | vfWriteable : Flags & ~vfWriteable; }

  bool isConstant() const { return Constant() && !Writeable(); }
  void setConstant(bool value) {
    setConstantFlag(value);
    setWriteable(!value);
  }
  void setFlags(bool constant, bool writeable) {
    setConstantFlag(constant);
    setWriteable(writeable);
  }
  void CopyFlags(const TNoltVar* other) {
    if (other) setFlags(other->Constant(), other->Writeable());
  }
  bool HasType() const { return VarType != nullptr; }
};

using TNoltStackVarList = TNoltList<TNoltStackVar*>;

class TNoltStackVar : public TNoltVar {
public:
  TNoltStackVar(TNoltType* varType, TNoltStackVarList* stack, const std::string& name = "",
                PDocPos docPos = nullptr, TNoltDeclarationList* list = nullptr);
  ~TNoltStackVar() override;

  TNoltStackVarList* Stack() const { return FStack; }
  // Leaves the current frame list and joins the end of the new one.
  virtual void setStack(TNoltStackVarList* stack);
  // Where this variable starts in its frame; -1 when absent.
  virtual int32_t Offset() const;
  // A variable of that size starts at a multiple of it (up to 8), so that no
  // 2-, 4- or 8-byte value sits at an odd address; parameters lie packed, as
  // the call copies them from the value stack. Not virtual: the frame layout
  // asks it of every variable before the one it places.
  int64_t FrameAlignment(int64_t size) const {
    return FPacked ? 1 : size >= 8 ? 8 : size >= 4 ? 4 : size >= 2 ? 2 : 1;
  }
  // The temporary this is, or nil: asked of every variable of a frame when a
  // temporary is looked for, so no type test.
  virtual TNoltStackTempVar* AsTempVar() { return nullptr; }

protected:
  bool FPacked = false;

private:
  TNoltStackVarList* FStack = nullptr;
};

// The frame offset of upTo in vars; with upTo nil, the frame's size, a whole
// number of 8-byte words so that the next frame starts aligned too.
int64_t NoltFrameLayout(const TNoltStackVarList& vars, const TNoltStackVar* upTo);

class TNoltStackTempVar : public TNoltStackVar {
public:
  explicit TNoltStackTempVar(TNoltType* varType, TNoltStackVarList* stack = nullptr,
                             const std::string& name = "", PDocPos docPos = nullptr,
                             TNoltDeclarationList* list = nullptr);

  int32_t Locked = 0;
  virtual int32_t IncLock(int32_t count = 1) { return Locked += count; }
  // Never below 0.
  virtual int32_t DecLock(int32_t count = 1) { return Locked = Locked - count < 0 ? 0 : Locked - count; }
  bool isLocked() const { return Locked > 0; }
  TNoltStackTempVar* AsTempVar() override { return this; }
};

class TNoltParameterVar : public TNoltStackVar {
public:
  TNoltParameterVar(EParameterPassing parType, TNoltType* varType, TNoltStackVarList* stack,
                    const std::string& name = "", PDocPos docPos = nullptr, TNoltDeclarationList* list = nullptr);

  EParameterPassing ParType;

  // A reference parameter's slot holds the argument's address.
  bool IsByReference() const { return ParType == ppConstRef || ParType == ppVar || ParType == ppOut; }
  int64_t Size() const override { return IsByReference() ? 8 : TNoltStackVar::Size(); }
  bool NeedInitialization() const override { return false; }
  bool NeedFinalization() const override { return !IsByReference() && TNoltStackVar::NeedFinalization(); }
};

// The proxy, inside a nested method, for a variable of an enclosing method.
class TNoltStackInheritedVar : public TNoltParameterVar {
public:
  TNoltStackInheritedVar(TNoltVar* parentVar, TNoltStackVarList* stack, TNoltDeclarationList* list = nullptr);

  // Always the enclosing method's own variable, never another proxy.
  TNoltVar* Parent = nullptr;

private:
  static TNoltVar* Root(TNoltVar* var);
  static int Depth(TNoltVar* var);
};

class TNoltGlobalVar : public TNoltVar {
public:
  // allocate: a zero-filled, 16-byte aligned value of the type's size.
  TNoltGlobalVar(TNoltType* varType, bool allocate, bool doManage, const std::string& name = "",
                 PDocPos docPos = nullptr, TNoltDeclarationList* list = nullptr);
  // Over given value memory; doManage takes it over.
  TNoltGlobalVar(TNoltType* varType, void* ptr, bool doManage, const std::string& name = "",
                 PDocPos docPos = nullptr, TNoltDeclarationList* list = nullptr);
  ~TNoltGlobalVar() override;

  void* AllocPtr = nullptr;
  void* Ptr = nullptr;
  bool DoManage;

  virtual std::string ValueToString();
  virtual int64_t ValueToInt();
  // Shallow copies share the value; deep ones assign it into their own.
  virtual TNoltGlobalVar* Clone(bool deepCopy);
  virtual bool AssignableFrom(const TNoltVar* other) const;
  virtual bool IsZero();
  virtual bool SameValue(TNoltVar* other);

  // The value in place; only for storage aligned for T (not packed fields).
  template <class T>
  T& Value() const {
    return *static_cast<T*>(Ptr);
  }
};

// --- Result variables.

enum EValueLocation : int32_t { vlNone, vlEvalStack, vlGlobalVar, vlStackVar };

// Where an intermediate value lives while code is generated. A plain value:
// copying one never changes a lock.
struct TResVar {
  TNoltType* VarType = nullptr;
  bool ByPointer = false;
  int32_t Offset = 0;
  EValueLocation Location = vlNone;
  // Selected by Location: the global variable, the frame variable, or for a
  // value-stack value whether it may be assigned to.
  TNoltGlobalVar* GlobalVar = nullptr;
  TNoltStackVar* StackVar = nullptr;
  bool StackWriteable = false;

  static TResVar New(TNoltVar* var);

  bool HasType() const { return VarType != nullptr; }
  // The variable of a variable location; nil otherwise.
  TNoltVar* Var() const;
  bool isConstant() const;
  bool Writeable() const;
  bool isReadOnlyConstant() const { return isConstant() && !Writeable(); }
  void setConstantFlag(bool value, bool changeStack = true);
  void setWriteable(bool value, bool changeStack = true);
  void setConstant(bool value, bool changeStack = true) {
    setConstantFlag(value, changeStack);
    setWriteable(!value, changeStack);
  }
  void CopyFlags(const TResVar& other) {
    setConstantFlag(other.isConstant());
    setWriteable(other.Writeable());
  }
  TResVar IncLock(int32_t count = 1) const;
  TResVar DecLock(int32_t count = 1) const;
  void Spill(int32_t count = 1);
  void IncOffset(int32_t count);
  void DecOffset(int32_t count) { IncOffset(-count); }
  TResVar InScope(TNoltStackInfo* scope, PDocPos pos) const;
};

extern const TResVar NullResVar;

// --- Operator and method helpers.

bool IsConstantStringVar(const TNoltVar* var);
bool IsConstantStringResVar(const TResVar& resVar);
// The string held by a constant string variable.
std::string ConstantStringValue(const TNoltGlobalVar* var);

// A method bound to an object (it needs the object's data to be called), or
// an overload set that is not of plain routines.
bool IsMethodOfObject(const TNoltType* aType);

// --- The base-type table.

using TNoltBaseTypeTable = TNoltType* [NoltBaseTypeCount];
void LoadBaseTypes(TNoltBaseTypeTable& table, TNoltCompilerBase* compiler);
// With doFree the types are freed; otherwise only their members go.
void ClearBaseTypes(TNoltBaseTypeTable& table, bool doFree);
inline TNoltTypeArray TypeArray(std::initializer_list<TNoltType*> types) { return TNoltTypeArray(types); }
