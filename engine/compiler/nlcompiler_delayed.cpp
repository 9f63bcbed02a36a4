// The compile driver and the delayed code: what the compiler compiles
// outside the main program (routine bodies, host code, generated helpers)
// and the order of the phases around the main program.
#include <algorithm>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/compiler/nlcompiler.h"
#include "engine/compiler/nltree_method.h"
#include "engine/compiler/nltree_statement.h"

TNoltHostDocument::TNoltHostDocument(TNoltCompiler& compiler, const std::string& text, const std::string& name,
                                     PDocPos pos)
    : Compiler(compiler), Pushed(compiler.pushTokenizer(text, name, true)) {
  if (pos != nullptr) Compiler.Tokenizer()->OverridePos = pos;
}

TNoltHostDocument::~TNoltHostDocument() { Compiler.popTokenizer(std::move(Pushed)); }

void TNoltCompiler::Compile(const std::string& script, const std::string& fileName) {
  Reset();
  setTokenizer(new TNoltTokenizerString(script, fileName));
  FPending->SetScriptCompiling(true);
  auto abandon = [this] {
    FBeforeMainCompiled = false;
    FPending->SetScriptCompiling(false);
    Reset();
  };
  try {
    std::unique_ptr<TNoltTree_StatementList> tree(ParseFile());
    // Nothing to run: the document ended before anything began, so the
    // error stands at its end.
    if (tree == nullptr && FDelayedTree->CountByGlobal(false) < 1) NoltException("Expression expected", DocPos());
    ReportUnusedVariables();
    int32_t offset = -1;
    IncStackInfo(new TNoltFrameScope(this, StackInfo), offset, true, nullptr);
    FDelayedTree->Compile(offset, false, EDelayedFilter::All);
    FBeforeMainCompiled = true;
    if (tree) tree->Compile(offset).Spill();
    FDelayedTree->Compile(offset, true, EDelayedFilter::NotRoutineBodies);
    DecStackInfo(offset, dsEmit, true, nullptr);
    Emitter->EmitOp(ocHalt, offset, nullptr);
    // Before the routine bodies: releasing may ask for generated routines,
    // whose bodies are compiled with them.
    GlobalsFinalization = static_cast<uint64_t>(offset < 0 ? Emitter->CodeLength() : offset);
    IncStackInfo(new TNoltFrameScope(this, StackInfo), offset, true, nullptr);
    DecStackInfo(offset, dsEmit | dsFinalizeGlobals, true, nullptr);
    Emitter->EmitOp(ocHalt, offset, nullptr);
    FDelayedTree->Compile(offset, true, EDelayedFilter::RoutineBodies);
    Emitter->EmitOp(ocHalt, nullptr);
  } catch (const std::bad_alloc&) {
    // A declaration too large for memory (a huge static array) is the
    // script's error, at the place the compile reached.
    const TDocPos pos = DocPos();
    abandon();
    NoltException("Out of memory", pos);
  } catch (...) {
    abandon();
    throw;
  }
  FBeforeMainCompiled = false;
  FPending->SetScriptCompiling(false);
}

TNoltTree_StatementList* TNoltCompiler::ParseFile() {
  Defines = BaseDefines;
  if (Next() == tk_kw_Program) {
    Expect(tk_Identifier, true, false);
    Expect(tk_sym_SemiColon, true, true);
  }
  std::unique_ptr<TNoltTree_StatementList> blocks(ParseBlockList());
  CheckAfterCompile();
  return blocks.release();
}

void TNoltCompiler::CheckAfterCompile() { CheckConditionalsClosed(); }

void TNoltCompiler::ReportUnusedVariables() {
  std::vector<TNoltGlobalVar*> unused;
  for (TNoltDeclaration* decl : GlobalDeclarations->Collection().GetByClass(&NoltIsA<TNoltGlobalVar>)) {
    auto* var = static_cast<TNoltGlobalVar*>(decl);
    const TDocPos pos = var->getDocPos();
    // Host declarations have no position; constants are never reported.
    if (var->Used == 0 && !var->Name().empty() && var->Name()[0] != '!' && var->Writeable() &&
        (pos.Line != 0 || pos.Col != 0))
      unused.push_back(var);
  }
  // The global list is a dictionary: the hints come in the order of the text.
  std::sort(unused.begin(), unused.end(), DeclaredBefore);
  for (TNoltGlobalVar* var : unused)
    TNoltCompilerBase::Hint("Variable \"%s\" not used", {var->Name()}, var->getDocPos());
}

TNoltTree_Base* TNoltCompiler::addDelayedExpression(TNoltTree_Base* tree, bool afterMain, bool isGlobal) {
  if (tree != nullptr) FDelayedTree->addStatement(tree, afterMain, isGlobal);
  return tree;
}

TNoltTree_Base* TNoltCompiler::addDelayedCode(const std::string& code, const std::string& fileName, bool afterMain,
                                              bool isGlobal) {
  // A declaration made on first use may add such code: its first use must
  // come while the script is parsed.
  if (!afterMain && FBeforeMainCompiled) NoltException("Code before the main program was added after it was compiled");
  std::string name = fileName;
  if (name.empty()) {
    name = "!addDelayedCode";
    if (!IsImporting() && Tokenizer() != nullptr) name += "::" + Tokenizer()->FileName;
  }
  const int32_t first = FDelayedTree->Statements.Count();
  std::vector<TNoltTree_Base*> nested;
  TNoltTree_Base* main;
  {
    struct TNesting {
      std::vector<TNoltTree_Base*>*& Current;
      std::vector<TNoltTree_Base*>* Outer;
      ~TNesting() { Current = Outer; }
    } nesting{FFlaggedByNestedCode, std::exchange(FFlaggedByNestedCode, &nested)};
    TNoltHostDocument document(*this, code, name);
    main = ParseFile();
  }
  addDelayedExpression(main, true, false);
  // Code queued by what the parse declared on first use keeps its own flags:
  // set-up code for before the main program must stay there.
  const int32_t end = FDelayedTree->Statements.Count();
  for (int32_t i = first; i < end; ++i) {
    TNoltTree_Base* statement = FDelayedTree->Statements[i];
    if (std::find(nested.begin(), nested.end(), statement) == nested.end())
      FDelayedTree->setFlags(i, afterMain, isGlobal);
    if (FFlaggedByNestedCode != nullptr) FFlaggedByNestedCode->push_back(statement);
  }
  return main;
}
