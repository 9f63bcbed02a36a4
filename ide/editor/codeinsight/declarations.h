// The declaration tree: what code insight knows of a parsed text. A node
// records where it came from (its lexer and a range of that lexer's text)
// instead of copies of its parts; names, types and headers are read from the
// source on first request and then kept. Nodes are owned by the parser that
// made them; Items and Owner are plain references, and one node may sit in
// the Items of several (the type of `var A, B: T` is shared by A and B).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "ide/editor/codeinsight/paslexer.h"

namespace codeinsight {

class TCodeParser;
class TDeclaration;
using TDeclarationArray = std::vector<TDeclaration*>;

// A value computed on first request and then kept. Trees shared between
// threads are read concurrently, so a value is published once: a thread that
// loses the race frees its own copy and reads the winner's.
template <class T>
class TCached {
public:
  TCached() = default;
  ~TCached() { delete FValue.load(std::memory_order_relaxed); }
  TCached(const TCached&) = delete;
  TCached& operator=(const TCached&) = delete;

  template <class F>
  const T& Get(F compute) const {
    if (T* value = FValue.load(std::memory_order_acquire)) return *value;
    T* made = new T(compute());
    T* expected = nullptr;
    if (!FValue.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
      delete made;
      return *expected;
    }
    return *made;
  }
  // Only while the tree is being built (one thread).
  void Set(T value) { delete FValue.exchange(new T(std::move(value)), std::memory_order_acq_rel); }
  const T* Peek() const { return FValue.load(std::memory_order_acquire); }

private:
  mutable std::atomic<T*> FValue{nullptr};
};

// A class test for searches: is the node of the class (or a descendant), and
// is it exactly of the class.
struct TDeclClass {
  bool (*IsA)(const TDeclaration*);
  const std::type_info* Exact;
};
template <class C>
TDeclClass ClassOf() {
  return {[](const TDeclaration* d) { return dynamic_cast<const C*>(d) != nullptr; }, &typeid(C)};
}
template <class C>
bool Is(const TDeclaration* d) {
  return dynamic_cast<const C*>(d) != nullptr;
}
template <class C>
bool IsExactly(const TDeclaration* d) {
  return d && typeid(*d) == typeid(C);
}

class TDeclarationList {
public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // Raises "TDeclarationList.GetItem: Index %d out of bounds".
  TDeclaration* GetItem(int32_t index) const;
  TDeclaration* operator[](int32_t index) const { return GetItem(index); }
  void Add(TDeclaration* declaration) { FItems.push_back(declaration); }
  void Clear(bool freeObjects);
  const TDeclarationArray& ToArray() const { return FItems; }

