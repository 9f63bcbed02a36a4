#include "ide/editor/codeinsight/declarations.h"

#include "core/base.h"
#include "ide/editor/codeinsight/codeparser.h"

namespace codeinsight {

namespace {

bool Matches(const TDeclaration* d, TDeclClass cls, bool exactClass) {
  return exactClass ? typeid(*d) == *cls.Exact : cls.IsA(d);
}

void CollectByClass(const TDeclarationArray& items, TDeclClass cls, bool exactClass, bool subSearch,
                    TDeclarationArray& out) {
  for (TDeclaration* d : items) {
    if (Matches(d, cls, exactClass)) out.push_back(d);
    if (subSearch) CollectByClass(d->Items.ToArray(), cls, exactClass, subSearch, out);
  }
}

TDeclaration* FirstByClass(const TDeclarationArray& items, TDeclClass cls, bool exactClass, bool subSearch) {
  for (TDeclaration* d : items) {
    if (Matches(d, cls, exactClass)) return d;
    if (subSearch)
      if (TDeclaration* found = FirstByClass(d->Items.ToArray(), cls, exactClass, subSearch)) return found;
  }
  return nullptr;
}

void AtPosition(const TDeclarationArray& items, int32_t position, TDeclaration*& result) {
  for (TDeclaration* d : items) {
    if (d->StartPos <= position && position <= d->EndPos) {
      result = d;
      AtPosition(d->Items.ToArray(), position, result);
    }
  }
}

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

std::string ChildSingleLine(const TDeclaration* d, TDeclClass cls) {
  return d->Items.GetTextOfClassNoCommentsSingleLine(cls);
}

const char* MethodKindWord(EMethodType type) {
  switch (type) {
    case mtFunction: return "function";
    case mtProcedure: return "procedure";
    case mtOperator: return "operator";
    case mtProperty: return "property";
  }
  return "";
}

// Control characters of a default value as #N, so the header stays one line.
std::string EscapeControls(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 32)
      out += "#" + std::to_string(static_cast<unsigned char>(c));
    else
      out += c;
  }
  return out;
}

int32_t ArraySize(const TCached<TDeclarationArray>& cached) {
  return cached.Peek() ? static_cast<int32_t>(cached.Peek()->size()) * 8 : 0;
}

}  // namespace

// ---- TDeclarationList ----

TDeclaration* TDeclarationList::GetItem(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseTavikException("TDeclarationList.GetItem: Index %d out of bounds", index);
  return FItems[index];
}

void TDeclarationList::Clear(bool freeObjects) {
  if (freeObjects)
    for (TDeclaration* d : FItems) delete d;
  FItems.clear();
}

TDeclarationArray TDeclarationList::GetByClass(TDeclClass cls, bool exactClass, bool subSearch) const {
  TDeclarationArray result;
  CollectByClass(FItems, cls, exactClass, subSearch, result);
  return result;
}

TDeclaration* TDeclarationList::GetFirstByClass(TDeclClass cls, bool exactClass, bool subSearch) const {
  return FirstByClass(FItems, cls, exactClass, subSearch);
}

TDeclaration* TDeclarationList::ItemAtPosition(int32_t position) const {
  TDeclaration* result = nullptr;
  AtPosition(FItems, position, result);
  return result;
}

std::string TDeclarationList::GetTextOfClass(TDeclClass cls) const {
  const TDeclaration* d = GetFirstByClass(cls, false, false);
  return d ? d->Text() : std::string();
}

std::string TDeclarationList::GetTextOfClassNoCommentsSingleLine(TDeclClass cls, const std::string& prefix) const {
  const TDeclaration* d = GetFirstByClass(cls, false, false);
  if (!d) return {};
  const std::string& text = d->TextNoCommentsSingleLine();
  return text.empty() ? std::string() : prefix + text;
}

void Extend(TDeclarationArray& array, const TDeclarationArray& other) {
  array.insert(array.end(), other.begin(), other.end());
}

void Remove(TDeclarationArray& array, const TDeclaration* declaration) {
  for (auto it = array.begin(); it != array.end(); ++it)
    if (*it == declaration) {
      array.erase(it);
      return;
    }
}

TDeclarationArray GetByClass(const TDeclarationArray& array, TDeclClass cls) {
  TDeclarationArray result;
  for (TDeclaration* d : array)
    if (cls.IsA(d)) result.push_back(d);
  return result;
}

