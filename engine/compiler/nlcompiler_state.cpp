// The compiler's parse state around host and generated texts: a pushed
// document also leaves the current scope (and with it the open with-targets),
// so that what it declares is global and what it names is looked up
// globally.
#include "engine/compiler/nlcompiler.h"

namespace {

struct TNoltScopedDocument : TNoltPushedDocument {
  TNoltStackInfo* Scope = nullptr;
};

}  // namespace

TNoltPushedDocumentPtr TNoltCompiler::pushTokenizer(TNoltTokenizerBase* tokenizer, bool resetState) {
  auto scoped = std::make_unique<TNoltScopedDocument>();
  scoped->Scope = StackInfo;
  TNoltPushedDocumentPtr pushed = TNoltPreprocessor::pushTokenizer(tokenizer, resetState);
  scoped->State = std::move(pushed->State);
  scoped->TokenizerIndex = pushed->TokenizerIndex;
  std::swap(scoped->Tokenizer, pushed->Tokenizer);
  if (resetState) StackInfo = nullptr;
  return scoped;
}

void TNoltCompiler::popTokenizer(TNoltPushedDocumentPtr pushed) {
  if (!pushed) return;
  if (auto* scoped = NoltCast<TNoltScopedDocument>(pushed.get())) StackInfo = scoped->Scope;
  TNoltPreprocessor::popTokenizer(std::move(pushed));
}

void TNoltCompiler::StartImporting() {
  if (FImporting) return;
  FImportState = pushTokenizer(nullptr, true);
  FImporting = true;
}

void TNoltCompiler::EndImporting() {
  if (!FImporting) return;
  FImporting = false;
  popTokenizer(std::move(FImportState));
}

void TNoltCompiler::DeclareAtGlobalScope(const std::function<void()>& declare) {
  TNoltPushedDocumentPtr pushed = pushTokenizer(nullptr, true);
  const int32_t nesting = Nesting;
  const int32_t depth = LastExpressionDepth;
  const TDocPos lastPos = LastDocPos;
  const bool hostHeader = FReadingHostHeader;
  Nesting = 0;
  FReadingHostHeader = false;
  auto restore = [&] {
    Nesting = nesting;
    LastExpressionDepth = depth;
    LastDocPos = lastPos;
    FReadingHostHeader = hostHeader;
    popTokenizer(std::move(pushed));
  };
  try {
    declare();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

bool TNoltCompiler::isParameter(const std::string& name) {
  if (StackInfo == nullptr) return false;
  return NoltCast<TNoltParameterVar>(StackInfo->getDeclaration(name, cpNone, false)) != nullptr;
}
