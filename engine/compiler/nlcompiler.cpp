#include "engine/compiler/nlcompiler.h"

#include "engine/compiler/nltree_builtin_flow.h"
#include "engine/compiler/nltree_builtin_ordinal.h"
#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_statements.h"
#include "engine/compiler/nltree_value.h"

TNoltCompiler::TNoltCompiler(TNoltCodeEmitter* emitter, bool manageEmitter)
    : TNoltCompilerBase(emitter, manageEmitter) {
  setOptions(DefaultCompilerOptions);
  RegisterEngineBuiltins(Builtins);
  RegisterOrdinalBuiltins(Builtins);
  RegisterFlowBuiltins(Builtins);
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
  // A member of a with-target: the lookup made a record just for this answer.
  if (auto* with = dynamic_cast<TNoltWithDeclaration*>(decl)) {
    TNoltWithDeclRec rec = with->WithDeclRec;
    delete with;
    auto* member = new TNoltTree_Operator(op_Dot, this, &pos);
    member->setLeft(new TNoltTree_WithVar(rec.WithVar, rec.WithType, this, &pos));
    member->setRight(new TNoltTree_Field(name, this, &pos));
    return member;
  }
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
  t->Expect(tk_kw_Begin, true, false);
  IncStackInfo(true);
  std::unique_ptr<TNoltTree_StatementList> program(ParseStatementList());
  t->Expect(tk_kw_End, false, false);
  t->Expect(tk_op_Dot, true, false);
  program->Compile().Spill();
  DecStackInfo(dsEmit, true);
  Emitter->EmitOp(ocHalt, nullptr);
}