TDeclarationArray GetByClassAndName(const TDeclarationArray& array, const std::string& name, TDeclClass cls,
                                    bool exactClass) {
  TDeclarationArray result;
  for (TDeclaration* d : array)
    if (d->IsName(name) && Matches(d, cls, exactClass)) result.push_back(d);
  return result;
}

// ---- TDeclaration ----

TDeclaration::TDeclaration(TCodeParser* parser, TDeclaration* owner, int32_t startPos, int32_t endPos)
    : Parser(parser), StartPos(startPos), EndPos(endPos), Owner(owner) {
  if (parser) {
    Lexer = parser->GetLexer();
    const TDocPos pos = Lexer->GetDocPos();
    FLine = pos.Line;
    FCol = pos.Col;
    parser->ManagedItems.Add(this);
  }
}

std::string TDeclaration::Name() const {
  const std::string* name = FName.Peek();
  return name ? *name : std::string();
}

const std::string& TDeclaration::Text() const {
  return FText.Get([this] { return Lexer && EndPos > StartPos ? Lexer->TextBetween(StartPos, EndPos) : std::string(); });
}

const std::string& TDeclaration::TextNoCommentsSingleLine() const {
  return FTextNoComments.Get([this] {
    std::string out;
    const std::string& text = Text();
    if (text.empty()) return out;
    TPasLexer lexer(text, "");
    for (lexer.Next(); lexer.Token() != tokNull; lexer.Next()) {
      switch (lexer.Token()) {
        case tokAnsiComment:
        case tokBorComment:
        case tokSlashesComment: break;
        case tokWhiteSpace: out += ' '; break;
        default: out += lexer.TokenText();
      }
    }
    return out;
  });
}

bool TDeclaration::IsName(const std::string& value) const { return SameText(Name(), value); }

TDeclaration* TDeclaration::GetOwnerByClass(TDeclClass cls) const {
  for (TDeclaration* d = Owner; d; d = d->Owner)
    if (cls.IsA(d)) return d;
  return nullptr;
}

std::string TDeclaration::DumpText() const {
  const std::string name = Name();
  return name.empty() ? std::string(ClassName()) : std::string(ClassName()) + " (" + name + ")";
}

void TDeclaration::DumpInto(std::string& out, int32_t depth) const {
  const std::string line = std::string(2 * depth, '-') + " " + DumpText() + "\n";
  out += line;
  for (const TDeclaration* child : Items.ToArray()) child->DumpInto(out, depth + 1);
  if (Items.Count() > 0) out += line;
}

std::string TDeclaration::Dump() const {
  std::string out;
  DumpInto(out, 1);
  return out;
}

int32_t TDeclaration::MemSize() const {
  return InstanceSize() + 8 * Items.Count() + CachedSize(FHeader) + CachedSize(FName) + CachedSize(FText) +
         CachedSize(FTextNoComments);
}

// ---- Per-class texts ----

std::string TDeclaration_Anchor::Header() const {
  return FHeader.Get([this] { return "Anchor \"" + Name() + "\""; });
}

std::string TDeclaration_Type::Header() const {
  return FHeader.Get([this] { return "type " + Name() + " = " + TextNoCommentsSingleLine(); });
}

std::string TDeclaration_TypeAlias::DumpText() const {
  return TDeclaration_Type::DumpText() + " [" + ChildSingleLine(this, ClassOf<TDeclaration_VarType>()) + "]";
}

std::string TDeclaration_TypeArray::DumpText() const {
  return TDeclaration_Type::DumpText() + " [" + ChildSingleLine(this, ClassOf<TDeclaration_VarType>()) + "] <" +
         std::to_string(Dimensions()) + ">";
}

int32_t TDeclaration_TypeArray::Dimensions() const {
  int32_t count = 1;
  const TDeclaration* current = this;
  for (;;) {
    const TDeclaration* inner = current->Items.GetFirstByClass<TDeclaration_TypeArray>();
    if (!inner || !Is<TDeclaration_TypeArray>(inner->Owner)) break;
    ++count;
    current = inner;
  }
  return count;
}

const TDeclarationArray& TDeclaration_TypeRecord::Fields() const {
  return FFields.Get([this] { return Items.GetByClass<TDeclaration_Field>(true, false); });
}

const TDeclarationArray& TDeclaration_TypeRecord::Consts() const {
  return FConsts.Get([this] { return Items.GetByClass<TDeclaration_Const>(true, false); });
}

int32_t TDeclaration_TypeRecord::MemSize() const {
  return TDeclaration_Type::MemSize() + ArraySize(FFields) + ArraySize(FConsts);
}