  TDeclarationArray GetByClass(TDeclClass cls, bool exactClass, bool subSearch) const;
  TDeclaration* GetFirstByClass(TDeclClass cls, bool exactClass, bool subSearch) const;
  template <class C>
  TDeclarationArray GetByClass(bool exactClass, bool subSearch) const {
    return GetByClass(ClassOf<C>(), exactClass, subSearch);
  }
  template <class C>
  C* GetFirstByClass(bool exactClass = false, bool subSearch = false) const {
    return static_cast<C*>(GetFirstByClass(ClassOf<C>(), exactClass, subSearch));
  }
  // The last node in pre-order whose range holds the position (both ends).
  TDeclaration* ItemAtPosition(int32_t position) const;
  std::string GetTextOfClass(TDeclClass cls) const;
  std::string GetTextOfClassNoCommentsSingleLine(TDeclClass cls, const std::string& prefix = "") const;

private:
  TDeclarationArray FItems;
};

// Helpers on declaration arrays.
void Extend(TDeclarationArray& array, const TDeclarationArray& other);
void Remove(TDeclarationArray& array, const TDeclaration* declaration);
TDeclarationArray GetByClass(const TDeclarationArray& array, TDeclClass cls);
TDeclarationArray GetByClassAndName(const TDeclarationArray& array, const std::string& name, TDeclClass cls,
                                    bool exactClass);

#define CODEINSIGHT_DECLARATION(Name, Parent)                                     \
public:                                                                           \
  using Parent::Parent;                                                           \
  const char* ClassName() const override { return #Name; }                         \
  int32_t InstanceSize() const override { return static_cast<int32_t>(sizeof(Name)); }

class TDeclaration {
public:
  TDeclaration(TCodeParser* parser, TDeclaration* owner, int32_t startPos, int32_t endPos);
  virtual ~TDeclaration() = default;
  TDeclaration(const TDeclaration&) = delete;
  TDeclaration& operator=(const TDeclaration&) = delete;

  virtual const char* ClassName() const { return "TDeclaration"; }
  virtual int32_t InstanceSize() const { return static_cast<int32_t>(sizeof(TDeclaration)); }

  virtual std::string Name() const;
  virtual std::string FullName() const { return Name(); }
  virtual std::string Header() const { return Text(); }
  virtual void SetName(const std::string& value) { FName.Set(value); }
  virtual std::string DumpText() const;
  virtual std::string Dump() const;
  virtual int32_t MemSize() const;

  const std::string& Text() const;
  const std::string& TextNoCommentsSingleLine() const;
  bool IsName(const std::string& value) const;
  TDeclaration* GetOwnerByClass(TDeclClass cls) const;
  template <class C>
  C* GetOwnerByClass() const {
    return static_cast<C*>(GetOwnerByClass(ClassOf<C>()));
  }
  TDocPos DocPos() const { return {FLine, FCol, Lexer ? Lexer->FileName() : std::string()}; }

  TCodeParser* Parser = nullptr;
  TPasLexer* Lexer = nullptr;
  int32_t StartPos = 0;
  int32_t EndPos = 0;
  TDeclaration* Owner = nullptr;
  TDeclarationList Items;

protected:
  void DumpInto(std::string& out, int32_t depth) const;
  int32_t CachedSize(const TCached<std::string>& text) const {
    return text.Peek() ? static_cast<int32_t>(text.Peek()->size()) : 0;
  }
  mutable TCached<std::string> FHeader, FName, FText, FTextNoComments;

private:
  int32_t FLine = 0;
  int32_t FCol = 0;
};

class TDeclaration_Root : public TDeclaration {
  CODEINSIGHT_DECLARATION(TDeclaration_Root, TDeclaration)
  TDeclaration_Root() : TDeclaration(nullptr, nullptr, 0, 0) {}
};

class TDeclaration_Keyword : public TDeclaration {
  CODEINSIGHT_DECLARATION(TDeclaration_Keyword, TDeclaration)
  explicit TDeclaration_Keyword(const std::string& keyword) : TDeclaration(nullptr, nullptr, 0, 0) {
    SetName(keyword);
  }
};

class TDeclaration_Anchor : public TDeclaration {
  CODEINSIGHT_DECLARATION(TDeclaration_Anchor, TDeclaration)
  std::string Header() const override;
};

class TDeclaration_WithStatement : public TDeclaration {
  CODEINSIGHT_DECLARATION(TDeclaration_WithStatement, TDeclaration)
};
class TDeclaration_WithExpressions : public TDeclaration {
  CODEINSIGHT_DECLARATION(TDeclaration_WithExpressions, TDeclaration)
};
class TDeclaration_WithExpression : public TDeclaration {
  CODEINSIGHT_DECLARATION(TDeclaration_WithExpression, TDeclaration)
};
class TDeclaration_WithExpressionOp : public TDeclaration {
  CODEINSIGHT_DECLARATION(TDeclaration_WithExpressionOp, TDeclaration)
};

class TDeclaration_Stub : public TDeclaration {
  CODEINSIGHT_DECLARATION(TDeclaration_Stub, TDeclaration)
};

class TDeclaration_TypeStub : public TDeclaration_Stub {
  CODEINSIGHT_DECLARATION(TDeclaration_TypeStub, TDeclaration_Stub)
  std::string TypeName;
};

class TDeclaration_VarStub : public TDeclaration_Stub {
  CODEINSIGHT_DECLARATION(TDeclaration_VarStub, TDeclaration_Stub)
  struct TName {
    std::string Name;
    int32_t StartPos, EndPos;
  };
  std::vector<TName> Names;
  ELexerToken DefToken = tokUnknown;
};

class TDeclaration_ParamStub : public TDeclaration_VarStub {
  CODEINSIGHT_DECLARATION(TDeclaration_ParamStub, TDeclaration_VarStub)
  ELexerToken ParamType = tokUnknown;
};

class TDeclaration_ParamList : public TDeclaration {
  CODEINSIGHT_DECLARATION(TDeclaration_ParamList, TDeclaration)
};
class TDeclaration_ParamGroup : public TDeclaration {
  CODEINSIGHT_DECLARATION(TDeclaration_ParamGroup, TDeclaration)
};
class TDeclaration_Identifier : public TDeclaration {
  CODEINSIGHT_DECLARATION(TDeclaration_Identifier, TDeclaration)
};
class TDeclaration_VarType : public TDeclaration {
  CODEINSIGHT_DECLARATION(TDeclaration_VarType, TDeclaration)
};
class TDeclaration_VarDefault : public TDeclaration {
  CODEINSIGHT_DECLARATION(TDeclaration_VarDefault, TDeclaration)
};

class TDeclaration_Type : public TDeclaration {
  CODEINSIGHT_DECLARATION(TDeclaration_Type, TDeclaration)
  std::string Header() const override;
};

class TDeclaration_GenericSpecialize : public TDeclaration {
  CODEINSIGHT_DECLARATION(TDeclaration_GenericSpecialize, TDeclaration)
};
class TDeclaration_GenericParam : public TDeclaration {
  CODEINSIGHT_DECLARATION(TDeclaration_GenericParam, TDeclaration)
};

class TDeclaration_TypeGeneric : public TDeclaration_Type {
  CODEINSIGHT_DECLARATION(TDeclaration_TypeGeneric, TDeclaration_Type)
  TDeclaration_GenericSpecialize* Specialize() const {
    return Items.GetFirstByClass<TDeclaration_GenericSpecialize>();
  }
  TDeclarationArray Params() const { return Items.GetByClass<TDeclaration_GenericParam>(false, false); }
};

class TDeclaration_TypeRecord : public TDeclaration_Type {
  CODEINSIGHT_DECLARATION(TDeclaration_TypeRecord, TDeclaration_Type)
  const TDeclarationArray& Fields() const;
  const TDeclarationArray& Consts() const;
  int32_t MemSize() const override;

private:
  TCached<TDeclarationArray> FFields, FConsts;
};

class TDeclaration_TypeObject : public TDeclaration_TypeRecord {
  CODEINSIGHT_DECLARATION(TDeclaration_TypeObject, TDeclaration_TypeRecord)
};

class TDeclaration_TypeArray : public TDeclaration_Type {
  CODEINSIGHT_DECLARATION(TDeclaration_TypeArray, TDeclaration_Type)
  TDeclaration_VarType* VarType() const { return Items.GetFirstByClass<TDeclaration_VarType>(); }
  int32_t Dimensions() const;
  std::string DumpText() const override;
};

class TDeclaration_TypeStaticArray : public TDeclaration_TypeArray {
  CODEINSIGHT_DECLARATION(TDeclaration_TypeStaticArray, TDeclaration_TypeArray)
};

class TDeclaration_TypePointer : public TDeclaration_Type {
  CODEINSIGHT_DECLARATION(TDeclaration_TypePointer, TDeclaration_Type)
  TDeclaration_VarType* VarType() const { return Items.GetFirstByClass<TDeclaration_VarType>(); }
};

class TDeclaration_TypeCopy : public TDeclaration_Type {
  CODEINSIGHT_DECLARATION(TDeclaration_TypeCopy, TDeclaration_Type)
  TDeclaration_VarType* VarType() const { return Items.GetFirstByClass<TDeclaration_VarType>(); }
};

class TDeclaration_TypeAlias : public TDeclaration_Type {
  CODEINSIGHT_DECLARATION(TDeclaration_TypeAlias, TDeclaration_Type)
  TDeclaration_VarType* VarType() const { return Items.GetFirstByClass<TDeclaration_VarType>(); }
  std::string DumpText() const override;
};

class TDeclaration_EnumElementName : public TDeclaration {
  CODEINSIGHT_DECLARATION(TDeclaration_EnumElementName, TDeclaration)
  std::string Name() const override;
};

class TDeclaration_EnumElement : public TDeclaration {
  CODEINSIGHT_DECLARATION(TDeclaration_EnumElement, TDeclaration)
  std::string Name() const override;
  std::string FullName() const override;
  std::string Header() const override;
};

class TDeclaration_TypeEnum : public TDeclaration_Type {
  CODEINSIGHT_DECLARATION(TDeclaration_TypeEnum, TDeclaration_Type)
  const TDeclarationArray& Elements() const;
  int32_t MemSize() const override;

private:
  TCached<TDeclarationArray> FElements;
};

class TDeclaration_TypeEnumScoped : public TDeclaration_TypeEnum {
  CODEINSIGHT_DECLARATION(TDeclaration_TypeEnumScoped, TDeclaration_TypeEnum)
};

class TDeclaration_TypeSet : public TDeclaration_Type {
  CODEINSIGHT_DECLARATION(TDeclaration_TypeSet, TDeclaration_Type)
  const TDeclarationArray& EnumElements() const;
  int32_t MemSize() const override;

private:
  TCached<TDeclarationArray> FEnumElements;
};

enum EMethodType : int32_t { mtProcedure = 0, mtFunction = 1, mtOperator = 2, mtProperty = 3 };
enum EMethodDirective : int32_t { mdStatic = 1, mdOverload = 2, mdOverride = 4 };

class TDeclaration_Method : public TDeclaration {
  CODEINSIGHT_DECLARATION(TDeclaration_Method, TDeclaration)
  EMethodType MethodType = mtProcedure;
  int32_t Directives = 0;

  const TDeclarationArray& Params() const;
  int32_t ParamCount() const { return static_cast<int32_t>(Params().size()); }
  TDeclaration_VarType* ResultType() const;
  const std::string& ParamString() const;
  const std::string& ResultString() const;
  bool IsProcedure() const { return MethodType == mtProcedure; }
  bool IsFunction() const { return MethodType == mtFunction; }
  bool IsOperator() const { return MethodType == mtOperator; }
  bool IsProperty() const { return MethodType == mtProperty; }
  bool IsStatic() const { return Directives & mdStatic; }
  bool IsOverload() const { return Directives & mdOverload; }
  bool IsOverride() const { return Directives & mdOverride; }

  std::string Header() const override;
  std::string DumpText() const override;
  int32_t MemSize() const override;

private:
  TCached<TDeclarationArray> FParams;
  TCached<std::string> FParamString, FResultString;
};

class TDeclaration_TypeMethod : public TDeclaration_Type {
  CODEINSIGHT_DECLARATION(TDeclaration_TypeMethod, TDeclaration_Type)
  TDeclaration_Method* Method() const { return Items.GetFirstByClass<TDeclaration_Method>(); }
};
class TDeclaration_TypeNativeMethod : public TDeclaration_Type {
  CODEINSIGHT_DECLARATION(TDeclaration_TypeNativeMethod, TDeclaration_Type)
};
class TDeclaration_TypeUnion : public TDeclaration_Type {
  CODEINSIGHT_DECLARATION(TDeclaration_TypeUnion, TDeclaration_Type)
};

class TDeclaration_Var : public TDeclaration {
  CODEINSIGHT_DECLARATION(TDeclaration_Var, TDeclaration)
  ELexerToken DefToken = tokUnknown;
  TDeclaration_VarType* VarType() const { return Items.GetFirstByClass<TDeclaration_VarType>(); }
  const std::string& VarTypeString() const;
  const std::string& VarDefaultString() const;
  std::string Header() const override;
  int32_t MemSize() const override;

private:
  TCached<std::string> FTypeString, FDefaultString;
};

class TDeclaration_Const : public TDeclaration_Var {
  CODEINSIGHT_DECLARATION(TDeclaration_Const, TDeclaration_Var)
  std::string Header() const override;
};

class TDeclaration_Field : public TDeclaration_Var {
  CODEINSIGHT_DECLARATION(TDeclaration_Field, TDeclaration_Var)
  std::string DumpText() const override;
};

class TDeclaration_MethodOfType : public TDeclaration_Method {
  CODEINSIGHT_DECLARATION(TDeclaration_MethodOfType, TDeclaration_Method)
  std::string ObjectName;
  std::string FullName() const override { return ObjectName + "." + Name(); }
  std::string Header() const override;
  int32_t MemSize() const override;
};

class TDeclaration_Property : public TDeclaration_MethodOfType {
  CODEINSIGHT_DECLARATION(TDeclaration_Property, TDeclaration_MethodOfType)
  bool IsRead() const { return ResultType() != nullptr; }
  bool IsWrite() const { return ResultType() == nullptr; }
  std::string DumpText() const override;
};

class TDeclaration_MethodResult : public TDeclaration_Var {
  CODEINSIGHT_DECLARATION(TDeclaration_MethodResult, TDeclaration_Var)
  std::string Name() const override { return "Result"; }
};

class TDeclaration_MethodObjectName : public TDeclaration_Var {
  CODEINSIGHT_DECLARATION(TDeclaration_MethodObjectName, TDeclaration_Var)
  std::string Name() const override { return "Self"; }
};

class TDeclaration_Parameter : public TDeclaration_Var {
  CODEINSIGHT_DECLARATION(TDeclaration_Parameter, TDeclaration_Var)
  ELexerToken ParamType = tokUnknown;
  std::string DumpText() const override;
};

// ---- Kinds and display helpers ----

std::string DeclarationKindText(const TDeclaration* decl);
int32_t DeclarationImageIndex(const TDeclaration* decl);
std::string PropertyHeader(const TDeclaration_Method* decl, bool withName);
TDeclarationArray RemoveDuplicateProperties(const TDeclarationArray& decls);
TDeclarationArray RemoveOverridingMethods(const TDeclarationArray& decls);

}  // namespace codeinsight
