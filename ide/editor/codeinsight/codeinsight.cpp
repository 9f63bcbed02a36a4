/*
 * Collects the symbols a script can see and answers lookups about them. SetScript clears the
 * previous state and loads the text; Run parses it, while the include and library handlers gather
 * cached parsers, then merges base, include, plugin and script symbols into FSymbols and the names
 * around the caret into FLocals. The lookups read those two tables, so Run comes first. Results
 * are plain pointers, and Reset resets the script parser and releases the cached ones, so do not
 * keep results across it.
 */
#include "ide/editor/codeinsight/codeinsight.h"

#include <algorithm>
#include <unordered_set>

#include "core/base.h"
#include "core/settings.h"
#include "ide/editor/codeinsight/exprparser.h"
#include "ide/editor/codeinsight/pseudodeclarations.h"

namespace codeinsight {

// While this is false, Run starts from an empty table and scripts see no base symbols.
std::atomic<bool> CodetoolsSetup{false};

namespace {

std::vector<std::unique_ptr<TCodeParser>>& BaseIncludeList() {
  static std::vector<std::unique_ptr<TCodeParser>> list;
  return list;
}

TSymbolTable& BaseSymbolTable() {
  static TSymbolTable table;
  return table;
}

// An alias chain or a native type naming itself must end somewhere.
constexpr int32_t MaxResolveDepth = 64;

bool IgnoreIDEDirective() {
  try {
    return std::get<bool>(TavikSettings().CodeTools.IgnoreIDEDirective->Value());
  } catch (const ETavikException&) {
    return false;  // a process without settings (tests, tools)
  }
}

}  // namespace

TCodeinsight::TCodeinsight() : FScriptParser(std::make_unique<TCodeParser>()) {
  FScriptParser->OnInclude = [this](TPasLexer* lexer) { HandleInclude(lexer); };
  FScriptParser->OnLibrary = [this](TPasLexer* lexer) { HandleLibrary(lexer); };
}

TCodeinsight::~TCodeinsight() { Reset(); }

// The symbols are read before the move, which leaves parser null. Nothing here locks, so calls
// belong before CodetoolsSetup is raised.
void TCodeinsight::AddBaseInclude(std::unique_ptr<TCodeParser> parser) {
  BaseSymbolTable().AddParser(*parser);
  BaseIncludeList().push_back(std::move(parser));
}

const std::vector<std::unique_ptr<TCodeParser>>& TCodeinsight::BaseIncludes() { return BaseIncludeList(); }
const TSymbolTable& TCodeinsight::BaseSymbols() { return BaseSymbolTable(); }

void TCodeinsight::Reset() {
  if (TCodetoolsIncludes* cache = CodetoolsIncludes()) {
    // The parsers are released while the lists still name them; clearing the lists first would
    // leave nothing to release.
    cache->Release(FIncludeParsers);
    cache->Release(FPluginParsers);
  }
  FSymbols.Clear();
  FLocals.Clear();
  FIncludedFiles.clear();
  FIncludeParsers.clear();
  FPluginParsers.clear();
  FScriptParser->Reset();
}

void TCodeinsight::SetScript(const std::string& script, const std::string& fileName, int32_t caretPos) {
  Reset();
  FScriptParser->SetScript(script, fileName);
  FScriptParser->CaretPos = caretPos;
  if (IgnoreIDEDirective()) FScriptParser->GetLexer()->AddDefine("!CODETOOLS");
}

// Plugins the include names are added too, so their symbols also reach the script. Without a
// cache, or when it returns null, nothing is added.
void TCodeinsight::HandleInclude(TPasLexer* lexer) {
  TCodetoolsIncludes* cache = CodetoolsIncludes();
  if (!cache) return;
  TCodetoolsInclude* include = cache->GetIncludeFor(lexer, FIncludedFiles);
  if (!include) return;
  FIncludeParsers.push_back(include);
  for (const std::string& path : include->GetPlugins())
    if (TCodetoolsInclude* plugin = cache->GetPlugin(path)) FPluginParsers.push_back(plugin);
}

void TCodeinsight::HandleLibrary(TPasLexer* lexer) {
  TCodetoolsIncludes* cache = CodetoolsIncludes();
  if (!cache) return;
  if (TCodetoolsInclude* plugin = cache->GetPluginFor(lexer)) FPluginParsers.push_back(plugin);
}

void TCodeinsight::Run() {
  // Parsing comes first, as its handlers fill the two parser lists read below.
  FScriptParser->Run();
  // The loader writes the base tables until it raises the flag.
  FSymbols = CodetoolsSetup.load(std::memory_order_acquire) ? BaseSymbolTable().Copy() : TSymbolTable();
  // FSymbols is a copy at this point, so extending it leaves the shared base table unchanged.
  for (const TCodetoolsInclude* include : FIncludeParsers) FSymbols.Extend(include->SymbolTable);
  for (const TCodetoolsInclude* plugin : FPluginParsers) FSymbols.Extend(plugin->SymbolTable);
  FSymbols.AddParser(*FScriptParser);
  BuildLocals();
}

// Lists declarations visible inside method, walking outwards through the enclosing ones, so inner
// variables precede outer ones. Only the nearest object name and result are taken: in a nested
// procedure without a result, the enclosing function's is used. A null method adds nothing.
void TCodeinsight::AddMethodLocals(TDeclaration* method, TDeclarationArray& list) const {
  if (!method) return;
  Extend(list, method->Items.GetByClass<TDeclaration_Method>(false, false));
  bool haveSelf = false, haveResult = false;
  for (TDeclaration* p = method; Is<TDeclaration_Method>(p); p = p->GetOwnerByClass<TDeclaration_Method>()) {
    if (!haveSelf)
      if (TDeclaration* self = p->Items.GetFirstByClass<TDeclaration_MethodObjectName>(true)) {
        list.push_back(self);
        haveSelf = true;
      }
    if (!haveResult)
      if (TDeclaration* result = p->Items.GetFirstByClass<TDeclaration_MethodResult>(true)) {
        list.push_back(result);
        haveResult = true;
      }
    Extend(list, p->Items.GetByClass<TDeclaration_Var>(true, false));
    Extend(list, p->Items.GetByClass<TDeclaration_Const>(true, false));
    Extend(list, p->Items.GetByClass<TDeclaration_Type>(false, false));
    Extend(list, p->Items.GetByClass<TDeclaration_EnumElement>(false, false));
    if (const auto* params = p->Items.GetFirstByClass<TDeclaration_ParamList>(true))
      Extend(list, params->Items.GetByClass<TDeclaration_Parameter>(true, true));
  }
}

void TCodeinsight::AddWithLocals(TDeclaration* with, TDeclarationArray& list) const {
  while (Is<TDeclaration_WithStatement>(with)) {
    if (const auto* expressions = with->Items.GetFirstByClass<TDeclaration_WithExpressions>())
      for (TDeclaration* e : expressions->Items.ToArray())
        if (Is<TDeclaration_WithExpression>(e) && e->Items.Count() == 0) list.push_back(e);
    with = with->GetOwnerByClass<TDeclaration_WithStatement>();
  }
}

void TCodeinsight::BuildLocals() {
  FLocals.Clear();
  if (FScriptParser->CaretPos < 0) return;
  TDeclaration* d = FScriptParser->Items().ItemAtPosition(FScriptParser->CaretPos);
  if (!d) return;
  TDeclarationArray list;
  if (Is<TDeclaration_Method>(d)) AddMethodLocals(d, list);
  AddMethodLocals(d->GetOwnerByClass<TDeclaration_Method>(), list);
  // With expressions go last, so the routine's names are already in FLocals when ResolveVarType
  // looks for a type through GetSymbols, including a type declared in the routine.
  AddWithLocals(Is<TDeclaration_WithStatement>(d) ? d : d->GetOwnerByClass<TDeclaration_WithStatement>(), list);
  // A caret directly in a nested routine walks the enclosing one twice; each
  // declaration is filed once.
  std::unordered_set<const TDeclaration*> filed;
  for (TDeclaration* x : list) {
    if (!filed.insert(x).second) continue;
    const std::string name = x->Name();
    if (!name.empty()) {
      FLocals.Add(name, x);
      continue;
    }
    if (!Is<TDeclaration_WithExpression>(x)) continue;
    // If the text is P, a variable of a record type with fields X and Y, the steps lead from the
    // variable to its record, and X and Y join the locals. A method stands for its result type; an
    // expression that leads to no type adds nothing.
    TDeclaration* t = ParseExpression(x->Text());
    if (auto* var = dynamic_cast<TDeclaration_Var*>(t))
      t = ResolveVarType(var->VarType());
    else if (auto* method = dynamic_cast<TDeclaration_Method*>(t); method && method->ResultType())
      t = ResolveVarType(method->ResultType());
    if (Is<TDeclaration_Type>(t)) FLocals.AddArray(GetMembersOfType(t, true));
  }
}

// A local name hides the globals of that name: with a local Count, no global Count is returned.
TDeclarationArray TCodeinsight::GetSymbols(const std::string& name) const {
  TDeclarationArray result = FLocals.Get(name);
  return result.empty() ? FSymbols.Get(name) : result;
}

TDeclarationArray TCodeinsight::GetGlobals() const {
  TDeclarationArray result;
  for (const auto& item : FSymbols.Items)
    for (TDeclaration* d : item.Decls)
      if (IsExactly<TDeclaration_Method>(d) || IsExactly<TDeclaration_Var>(d) || IsExactly<TDeclaration_Const>(d) ||
          IsExactly<TDeclaration_EnumElement>(d) || Is<TDeclaration_Type>(d))
        result.push_back(d);
  return result;
}

TDeclarationArray TCodeinsight::GetLocals() const {
  TDeclarationArray result;
  for (const auto& item : FLocals.Items) Extend(result, item.Decls);
  return result;
}

TDeclaration* TCodeinsight::ResolveVarType(TDeclaration* decl) const { return ResolveVarType(decl, 0); }

// Follows a declared type to its type declaration: a wrapper gives way to its first child, an
// identifier to the first type GetSymbols finds under that name. An alias is returned as it
// stands; ParentType takes the step beyond it. Null means that no type was found or the depth
// limit was passed.
TDeclaration* TCodeinsight::ResolveVarType(TDeclaration* decl, int32_t depth) const {
  if (depth > MaxResolveDepth) return nullptr;
  if (Is<TDeclaration_VarType>(decl) && decl->Items.Count() > 0) decl = decl->Items.GetItem(0);
  if (Is<TDeclaration_TypeNativeMethod>(decl) && decl->Items.Count() > 0)
    return ResolveVarType(decl->Items.GetItem(0), depth + 1);
  if (Is<TDeclaration_Type>(decl)) return decl;
  if (Is<TDeclaration_Identifier>(decl) && !decl->Name().empty()) {
    for (TDeclaration* d : GetSymbols(decl->Name()))
      if (Is<TDeclaration_Type>(d)) return ResolveVarType(d, depth + 1);
  }
  return nullptr;
}

TDeclaration* TCodeinsight::ParentType(TDeclaration* type) const {
  TDeclaration* parent = nullptr;
  if (auto* copy = dynamic_cast<TDeclaration_TypeCopy*>(type))
    parent = ResolveVarType(copy->VarType());
  else if (auto* alias = dynamic_cast<TDeclaration_TypeAlias*>(type))
    parent = ResolveVarType(alias->VarType());
  // A type that resolves to itself has no parent, and neither has anything but a copy or an alias.
  return parent != type && Is<TDeclaration_Type>(parent) ? parent : nullptr;
}

// Gathers members along the chain of copies and aliases: if TB copies record TA, the fields of TA
// are listed for TB. Static methods count just for the type asked about, and array helpers and
// generic methods come from that type alone. The limit of 20 steps ends a chain that loops.
TDeclarationArray TCodeinsight::GetMembersOfType(TDeclaration* typeDecl, bool includeMethodsOfType) const {
  TDeclarationArray result;
  if (Is<TDeclaration_TypeArray>(typeDecl)) Extend(result, GetArrayHelpers(*this, typeDecl));
  if (Is<TDeclaration_TypeGeneric>(typeDecl)) Extend(result, GetGenericMethods(typeDecl));
  TDeclaration* c = typeDecl;
  for (int32_t depth = 1; c && depth <= 20; ++depth) {
    if (includeMethodsOfType) {
      // Methods of a type are looked up under the type's name, in FSymbols and not in the locals.
      for (TDeclaration* d : FSymbols.Get(c->Name())) {
        auto* method = dynamic_cast<TDeclaration_MethodOfType*>(d);
        if (method && (depth == 1 || !method->IsStatic())) result.push_back(d);
      }
    }
    if (auto* e = dynamic_cast<TDeclaration_TypeEnum*>(c)) {
      Extend(result, e->Elements());
    } else if (auto* r = dynamic_cast<TDeclaration_TypeRecord*>(c)) {
      Extend(result, r->Consts());
      Extend(result, r->Fields());
    }
    c = ParentType(c);
  }
  return result;
}

TDeclaration* TCodeinsight::ParseExpression(const std::string& expr) const {
  TDeclarationArray members;
  return ParseExpression(expr, members);
}

TDeclaration* TCodeinsight::ParseExpression(const std::string& expr, TDeclarationArray& members) const {
  members.clear();
  return ResolveExpression(*this, expr, members);
}

}  // namespace codeinsight
