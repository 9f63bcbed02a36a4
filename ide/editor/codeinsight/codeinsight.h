// Questions about one script seen from one caret: which declarations are
// visible globally and locally, what type a declaration or an expression
// has, which members a type offers. Joins the engine's declarations (parsed
// once at start-up), the cached includes and plugins, and the script itself,
// parsed anew on every SetScript/Run. One object per thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ide/editor/codeinsight/codeparser.h"
#include "ide/editor/codeinsight/includes.h"

namespace codeinsight {

// True once the engine's declarations are loaded (or failed to load).
// Set with release after the last base include; read with acquire.
extern std::atomic<bool> CodetoolsSetup;

class TCodeinsight {
public:
  TCodeinsight();
  ~TCodeinsight();
  TCodeinsight(const TCodeinsight&) = delete;
  TCodeinsight& operator=(const TCodeinsight&) = delete;

  // Takes ownership; only the start-up loader calls it, before it sets
  // CodetoolsSetup.
  static void AddBaseInclude(std::unique_ptr<TCodeParser> parser);
  static const std::vector<std::unique_ptr<TCodeParser>>& BaseIncludes();
  static const TSymbolTable& BaseSymbols();

  // CaretPos is a byte offset into Script (the editor counts bytes), -1 for
  // no locals.
  void SetScript(const std::string& script, const std::string& fileName, int32_t caretPos);
  void Run();

  TDeclarationArray GetSymbols(const std::string& name) const;
  TDeclarationArray GetGlobals() const;
  TDeclarationArray GetLocals() const;
  TDeclaration* ResolveVarType(TDeclaration* decl) const;
  TDeclarationArray GetMembersOfType(TDeclaration* typeDecl, bool includeMethodsOfType) const;
  TDeclaration* ParentType(TDeclaration* type) const;
  TDeclaration* ParseExpression(const std::string& expr) const;
  TDeclaration* ParseExpression(const std::string& expr, TDeclarationArray& members) const;

  TCodeParser& ScriptParser() const { return *FScriptParser; }
  const std::vector<TCodetoolsInclude*>& IncludeParsers() const { return FIncludeParsers; }
  const std::vector<TCodetoolsInclude*>& PluginParsers() const { return FPluginParsers; }
  const TSymbolTable& Symbols() const { return FSymbols; }
  const TSymbolTable& Locals() const { return FLocals; }

private:
  void Reset();
  void HandleInclude(TPasLexer* lexer);
  void HandleLibrary(TPasLexer* lexer);
  void BuildLocals();
  void AddMethodLocals(TDeclaration* method, TDeclarationArray& list) const;
  void AddWithLocals(TDeclaration* with, TDeclarationArray& list) const;
  TDeclaration* ResolveVarType(TDeclaration* decl, int32_t depth) const;

  std::vector<TCodetoolsInclude*> FIncludeParsers;
  std::vector<TCodetoolsInclude*> FPluginParsers;
  std::unique_ptr<TCodeParser> FScriptParser;
  std::vector<std::string> FIncludedFiles;
  TSymbolTable FSymbols;
  TSymbolTable FLocals;
};

}  // namespace codeinsight
