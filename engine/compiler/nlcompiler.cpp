#include "engine/compiler/nlcompiler.h"

#include "engine/compiler/nltree_value.h"

TNoltCompiler::TNoltCompiler(TNoltCodeEmitter* emitter, bool manageEmitter)
    : TNoltCompilerBase(emitter, manageEmitter) {
  setOptions(DefaultCompilerOptions);
  RegisterEngineBuiltins(Builtins);
  InitBaseDefinitions();
}

TNoltCompiler::~TNoltCompiler() = default;

TDocPos TNoltCompiler::getDocPos() const { return TokenPos(); }


void TNoltCompiler::pushTokenizer(TNoltTokenizerBase* tokenizer) { FTokenizers.emplace_back(tokenizer); }

void TNoltCompiler::popTokenizer() {
  if (!FTokenizers.empty()) FTokenizers.pop_back();
}

TNoltGlobalVar* TNoltCompiler::addGlobalVar(TNoltType* varType, const std::string& name, bool constant) {
  TNoltGlobalVar* var = addGlobalVar(varType->NewGlobalVar(nullptr, name), name);
  var->setConstant(constant);
  return var;
}

TNoltTree_ExprBase* TNoltCompiler::getExpression(const std::string& name, const TDocPos& pos, bool localOnly) {
  TNoltDeclaration* decl = getDeclaration(name, localOnly);
  if (auto* global = dynamic_cast<TNoltGlobalVar*>(decl)) return new TNoltTree_GlobalVar(global, this, &pos);
  if (auto* local = dynamic_cast<TNoltStackVar*>(decl)) return new TNoltTree_ResVar(TResVar::New(local), this, &pos);
  if (auto* aType = dynamic_cast<TNoltType*>(decl)) return new TNoltTree_VarType(aType, this, &pos);
  if (decl == nullptr) return Builtins.Create(name, this, &pos);
  return nullptr;
}

void TNoltCompiler::Compile(const std::string& script, const std::string& fileName) {
  pushTokenizer(new TNoltTokenizerString(script, fileName));
  try {
    ParseProgram();
  } catch (...) {
    popTokenizer();
    throw;
  }
  popTokenizer();
}

void TNoltCompiler::ParseProgram() {
  TNoltTokenizerBase* t = Tokenizer();
  std::vector<TNoltVarInit> inits;
  ParseDeclarationBlocks(inits);
  t->Expect(tk_kw_Begin, false, false);
  IncStackInfo(true);
  CompileVarInits(inits);
  const EParserTokenSet statementEnd{tk_sym_SemiColon, tk_kw_End};
  for (;;) {
    std::unique_ptr<TNoltTree_ExprBase> statement(ParseExpression(statementEnd));
    if (statement) statement->Compile().Spill();
    if (t->Tok == tk_kw_End) break;
    t->Expect(tk_sym_SemiColon, false, false);
  }
  t->Expect(tk_op_Dot, true, false);
  DecStackInfo(dsEmit, true);
  Emitter->EmitOp(ocHalt, nullptr);
}
