// Reading types: a type named in the text or one built by a type
// constructor, and type sections whose pointer types may name a type
// declared later in the same section.
#include <memory>

#include "engine/compiler/nlcompiler.h"
#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_value.h"
#include "engine/types/nlvartypes_array.h"
#include "engine/types/nlvartypes_method.h"
#include "engine/types/nlvartypes_object.h"
#include "engine/types/nlvartypes_pointer.h"
#include "engine/types/nlvartypes_record.h"
#include "engine/types/nlvartypes_set.h"
#include "engine/types/nlvartypes_string.h"

namespace {

const EParserTokenSet HintTokens{tk_kw_Deprecated, tk_kw_Experimental, tk_kw_UnImplemented};

// The type a node names, nil when it names none.
TNoltType* NamedType(TNoltTree_Base* node) {
  auto* typeNode = NoltCast<TNoltTree_VarType>(node);
  return typeNode != nullptr ? typeNode->VarType : nullptr;
}

// The members of a record, union or object up to "end".
class TMemberReader {
public:
  TMemberReader(TNoltCompiler* compiler, TNoltType* target, bool packed, bool addToStackOwner)
      : C(compiler), Target(target), Packed(packed), AddToStackOwner(addToStackOwner) {}

  void Read() {
    while (C->Tok() != tk_NULL && C->Tok() != tk_kw_End) {
      if (C->Tok() == tk_kw_Const) ReadConstant();
      else ReadFields();
    }
  }

private:
  TNoltCompiler* C;
  TNoltType* Target;
  bool Packed;
  bool AddToStackOwner;

  void RefuseDuplicate(const std::string& name) {
    if (Target->HasMember(name)) NoltExceptionFmt("Duplicate declaration \"%s\"", {name}, C->DocPos());
  }

  void ReadConstant() {
    TStringArray names = C->ParseIdentifierList(true);
    // Every name of the list is declared with the one value.
    for (const std::string& name : names) RefuseDuplicate(name);
    EParserToken tok = C->Expect(EParserTokenSet{tk_cmp_Equal, tk_sym_Colon}, false, false);
    TNoltType* constType = nullptr;
    if (tok == tk_sym_Colon) constType = C->ParseType(nullptr, false);
    tok = C->Expect(EParserTokenSet{tk_cmp_Equal, tk_sym_SemiColon}, constType != nullptr, false);
    TNoltGlobalVar* value = nullptr;
    if (tok == tk_cmp_Equal) {
      std::unique_ptr<TNoltTree_ExprBase> expr(C->EnsureExpression(C->ParseExpression({tk_sym_SemiColon}, true, false)));
      if (constType != nullptr) expr->setExpectedType(constType);
      if (!expr->isConstant()) NoltException("Constant expression expected", expr->Pos);
      value = expr->Evaluate();
      if (constType == nullptr) constType = value->VarType;
    }
    for (const std::string& name : names) {
      if (auto* record = NoltCast<TNoltType_Record>(Target)) record->addConstant(constType, value, name);
      else static_cast<TNoltType_Object*>(Target)->addConstant(constType, value, name);
    }
    C->Expect(tk_sym_SemiColon, false, true);
  }

  void ReadFields() {
    TStringArray names = C->ParseIdentifierList(false);
    C->Expect(tk_sym_Colon, false, false);
    TNoltType* fieldType = C->ParseType(nullptr, AddToStackOwner);
    C->Expect(tk_sym_SemiColon, true, false);
    for (const std::string& name : names) {
      RefuseDuplicate(name);
      if (auto* record = NoltCast<TNoltType_Record>(Target))
        record->addField(fieldType, name, Packed ? 1 : C->Alignment);
      else static_cast<TNoltType_Object*>(Target)->addField(fieldType, name);
    }
    C->Next();
  }
};

// Every type form but names; the current token is the form's first token.
class TTypeReader {
public:
  TTypeReader(TNoltCompiler* compiler, TNoltCompiler::TNoltTypeForwards* forwards, bool addToStackOwner)
      : C(compiler), Forwards(forwards), AddToStackOwner(addToStackOwner) {}