std::string TDeclaration_EnumElementName::Name() const {
  return FName.Get([this] { return Text(); });
}

std::string TDeclaration_EnumElement::Name() const {
  return FName.Get([this] {
    const TDeclaration* name = Items.GetFirstByClass<TDeclaration_EnumElementName>();
    return name ? name->Text() : std::string();
  });
}

std::string TDeclaration_EnumElement::FullName() const {
  return Is<TDeclaration_TypeEnumScoped>(Owner) ? Owner->Name() + "." + Name() : Name();
}

std::string TDeclaration_EnumElement::Header() const {
  return FHeader.Get([this] { return FullName(); });
}

const TDeclarationArray& TDeclaration_TypeEnum::Elements() const {
  return FElements.Get([this] { return Items.GetByClass<TDeclaration_EnumElement>(false, false); });
}

int32_t TDeclaration_TypeEnum::MemSize() const { return TDeclaration_Type::MemSize() + ArraySize(FElements); }

const TDeclarationArray& TDeclaration_TypeSet::EnumElements() const {
  return FEnumElements.Get([this] { return Items.GetByClass<TDeclaration_EnumElement>(false, false); });
}

int32_t TDeclaration_TypeSet::MemSize() const { return TDeclaration_Type::MemSize() + ArraySize(FEnumElements); }

const TDeclarationArray& TDeclaration_Method::Params() const {
  return FParams.Get([this] {
    TDeclarationArray params;
    if (const auto* list = Items.GetFirstByClass<TDeclaration_ParamList>())
      for (const TDeclaration* group : list->Items.GetByClass<TDeclaration_ParamGroup>(false, false))
        Extend(params, group->Items.GetByClass<TDeclaration_Parameter>(false, false));
    return params;
  });
}

TDeclaration_VarType* TDeclaration_Method::ResultType() const {
  const auto* result = Items.GetFirstByClass<TDeclaration_MethodResult>();
  return result ? result->Items.GetFirstByClass<TDeclaration_VarType>() : nullptr;
}

const std::string& TDeclaration_Method::ParamString() const {
  return FParamString.Get([this] { return ChildSingleLine(this, ClassOf<TDeclaration_ParamList>()); });
}

const std::string& TDeclaration_Method::ResultString() const {
  return FResultString.Get(
      [this] { return Items.GetTextOfClassNoCommentsSingleLine(ClassOf<TDeclaration_MethodResult>(), ": "); });
}

std::string TDeclaration_Method::Header() const {
  return FHeader.Get(
      [this] { return std::string(MethodKindWord(MethodType)) + " " + Name() + ParamString() + ResultString(); });
}

std::string TDeclaration_Method::DumpText() const {
  std::string text = TDeclaration::DumpText() + " [" + MethodKindWord(MethodType) + "]";
  if (IsOverride()) text += " [override]";
  if (IsOverload()) text += " [overload]";
  if (IsStatic()) text += " [static]";
  return text;
}

int32_t TDeclaration_Method::MemSize() const {
  return TDeclaration::MemSize() + ArraySize(FParams) + CachedSize(FParamString) + CachedSize(FResultString);
}

std::string TDeclaration_MethodOfType::Header() const {
  return FHeader.Get([this] {
    return std::string(MethodKindWord(MethodType)) + " " + ObjectName + "." + Name() + ParamString() +
           ResultString();
  });
}

int32_t TDeclaration_MethodOfType::MemSize() const {
  return TDeclaration_Method::MemSize() + static_cast<int32_t>(ObjectName.size());
}

std::string TDeclaration_Property::DumpText() const {
  return TDeclaration_Method::DumpText() + (IsRead() ? " <read>" : " <write>");
}

const std::string& TDeclaration_Var::VarTypeString() const {
  return FTypeString.Get(
      [this] { return Items.GetTextOfClassNoCommentsSingleLine(ClassOf<TDeclaration_VarType>(), ": "); });
}

const std::string& TDeclaration_Var::VarDefaultString() const {
  return FDefaultString.Get([this] {
    const std::string value = ChildSingleLine(this, ClassOf<TDeclaration_VarDefault>());
    if (value.empty()) return std::string();
    if (DefToken == tokAssign) return EscapeControls(" := " + value);
    if (DefToken == tokEqual) return EscapeControls(" = " + value);
    return std::string();
  });
}

std::string TDeclaration_Var::Header() const {
  return FHeader.Get([this] { return "var " + Name() + VarTypeString() + VarDefaultString(); });
}

