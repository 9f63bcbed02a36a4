#include "ide/editor/codeinsight/codetools_setup.h"

#include "core/initializations.h"
#include "ide/editor/codeinsight/codeinsight.h"
#include "ide/editor/codeinsight/includes.h"
#include "ide/editor/codeinsight/pseudodeclarations.h"
#include "ide/ide_events.h"
#include "ide/ide_utils.h"
#include "target/platform/process.h"

namespace codeinsight {

namespace {

constexpr const char* CompletionKeywords[] = {
    "and",      "div",         "in",       "is",      "mod",       "not",      "or",       "shl",      "shr",
    "xor",      "at",          "array",    "begin",   "case",      "const",    "constref", "deprecated", "do",
    "downto",   "else",        "end",      "enum",    "except",    "experimental", "external", "finally", "for",
    "forward",  "function",    "if",       "label",   "object",    "operator", "of",       "out",      "overload",
    "override", "packed",      "private",  "procedure", "program", "property", "record",   "repeat",   "set",
    "static",   "strict",      "then",     "to",      "try",       "type",     "union",    "unimplemented", "until",
    "var",      "while",       "with"};

std::vector<std::unique_ptr<TDeclaration_Keyword>>& KeywordList() {
  static std::vector<std::unique_ptr<TDeclaration_Keyword>> list;
  return list;
}

}  // namespace

const std::vector<std::unique_ptr<TDeclaration_Keyword>>& KeywordDeclarations() { return KeywordList(); }

void SetupCodeTools() {
  try {
    for (const std::string& item : RunDump(TavikExecutable(), {"--dumpcompiler"})) {
      const size_t equals = item.find('=');
      const std::string name = item.substr(0, equals);
      if (name.empty()) continue;
      auto parser = std::make_unique<TCodeParser>();
      parser->SetScript(equals == std::string::npos ? std::string() : item.substr(equals + 1), name);
      parser->Run();
      TCodeinsight::AddBaseInclude(std::move(parser));
    }
  } catch (const std::exception& e) {
    OutputLine(std::string("[TTavikForm.SetupCodeTools]: ") + e.what());
  }
}

void LoadCodeTools() {
  if (KeywordList().empty())
    for (const char* word : CompletionKeywords) KeywordList().push_back(std::make_unique<TDeclaration_Keyword>(word));
  SetupCodeTools();
  CodetoolsSetup.store(true, std::memory_order_release);
  if (TavikIDEEvents) TavikIDEEvents->Notify(ETavikIDEEvent::CODETOOLS_SETUP, nullptr);
}

void FreeCodeTools() { KeywordList().clear(); }

void RegisterCodeinsight() {
  static const bool registered = [] {
    AddInitMethod(0, &CreateKeywordDictionary, "KeywordDict", 5);
    AddInitMethod(3, &FreeKeywordDictionary, "KeywordDict", -5);
    AddInitMethod(0, &CreateCodetoolsIncludes, "CodetoolsIncludes", 5);
    AddInitMethod(3, &FreeCodetoolsIncludes, "CodetoolsIncludes", -5);
    AddInitMethod(0, &CreateArrayHelperParsers, "ArrayHelperParsers", 5);
    AddInitMethod(3, &FreeArrayHelperParsers, "ArrayHelperParsers", -5);
    AddInitMethod(0, &CreateGenericParsers, "GenericParsers", 5);
    AddInitMethod(3, &FreeGenericParsers, "GenericParsers", -5);
    AddInitMethod(2, &LoadCodeTools, "CodeTools", 0);
    AddInitMethod(3, &FreeCodeTools, "CodeTools", 0);
    return true;
  }();
  (void)registered;
}

}  // namespace codeinsight