  TNoltType* Read() {
    switch (C->Tok()) {
      case tk_kw_Array: return ArrayType();
      case tk_kw_Enum:
      case tk_sym_ParenthesisOpen: return EnumType();
      case tk_kw_Function:
      case tk_kw_Procedure:
      case tk_kw_External:
      case tk_kw_Private: return MethodType();
      case tk_kw_Operator:
      case tk_kw_Property: NoltException("Type expected");
      case tk_kw_Object: return ObjectType();
      case tk_kw_Packed:
        C->Expect(tk_kw_Record, true, false);
        return RecordType(true);
      case tk_kw_Record:
      case tk_kw_Union: return RecordType(false);
      case tk_kw_Set: return SetType();
      case tk_kw_Strict:
      case tk_op_Deref: return PointerType();
      case tk_kw_Type: return DistinctCopy();
      default: return ExpressionType();
    }
  }

private:
  TNoltCompiler* C;
  TNoltCompiler::TNoltTypeForwards* Forwards;
  bool AddToStackOwner;

  TDocPos* CurrentPos() {
    C->LastDocPos = C->getDocPos();
    return &C->LastDocPos;
  }

  // Runs read with the expression the type is written as; the tokenizer
  // steps back so that the type's last token is current again.
  template <class Read>
  TNoltType* WithExpression(bool firstNext, const EParserTokenSet& ends, Read read) {
    std::unique_ptr<TNoltTree_Base> node(C->ParseRangeExpression(ends, firstNext, true));
    if (node == nullptr) NoltException("Type expected", C->DocPos());
    TNoltType* result;
    try {
      result = read(node.get());
    } catch (...) {
      C->Tokenizer()->StepBack();
      throw;
    }
    C->Tokenizer()->StepBack();
    return result;
  }

  // Nearly every parameter, result and variable type is one name ended by
  // ";", ")" or "=": the type it names, found as the expression reader
  // would find it, without reading an expression (nil otherwise). Only
  // spaces may stand between, read without scanning: scanning runs
  // directives, which must run once, when the text is really read. The
  // tokenizer is left where the expression reader leaves it, stepped back
  // from the end token, so that positions read from it stay the same.
  TNoltType* SingleNameType() {
    TNoltTokenizerBase* tokenizer = C->Tokenizer();
    if (C->Tok() != tk_Identifier || tokenizer == nullptr) return nullptr;
    int32_t gap = 1;
    while (tokenizer->CharAt(gap) == ' ' || tokenizer->CharAt(gap) == '\t') ++gap;
    const uint8_t end = tokenizer->CharAt(gap);
    if (end != ';' && end != ')' && end != '=') return nullptr;
    std::unique_ptr<TNoltTree_ExprBase> node(C->getExpression(C->TokString(), C->DocPos()));
    TNoltType* named = NamedType(node.get());
    if (named == nullptr) return nullptr;
    TTokenizerState state = tokenizer->SaveState();
    state.Pos += gap - 1;
    state.TokStart = state.Pos;
    state.LastTok = tk_NULL;
    tokenizer->RestoreState(state);
    return named;
  }

  TNoltType* ExpressionType() {
    if (TNoltType* named = SingleNameType()) return named;
    return WithExpression(false, {tk_cmp_Equal, tk_op_Assign, tk_op_IN, tk_sym_ParenthesisClose, tk_sym_SemiColon},
                          [this](TNoltTree_Base* node) -> TNoltType* {
                            if (NoltCast<TNoltTree_Range>(node) != nullptr) return SubRange(node);
                            auto* op = NoltCast<TNoltTree_Operator>(node);
                            if (op != nullptr && op->Op == op_Index) return ShortString(op);
                            if (TNoltType* named = NamedType(node)) return named;
                            // A type expression that failed to fold says why.
                            if (auto* expr = TNoltTree_Base::AsExpr(node); expr && expr->isConstant())
                              expr->Evaluate();
                            NoltException("Type expected", C->DocPos());
                          });
  }

  TNoltType* SubRange(TNoltTree_Base* node) {
    TNoltType* rangeType = nullptr;
    TNoltRange range = C->EnsureConstantRange(node, rangeType);
    return C->addManagedType(new TNoltType_SubRange(range, C, rangeType, "", CurrentPos()));
  }

  // string[n]: a short string of capacity n.
  TNoltType* ShortString(TNoltTree_Operator* op) {
    auto* capacity = TNoltTree_Base::AsExpr(op->Right);
    if (capacity != nullptr && !capacity->isConstant())
      NoltException("Constant expression expected", capacity->Pos);
    int64_t n = capacity != nullptr ? capacity->Evaluate()->ValueToInt() : -1;
    if (n < 0 || n > 255) NoltException("Expression is not a valid range", capacity ? capacity->Pos : C->getDocPos());
    TNoltType* base = NamedType(op->Left);
    if (base == nullptr || base->BaseType != ntAnsiString) NoltException("Out of type range", C->DocPos());
    return C->addManagedType(new TNoltType_ShortString(C, static_cast<uint8_t>(n), "", &op->Left->Pos));
  }

