// The preprocessor: every directive a tokenizer of the stack meets comes
// here. It opens and closes conditionals, defines and undefines names,
// expands macros, includes files, switches options and the record
// alignment, and gives user hints and errors. Preprocessor functions (inside
// {$IF}) and macros are named handlers tried in the order registered.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/compiler/nltokenstream.h"

// One option directive: its bit in the option set, the one-letter switch
// (empty when none) and the long name, which {$IFDEF} also tests.
#define NOLT_OPTION_DIRECTIVES(X)                          \
  X(0, "c", "assertions")                                  \
  X(1, "r", "rangechecks")                                 \
  X(2, "b", "booleval")                                    \
  X(3, "m", "memoryinit")                                  \
  X(4, "l", "loosesemicolon")                              \
  X(5, "x", "extendedsyntax")                              \
  X(6, "f", "autoinvoke")                                  \
  X(7, "s", "scopedenums")                                 \
  X(8, "j", "constaddress")                                \
  X(9, "h", "hints")                                       \
  X(10, "", "coperators")                                  \
  X(11, "", "autoobjectify")                               \
  X(12, "", "explicitself")                                \
  X(13, "", "verbosecompile")                              \
  X(14, "", "duplicatelocalnamehints")                     \
  X(17, "", "relativefilenames")                           \
  X(19, "", "methoddeclarationparentheses")

class TNoltPreprocessor;

// Name, argument; false when the handler does not know the name, else value
// is the text result.
using TPreprocessorHandler = std::function<bool(TNoltPreprocessor* sender, const std::string& name,
                                                const std::string& argument, std::string& value)>;

class TNoltPreprocessor : public TNoltTokenStream {
public:
  // The host's first look at every directive; true takes it over.
  using THostDirectiveHandler =
      std::function<bool(TNoltPreprocessor* sender, const std::string& directive,
                         const std::string& argument, bool inPeek, bool inIgnore)>;
  // May rewrite an include name before it is looked for.
  using TFindFile = std::function<void(TNoltPreprocessor* sender, std::string& fileName)>;

  // Levels of includes one inside another, the script's own text included.
  static constexpr int32_t MaxIncludeDepth = 100;

  // Registers the built-in functions and macros.
  explicit TNoltPreprocessor(TNoltTokenizerBase* tokenizer = nullptr, bool ownsTokenizer = true);

  THostDirectiveHandler OnHandleDirective;
  TFindFile OnFindFile;

  bool HandleDirective(TNoltTokenizerBase* sender, const std::string& directive,
                       const std::string& argument) override;

  // --- Hooks of the compiler object.
  // Whether a declaration of that name is visible from the current scope.
  virtual bool hasDeclaration(const std::string& name);
  // Whether the name is a parameter of the routine being parsed.
  virtual bool isParameter(const std::string& name);
  // "TType.Method" or "Method" inside a routine body, else empty.
  virtual std::string CurrentMethodName();
  // The Boolean constant of the {$IF} expression that is the current
  // document (EvalCondition pushed it, reporting every position at pos). The
  // compiler reads it with its expression parser; without one it cannot be
  // evaluated.
  virtual bool EvaluateCondition(const TDocPos& pos);

  // --- Defines (names kept in upper case).
  bool hasDefine(const std::string& name) const;
  bool hasBaseDefine(const std::string& name) const;
  void addBaseDefine(const std::string& name, const std::string& value = "");
  void addDefine(const std::string& name, const std::string& value = "");
  // A define, a base define, or the long name of an option that is on.
  bool IsDefined(const std::string& name) const;

  // --- Conditionals.
  void pushConditional(bool eval, const TDocPos& pos);
  TDocPos popConditional();
  // Raises "Conditional statement not properly closed" at the innermost
  // conditional still open.
  void CheckConditionalsClosed() const;

  // --- Functions and macros.
  void addPreprocessorFunction(const std::string& name, TPreprocessorHandler handler);
  void addPreprocessorMacro(const std::string& name, TPreprocessorHandler handler);
  bool DefaultPreprocessorFunction(const std::string& name, const std::string& argument, std::string& value);
  bool DefaultPreprocessorMacro(const std::string& name, const std::string& argument, std::string& value);
  // The {$IF} argument with every preprocessor function call replaced by
  // its result.
  std::string ReplacePreprocessorFunctions(const std::string& expression, const TDocPos& pos);
  bool EvalCondition(const std::string& expression, const TDocPos& pos);
  void ExpandMacro(const std::string& text, const TDocPos& pos);

  // The include file a name stands for: as written, else next to each
  // document of the stack from the innermost out; empty when none exists.
  std::string ResolveFile(std::string fileName);

private:
  using THandlers = std::vector<std::pair<std::string, TPreprocessorHandler>>;
  static void AddHandler(THandlers& handlers, const std::string& name, TPreprocessorHandler handler);

  void ElseStep();
  void DefineStep(const std::string& argument, bool undefine);
  void IncludeStep(TNoltTokenizerBase* sender, const std::string& argument, bool once);
  void HintStep(TNoltTokenizerBase* sender, const std::string& text);
  bool HandleIgnored(const std::string& directive, const TDocPos& pos);
  bool HandleOption(const std::string& directive, const std::string& argument, const TDocPos& pos);

  THandlers FFunctions;
  THandlers FMacros;
};