int32_t TDeclaration_Var::MemSize() const {
  return TDeclaration::MemSize() + CachedSize(FTypeString) + CachedSize(FDefaultString);
}

std::string TDeclaration_Const::Header() const {
  return FHeader.Get([this] { return "const " + Name() + VarDefaultString(); });
}

std::string TDeclaration_Field::DumpText() const {
  std::string text = TDeclaration_Var::DumpText();
  if (Is<TDeclaration_TypeRecord>(Owner)) text += " [" + Owner->Name() + "]";
  return text;
}

std::string TDeclaration_Parameter::DumpText() const {
  std::string text = TDeclaration_Var::DumpText();
  switch (ParamType) {
    case tokUnknown: return text + " [normal]";
    case tokConst: return text + " [const]";
    case tokConstRef: return text + " [constref]";
    case tokOut: return text + " [out]";
    case tokVar: return text + " [var]";
    default: return text;
  }
}

// ---- Kinds and display helpers ----

std::string DeclarationKindText(const TDeclaration* decl) {
  if (const auto* method = dynamic_cast<const TDeclaration_Method*>(decl)) return MethodKindWord(method->MethodType);
  if (Is<TDeclaration_Type>(decl)) return "type";
  if (Is<TDeclaration_Const>(decl)) return "const";
  if (Is<TDeclaration_Var>(decl)) return "var";
  if (Is<TDeclaration_EnumElement>(decl)) return "enumelement";
  if (Is<TDeclaration_Keyword>(decl)) return "keyword";
  if (Is<TDeclaration_Anchor>(decl)) return "anchor";
  return "";
}

int32_t DeclarationImageIndex(const TDeclaration* decl) {
  const std::string kind = DeclarationKindText(decl);
  if (kind == "property") return 63;
  if (kind == "function" || kind == "procedure" || kind == "operator") return 43;
  if (kind == "type") return 45;
  if (kind == "var") return 46;
  if (kind == "const") return 47;
  if (kind == "enumelement") return 48;
  if (kind == "anchor") return 49;
  return -1;
}

std::string PropertyHeader(const TDeclaration_Method* decl, bool withName) {
  std::string text = withName ? "property " + decl->FullName() : std::string();
  const TDeclarationArray& params = decl->Params();
  const auto paramText = [](const TDeclaration* param) {
    return param->Name() + param->Items.GetTextOfClassNoCommentsSingleLine(ClassOf<TDeclaration_VarType>(), ": ");
  };
  const auto indexList = [&](size_t count) {
    text += "[";
    for (size_t i = 0; i < count; ++i) text += (i ? "; " : "") + paramText(params[i]);
    text += "]";
  };
  if (decl->ResultType()) {
    if (!params.empty()) indexList(params.size());
    text += decl->ResultString();
  } else {
    if (params.size() > 1) indexList(params.size() - 1);
    if (!params.empty())
      text += params.back()->Items.GetTextOfClassNoCommentsSingleLine(ClassOf<TDeclaration_VarType>(), ": ");
  }
  return text;
}

TDeclarationArray RemoveDuplicateProperties(const TDeclarationArray& decls) {
  TDeclarationArray result;
  for (TDeclaration* d : decls)
    if (!Is<TDeclaration_Property>(d)) result.push_back(d);
  for (TDeclaration* d : decls)
    if (const auto* p = dynamic_cast<TDeclaration_Property*>(d); p && p->IsWrite()) result.push_back(d);
  const size_t taken = result.size();
  for (TDeclaration* d : decls) {
    const auto* getter = dynamic_cast<TDeclaration_Property*>(d);
    if (!getter || !getter->IsRead()) continue;
    bool hasSetter = false;
    for (size_t i = 0; i < taken && !hasSetter; ++i) {
      const auto* setter = dynamic_cast<TDeclaration_Property*>(result[i]);
      hasSetter = setter && setter->IsWrite() && setter->FullName() == getter->FullName() &&
                  setter->ParamCount() == getter->ParamCount() + 1;
    }
    if (!hasSetter) result.push_back(d);
  }
  return result;
}

TDeclarationArray RemoveOverridingMethods(const TDeclarationArray& decls) {
  TDeclarationArray result;
  for (TDeclaration* d : decls)
    if (const auto* m = dynamic_cast<TDeclaration_Method*>(d); m && !m->IsOverride()) result.push_back(d);
  return result;
}

}  // namespace codeinsight