  TNoltType* DistinctCopy() {
    return WithExpression(true, {tk_cmp_Equal, tk_op_Assign, tk_sym_ParenthesisClose, tk_sym_SemiColon},
                          [this](TNoltTree_Base* node) -> TNoltType* {
                            TNoltType* named = NamedType(node);
                            if (named == nullptr) NoltException("Type expected", C->DocPos());
                            TNoltType* copy = named->Clone(true);
                            C->AssignTypeID(copy);
                            return C->addManagedType(copy);
                          });
  }

  TNoltType* EnumType() {
    bool scoped = C->HasOption(coScopedEnums) || C->Tok() == tk_kw_Enum;
    if (C->Tok() == tk_kw_Enum) C->Expect(tk_sym_ParenthesisOpen, true, false);
    auto* result = static_cast<TNoltType_Enum*>(C->addManagedType(new TNoltType_Enum(C, nullptr, scoped, "", CurrentPos())));
    TNoltStackInfo* scope = C->StackInfo;
    if (AddToStackOwner && scope != nullptr) scope = scope->Owner;
    do {
      C->Expect(tk_Identifier, true, false);
      const std::string name = C->TokString();
      if (scoped ? result->hasMemberName(name) : C->hasDeclaration(name, scope, true, true))
        NoltExceptionFmt("Duplicate declaration \"%s\"", {name}, C->DocPos());
      int64_t value;
      if (C->Expect(EParserTokenSet{tk_cmp_Equal, tk_sym_Comma, tk_sym_ParenthesisClose}, true, false) == tk_cmp_Equal) {
        try {
          std::unique_ptr<TNoltTree_ExprBase> expr(C->ParseExpression({tk_sym_Comma, tk_sym_ParenthesisClose}, true, false));
          TNoltGlobalVar* v = expr ? expr->Evaluate() : nullptr;
          if (v == nullptr || v->VarType == nullptr || !v->VarType->IsOrdinal(false) || !v->isConstant())
            NoltException("Expression expected", C->DocPos());
          value = result->addMember(v->ValueToInt(), name);
        } catch (const nlException& e) {
          NoltException(e.Error(), C->DocPos());
        }
      } else {
        value = result->addMember(name);
      }
      if (!scoped) {
        TNoltGlobalVar* constant = result->NewGlobalVarOf(value, name);
        C->addLocalDecl(constant, scope);
        constant->setConstant(true);
      }
    } while (C->Tok() != tk_NULL && C->Tok() != tk_sym_ParenthesisClose);
    return result;
  }

  TNoltType* PointerType() {
    TDocPos pos = C->DocPos();
    if (C->Tok() == tk_kw_Strict) {
      C->Expect(tk_Identifier, true, false);
      auto* pointer = NoltCast<TNoltType_Pointer>(C->getDeclaration(C->TokString(), false, false));
      if (pointer == nullptr) NoltException("Pointer type expected", pos);
      if (typeid(*pointer) == typeid(TNoltType_Pointer))
        return C->addManagedType(new TNoltType_StrictPointer(C, pointer->PType, pointer->PConst, "", &pos));
      return C->addManagedType(pointer->Clone(true));
    }
    bool pConst = C->Expect(EParserTokenSet{tk_Identifier, tk_kw_Const}, true, false) == tk_kw_Const;
    if (pConst) C->Expect(tk_Identifier, true, false);
    const std::string name = C->TokString();
    TNoltDeclaration* target = C->getDeclaration(name, false, false);
    if ((target == nullptr && Forwards == nullptr) || (target != nullptr && NoltCast<TNoltType>(target) == nullptr))
      NoltException("Type expected", C->DocPos());
    if (target != nullptr)
      return C->addManagedType(new TNoltType_Pointer(C, static_cast<TNoltType*>(target), pConst, "", &pos));
    // Its target is set when the section ends; until then the list holds it.
    auto* waiting = new TNoltType_Pointer(C, nullptr, pConst, "", &pos);
    Forwards->emplace_back(name, waiting);
    return waiting;
  }

  TNoltType* SetType() {
    C->Expect(tk_kw_Of, true, false);
    TNoltType* element = C->ParseType(nullptr, AddToStackOwner);
    auto* range = NoltCast<TNoltType_SubRange>(element);
    if (range == nullptr && element->IsOrdinal(false)) {
      // An ordinal type stands for its whole range.
      TNoltType* rangeType = nullptr;
      TNoltTree_VarType node(element, C, nullptr);
      TNoltRange whole = C->EnsureConstantRange(&node, rangeType);
      range = static_cast<TNoltType_SubRange*>(C->addManagedType(new TNoltType_SubRange(whole, C, element)));
    }
    if (range == nullptr) NoltException("Expression is not a valid range", C->DocPos());
    try {
      return C->addManagedType(new TNoltType_Set(range, C, "", CurrentPos()));
    } catch (const nlException& e) {
      NoltException(e.Error(), C->DocPos());
    }
  }

  TNoltType* ArrayType() {
    TDocPos pos = C->DocPos();
    if (C->Expect(EParserTokenSet{tk_kw_Of, tk_op_Index}, true, false) == tk_kw_Of)
      return C->addManagedType(new TNoltType_DynArray(C->ParseType(nullptr, AddToStackOwner), C, "", &pos));
    std::unique_ptr<TNoltTree_Base> bounds(C->ParseRangeExpression({}, true, true));
    TNoltType* rangeType = nullptr;
    TNoltRange range = C->EnsureConstantRange(bounds.get(), rangeType);
    C->Expect(tk_sym_BracketClose, false, false);
    C->Expect(tk_kw_Of, true, false);
    TNoltType* element = C->ParseType(nullptr, AddToStackOwner);
    return C->addManagedType(new TNoltType_StaticArray(range.Lo, range.Hi, element, C, "", &pos));
  }

  TNoltType* RecordType(bool packed) {
    const EParserToken kind = C->Tok();
    C->Next();
    std::unique_ptr<TNoltType_Record> result;
    if (C->HasOption(coRecordInheritance) && C->Tok() == tk_sym_ParenthesisOpen) {
      auto* parent = NoltCast<TNoltType_Record>(C->ParseType(nullptr, AddToStackOwner));
      if (parent == nullptr || (kind == tk_kw_Record) != (parent->BaseType == ntRecord))
        NoltException("Cannot find parent declaration", C->DocPos());
      C->Expect(tk_sym_ParenthesisClose, true, false);
      result.reset(static_cast<TNoltType_Record*>(parent->Clone(true)));
      if (C->Peek() == tk_sym_SemiColon) return C->addManagedType(result.release());
      C->Next();
    } else if (kind == tk_kw_Record) {
      result = std::make_unique<TNoltType_Record>(C, nullptr, "", CurrentPos());
    } else {
      result = std::make_unique<TNoltType_Union>(C, nullptr, "", CurrentPos());
    }
    TMemberReader(C, result.get(), packed, AddToStackOwner).Read();
    C->Expect(tk_kw_End, false, false);
    return C->addManagedType(result.release());
  }

  TNoltType* ObjectType() {
    auto result = std::make_unique<TNoltType_Object>(C, nullptr, "", CurrentPos());
    C->AssignTypeID(result.get());
    C->Next();
    TMemberReader(C, result.get(), false, AddToStackOwner).Read();
    C->Expect(tk_kw_End, false, false);
    return C->addManagedType(result.release());
  }

  TNoltType* MethodType() {
    ENoltBaseType baseType = ntPointer;
    if (C->Tok() == tk_kw_External || C->Tok() == tk_kw_Private) {
      baseType = C->Tok() == tk_kw_External ? ntImportedMethod : ntScriptMethod;
      C->Expect(EParserTokenSet{tk_kw_Function, tk_kw_Procedure}, true, false);
    }
    std::string name;
    TNoltType_Method* header = C->ParseMethodHeader(name, false);
    if (header == nullptr || !name.empty()) NoltException("Type expected", C->DocPos());
    TNoltType* result = header->Clone(false);
    result->setBaseType(baseType);
    C->addManagedType(result);
    if (C->Peek() == tk_kw_Of) {
      C->Next();
      C->Expect(tk_kw_Object, true, false);
      auto* ofObject = new TNoltType_MethodOfObject(C);
      auto* method = static_cast<TNoltType_Method*>(result);
      for (int32_t i = 0; i < method->Params->Count(); ++i) ofObject->addParam(method->Params->getItem(i));
      ofObject->Res = method->Res;
      ofObject->setBaseType(baseType);
      result = C->addManagedType(ofObject);
    }
    return result;
  }
};

}  // namespace

TNoltType* TNoltCompiler::ParseType(TNoltTypeForwards* typeForwards, bool addToStackOwner) {
  Next();
  TNestingLevel level(this);
  TNoltType* result = TTypeReader(this, typeForwards, addToStackOwner).Read();
  if (typeForwards == nullptr && HasOption(coHints)) ReportTypeHints(result);
  return result;
}

void TNoltCompiler::ParseTypeBlock() {
  TNoltTypeForwards forwards;
  auto isWaiting = [&forwards](TNoltType* aType) {
    for (const auto& entry : forwards)
      if (entry.second == aType) return true;
    return false;
  };
  try {
    Next();
    do {
      Expect(tk_Identifier, false, false);
      const std::string name = TokString();
      if (hasDeclaration(name, true, true)) NoltExceptionFmt("Duplicate declaration \"%s\"", {name}, DocPos());
      Expect(tk_cmp_Equal, true, false);
      TNoltType* aType = ParseType(&forwards, false);
      if ((!aType->Name().empty() || aType->List() != nullptr) && !isWaiting(aType)) aType = aType->Clone(false);
      aType->setName(name);
      // Hints written after the declaration belong to the new name alone,
      // never to a type it copies.
      if (HintTokens.Contains(Peek())) ParseHintDirective(aType, true, false);
      addLocalDecl(aType, GlobalLevel() ? nullptr : StackInfo);
      ExpectLoose({tk_sym_SemiColon}, true, false);
    } while (Next() == tk_Identifier);
    while (!forwards.empty()) {
      auto [key, pointer] = forwards.front();
      pointer->PType = NoltCast<TNoltType>(getDeclaration(key, false, false));
      if (pointer->PType == nullptr) NoltExceptionFmt("Forwarded declaration \"%s\" not resolved", {key}, pointer->DocPos());
      forwards.erase(forwards.begin());
    }
  } catch (...) {
    // Waiting pointer types the section declared already stay with it.
    for (auto& entry : forwards)
      if (entry.second->List() == nullptr) delete entry.second;
    throw;
  }
}

TNoltTree_Base* TNoltCompiler::ParseRangeExpression(const EParserTokenSet& returnOn, bool firstNext, bool doFold) {
  EParserTokenSet ends = returnOn;
  ends.Include(tk_sym_DotDot);
  std::unique_ptr<TNoltTree_ExprBase> lo(ParseExpression(ends, firstNext, doFold));
  if (Tok() != tk_sym_DotDot) return lo.release();
  TDocPos pos = DocPos();
  auto range = std::make_unique<TNoltTree_Range>(this, &pos);
  range->setLo(EnsureExpression(lo.release()));
  range->setHi(EnsureExpression(ParseExpression(returnOn, true, doFold)));
  return range.release();
}

TNoltRange TNoltCompiler::EnsureConstantRange(TNoltTree_Base* node, TNoltType*& rangeType) {
  if (TNoltType* named = NamedType(node)) {
    if (!named->IsOrdinal(false)) NoltException("Expression is not a valid range", DocPos());
    rangeType = named;
    if (auto* sub = NoltCast<TNoltType_SubRange>(named)) return sub->Range;
    TNoltGlobalVar* lo = named->LowConstant();
    TNoltGlobalVar* hi = named->HighConstant();
    if (lo == nullptr || hi == nullptr) NoltException("Expression is not a valid range", DocPos());
    return {lo->ValueToInt(), hi->ValueToInt()};
  }
  auto* range = NoltCast<TNoltTree_Range>(node);
  if (range == nullptr || !range->Lo->isConstant() || !range->Hi->isConstant())
    NoltException("Expression is not a valid range", node ? node->Pos : DocPos());
  TNoltGlobalVar* lo = range->Lo->Evaluate();
  TNoltGlobalVar* hi = range->Hi->Evaluate();
  if (!lo->VarType->IsOrdinal(false) || !hi->VarType->IsOrdinal(false))
    NoltException("Expression is not a valid range", range->Pos);
  TNoltRange result{lo->ValueToInt(), hi->ValueToInt()};
  if (result.Lo > result.Hi) NoltException("Expression is not a valid range", range->Pos);
  // Enumeration bounds give a subrange of the enumeration.
  rangeType = NoltCast<TNoltType_Enum>(lo->VarType) != nullptr ? lo->VarType : nullptr;
  if (rangeType == nullptr) rangeType = getBaseType(DetermineRangeIntType(result.Lo, result.Hi));
  return result;
}
