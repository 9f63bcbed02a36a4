/*
 * Carries out the directives that tokenizers meet in script text. HandleDirective offers each one
 * to the host, passes over all but the nesting inside a skipped block, and otherwise runs the step
 * for its name, with unmatched names tried as option switches. Conditionals is the stack that
 * links the opening, else and endif steps, so they must arrive in nesting order. Macros, defines
 * and includes produce text by pushing another tokenizer on the stream's stack, so their result is
 * read next as script source. {$IF} first replaces its function calls by True or False and then
 * evaluates what is left as a temporary document.
 */
#include "engine/compiler/nlpreprocessor.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "engine/foundation/nlmessages.h"

namespace {

// One row of NOLT_OPTION_DIRECTIVES. Short is an empty string, not null, for an option with no
// letter, because FindOption reads its first character. Names are lower case, so callers must
// lower the directive before the search.
struct TOptionDirective {
  uint32_t Bit;
  const char* Short;
  const char* Long;
};
constexpr TOptionDirective OptionDirectives[] = {
#define NOLT_ENUMERATE(bit, shortName, longName) {bit, shortName, longName},
    NOLT_OPTION_DIRECTIVES(NOLT_ENUMERATE)
#undef NOLT_ENUMERATE
};

// The check on *o.Short keeps an empty directive from matching the first option that has no
// letter. With longOnly a single letter finds nothing, so {$IFDEF R} asks for a define named R and
// not for range checks.
const TOptionDirective* FindOption(const std::string& directive, bool longOnly) {
  for (const TOptionDirective& o : OptionDirectives)
    if (directive == o.Long || (!longOnly && *o.Short && directive == o.Short)) return &o;
  return nullptr;
}

// Without the leading and trailing bytes 0 to 32.
std::string Trim(const std::string& s) {
  // The casts matter where char is signed: a UTF-8 byte of 128 or more would be negative there,
  // count as <= 32 and be cut off. Text made up of blanks alone gives an empty string.
  size_t a = 0, b = s.size();
  while (a < b && static_cast<uint8_t>(s[a]) <= 32) ++a;
  while (b > a && static_cast<uint8_t>(s[b - 1]) <= 32) --b;
  return s.substr(a, b - a);
}

// A script string literal of the text: a quote in a file name or an
// environment value must not end the literal and change the code.
std::string Quoted(const std::string& text) {
  // it's becomes 'it''s', and empty text becomes '', which is still a complete literal.
  std::string result = "'";
  for (char c : text) {
    result += c;
    if (c == '\'') result += '\'';
  }
  return result + "'";
}

// ASCII only and independent of the locale; bytes of a multi-byte character end an identifier.
bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The overload with an error code is used so that a path that cannot be examined counts as no file
// instead of raising a filesystem error. A directory is no file either.
bool IsFile(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

// The directory part of a file name with its trailing "/"; "/" for a name
// without one.
std::string DirectoryOf(const std::string& fileName) {
  const size_t slash = fileName.rfind('/');
  return (slash == std::string::npos ? std::string() : fileName.substr(0, slash)) + "/";
}

// The local date and time as days since 1899-12-30 with the time of day as
// fraction.
long double NowAsDateTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // tm_gmtoff is the offset east of UTC in seconds, daylight saving included, so adding it turns
  // UTC seconds into local ones. The milliseconds are added apart because time_t holds whole
  // seconds.
  const long double localSeconds = static_cast<long double>(seconds + local.tm_gmtoff) + ms / 1000.0L;
  // 25569 is the number of days from 1899-12-30 to 1970-01-01. Noon on 1970-01-01 has 43200 local
  // seconds and gives 25569.5.
  return 25569.0L + localSeconds / 86400.0L;
}

}  // namespace

TNoltPreprocessor::TNoltPreprocessor(TNoltTokenizerBase* tokenizer, bool ownsTokenizer)
    : TNoltTokenStream(tokenizer, ownsTokenizer) {
  // The handlers work through the sender they are given and capture nothing. hasDeclaration and
  // CurrentMethodName are therefore called on the finished object, and a derived class's overrides
  // are the ones that answer.
  auto function = [](TNoltPreprocessor* sender, const std::string& name, const std::string& argument,
                     std::string& value) { return sender->DefaultPreprocessorFunction(name, argument, value); };
  for (const char* name : {"DEFINED", "DECLARED", "FILEEXISTS", "INCLUDED"}) addPreprocessorFunction(name, function);
  auto macro = [](TNoltPreprocessor* sender, const std::string& name, const std::string& argument,
                  std::string& value) { return sender->DefaultPreprocessorMacro(name, argument, value); };
  for (const char* name :
       {"FILE", "DIR", "ENV", "INCLUDEDFILE", "INCLUDEDFILES", "TICKCOUNT", "LINE", "NOW", "FUNC"})
    addPreprocessorMacro(name, macro);
}

// Defaults for use without a compiler: nothing is declared and nothing is a parameter, so
// {$IFDECL} and {$IFPARAM} blocks are skipped while {$IFNDECL} blocks are read.
bool TNoltPreprocessor::hasDeclaration(const std::string&) { return false; }
bool TNoltPreprocessor::isParameter(const std::string&) { return false; }
std::string TNoltPreprocessor::CurrentMethodName() { return ""; }

bool TNoltPreprocessor::EvaluateCondition(const TDocPos& pos) {
  NoltException("Cannot be evaluated as constant", pos);
}

// --- Defines

bool TNoltPreprocessor::hasDefine(const std::string& name) const {
  const std::string upper = NoltUpperCase(name);
  for (const TNoltDefine& d : Defines)
    if (d.Name == upper) return true;
  return false;
}

bool TNoltPreprocessor::hasBaseDefine(const std::string& name) const {
  const std::string upper = NoltUpperCase(name);
  for (const TNoltDefine& d : BaseDefines)
    if (d.Name == upper) return true;
  return false;
}

// The first value given to a base define stays: adding the name again changes nothing, unlike
// addDefine, where a later non-empty value replaces the old one.
void TNoltPreprocessor::addBaseDefine(const std::string& name, const std::string& value) {
  if (!hasBaseDefine(name)) BaseDefines.push_back({NoltUpperCase(name), value});
}

void TNoltPreprocessor::addDefine(const std::string& name, const std::string& value) {
  const std::string upper = NoltUpperCase(name);
  for (TNoltDefine& d : Defines)
    if (d.Name == upper) {
      // A define without value keeps the value already there.
      if (!value.empty()) d.Value = value;
      return;
    }
  Defines.push_back({upper, value});
}

bool TNoltPreprocessor::IsDefined(const std::string& name) const {
  if (hasDefine(name) || hasBaseDefine(name)) return true;
  // Only the long name of an option is tested: RangeChecks looks at bit 1 of the option set.
  const TOptionDirective* option = FindOption(NoltLowerCase(name), true);
  return option && hasOption(option->Bit);
}

// --- Conditionals

void TNoltPreprocessor::pushConditional(bool eval, const TDocPos& pos) { Conditionals.push_back({eval, pos}); }

// Returns where the conditional was opened. The empty check has to come first, since back() on an
// empty vector is undefined.
TDocPos TNoltPreprocessor::popConditional() {
  if (Conditionals.empty()) NoltException("Found conditional without matching opening statement", DocPos());
  const TDocPos pos = Conditionals.back().Pos;
  Conditionals.pop_back();
  return pos;
}

void TNoltPreprocessor::CheckConditionalsClosed() const {
  if (!Conditionals.empty()) NoltException("Conditional statement not properly closed", Conditionals.back().Pos);
}

// --- Functions and macros

void TNoltPreprocessor::AddHandler(THandlers& handlers, const std::string& name, TPreprocessorHandler handler) {
  // Keys are stored in upper case because the searches compare them with upper-cased script text.
  // A second handler of the same name would be hidden behind the first, so it is refused.
  // Functions and macros are separate lists and may share a name.
  const std::string key = NoltUpperCase(name);
  for (const auto& entry : handlers)
    if (entry.first == key) NoltExceptionFmt("Duplicate declaration \"%s\"", {key});
  handlers.emplace_back(key, std::move(handler));
}

void TNoltPreprocessor::addPreprocessorFunction(const std::string& name, TPreprocessorHandler handler) {
  AddHandler(FFunctions, name, std::move(handler));
}

void TNoltPreprocessor::addPreprocessorMacro(const std::string& name, TPreprocessorHandler handler) {
  AddHandler(FMacros, name, std::move(handler));
}

bool TNoltPreprocessor::DefaultPreprocessorFunction(const std::string& name, const std::string& argument,
                                                    std::string& value) {
  bool result;
  if (name == "DEFINED") {
    // Only the current defines: a base define removed by {$UNDEF} is gone.
    result = hasDefine(argument);
  } else if (name == "DECLARED") {
    result = hasDeclaration(argument);
  } else if (name == "FILEEXISTS") {
    const TNoltTokenizerBase* t = Tokenizer();
    // The name is tried as written, then beside the current document. Unlike ResolveFile this asks
    // neither OnFindFile nor the outer documents.
    result = IsFile(argument) || (t && IsFile(DirectoryOf(t->FileName) + argument));
  } else if (name == "INCLUDED") {
    const std::string resolved = ResolveFile(argument);
    result = std::find(IncludedFiles.begin(), IncludedFiles.end(), resolved) != IncludedFiles.end();
  } else {
    return false;
  }
  // The answer is text because it is put into the {$IF} expression in place of the call.
  value = result ? "True" : "False";
  return true;
}

bool TNoltPreprocessor::DefaultPreprocessorMacro(const std::string& name, const std::string& argument,
                                                 std::string& value) {
  const TNoltTokenizerBase* t = Tokenizer();
  const std::string fileName = t ? t->FileName : "";
  if (name == "FILE") {
    value = Quoted(fileName);
  } else if (name == "DIR") {
    value = Quoted(DirectoryOf(fileName));
  } else if (name == "LINE") {
    value = "UInt32(" + std::to_string(DocPos().Line) + ")";
  } else if (name == "NOW") {
    value = "TDateTime(" + FloatToStrDot(NowAsDateTime()) + ")";
  } else if (name == "ENV") {
    const char* env = std::getenv(argument.c_str());
    // A variable that is not set gives the literal '', so the code around the macro still has an
    // operand.
    value = Quoted(env ? env : "");
  } else if (name == "TICKCOUNT") {
    // The steady clock does not follow changes of the system time, so differences between two
    // values are usable, but a single value is no date.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    value = "UInt64(" + std::to_string(ms.count()) + ")";
  } else if (name == "FUNC") {
    value = Quoted(CurrentMethodName());
  } else if (name == "INCLUDEDFILE") {
    value.clear();
    // Compares the bare file name, with case, and takes the first match: unit.inc finds
    // /lib/unit.inc. For a path without a slash, rfind gives npos, and npos + 1 wraps to 0, so the
    // whole name is compared. With no match value stays empty and the macro inserts nothing.
    for (const std::string& f : IncludedFiles)
      if (f.substr(f.rfind('/') + 1) == argument) {
        value = Quoted(f);
        break;
      }
  } else if (name == "INCLUDEDFILES") {
    value = "TStringArray([";
    // Two files give TStringArray(['/a.inc', '/b.inc']); none gives TStringArray([]).
    for (size_t i = 0; i < IncludedFiles.size(); ++i) value += (i ? ", " : "") + Quoted(IncludedFiles[i]);
    value += "])";
  } else {
    return false;
  }
  return true;
}

// Handles one function at a time, in registration order, over the whole text. For "not
// DEFINED(FOO)" with FOO defined, at is 4, open 11 and close 15, which leaves "not True" with the
// search going on from 8. Names are found in an upper-cased copy, while arguments are cut from the
// text itself and keep their case.
std::string TNoltPreprocessor::ReplacePreprocessorFunctions(const std::string& expression, const TDocPos& pos) {
  std::string text = expression;
  for (const auto& [key, handler] : FFunctions) {
    size_t from = 0;
    for (;;) {
      // A call is the whole name directly followed by "(": MYDEFINED(X)
      // calls no DEFINED.
      const std::string upper = NoltUpperCase(text);
      size_t at = upper.find(key + "(", from);
      while (at != std::string::npos && at > 0 && IsIdentChar(upper[at - 1])) at = upper.find(key + "(", at + 1);
      if (at == std::string::npos) break;
      const size_t open = at + key.size();
      // The first ")" ends the call, so an argument cannot contain one. A call that is never
      // closed is left in the text for the expression parser.
      const size_t close = text.find(')', open);
      if (close == std::string::npos) break;
      std::string value;
      if (!handler(this, key, Trim(text.substr(open + 1, close - open - 1)), value))
        NoltExceptionFmt("Cannot evalulate preprocessor function \"%s\"", {key}, pos);
      text = text.substr(0, at) + value + text.substr(close + 1);
      // Continuing after the inserted value keeps a handler whose result contains its own name
      // from being called for ever.
      from = at + value.size();
    }
  }
  return text;
}

bool TNoltPreprocessor::EvalCondition(const std::string& expression, const TDocPos& pos) {
  const std::string text = ReplacePreprocessorFunctions(expression, pos);
  // The tokenizer keeps the address of this local copy, so the document must be popped before the
  // function returns.
  const TDocPos at = pos;
  auto* tokenizer = new TNoltTokenizerString(text);
  // Every error inside the expression is reported at the directive.
  tokenizer->OverridePos = &at;
  TNoltPushedDocumentPtr pushed = pushTokenizer(tokenizer, true);
  bool result;
  try {
    result = EvaluateCondition(at);
  } catch (...) {
    // The stack is restored on failure too; otherwise whoever handles the error would go on
    // reading from the expression.
    popTokenizer(std::move(pushed));
    throw;
  }
  popTokenizer(std::move(pushed));
  return result;
}

// "env(HOME)" gives the name ENV and the argument HOME. The last ")" closes the argument here, so
// it may contain parentheses. Handlers are searched before defines, so a define named LINE is not
// reached as a macro.
void TNoltPreprocessor::ExpandMacro(const std::string& text, const TDocPos& pos) {
  std::string name = text, argument;
  const size_t open = text.find('(');
  const size_t close = text.rfind(')');
  if (open != std::string::npos && close != std::string::npos && close > open) {
    argument = text.substr(open + 1, close - open - 1);
    name = text.substr(0, open);
  }
  name = NoltUpperCase(Trim(name));
  for (const auto& [key, handler] : FMacros)
    if (key == name) {
      std::string value;
      if (handler(this, name, argument, value) && !value.empty()) pushIncludeLevel(new TNoltTokenizerString(value));
      return;
    }
  for (const TNoltDefine& d : Defines)
    if (d.Name == name) {
      pushIncludeLevel(new TNoltTokenizerString(d.Value));
      return;
    }
  NoltExceptionFmt("Unknown declaration \"%s\"", {name}, pos);
}

// Taken by value because OnFindFile may rewrite it. Backslashes are replaced after that call, so
// names supplied by the host are covered as well.
std::string TNoltPreprocessor::ResolveFile(std::string fileName) {
  if (fileName.empty()) return "";
  if (OnFindFile) OnFindFile(this, fileName);
  std::replace(fileName.begin(), fileName.end(), '\\', '/');
  if (IsFile(fileName)) return fileName;
  for (int32_t i = TokenizerIndex(); i >= 0; --i) {
    const TNoltTokenizerBase* t = Tokenizers()[i];
    if (!t) continue;
    const size_t slash = t->FileName.rfind('/');
    // With the document /src/main.pas, util.inc becomes /src/util.inc. A document name without a
    // slash adds no directory, so the candidate is the plain name.
    const std::string candidate = t->FileName.substr(0, slash == std::string::npos ? 0 : slash + 1) + fileName;
    if (IsFile(candidate)) return candidate;
  }
  return "";
}

// --- Directives

bool TNoltPreprocessor::HandleDirective(TNoltTokenizerBase* sender, const std::string& directive,
                                        const std::string& argument) {
  // The host is asked before the skip test and so also sees directives in skipped blocks; inIgnore
  // tells it which those are.
  if (OnHandleDirective && OnHandleDirective(this, directive, argument, sender->InPeek, InIgnore())) return true;
  const TDocPos pos = sender->DocPos();
  const std::string name = NoltLowerCase(directive);
  const std::string arg = Trim(argument);
  // Must come before the steps below: in a skipped block no {$IF} expression is evaluated, no file
  // is opened and no {$ERROR} is raised.
  if (InIgnore()) return HandleIgnored(name, pos);

  if (name == "else") ElseStep();
  else if (name == "endif") popConditional();
  else if (name == "if") pushConditional(EvalCondition(arg, pos), pos);
  else if (name == "ifdef") pushConditional(IsDefined(arg), pos);
  else if (name == "ifndef") pushConditional(!IsDefined(arg), pos);
  else if (name == "ifdecl") pushConditional(hasDeclaration(arg), pos);
  else if (name == "ifndecl") pushConditional(!hasDeclaration(arg), pos);
  else if (name == "ifparam") pushConditional(isParameter(arg), pos);
  else if (name == "define" || name == "undef") DefineStep(arg, name == "undef");
  else if (name == "macro") ExpandMacro(arg, pos);
  else if (name == "i" || name == "include" || name == "include_once") IncludeStep(sender, arg, name == "include_once");
  else if (name == "hint") HintStep(sender, arg);
  else if (name == "error") NoltExceptionFmt("User defined error: \"%s\"", {arg}, pos);
  else return HandleOption(name, arg, pos);
  return true;
}

// A nested opening directive pushes false without looking at its condition, so that its own endif
// closes it and not the skipped block around it.
bool TNoltPreprocessor::HandleIgnored(const std::string& directive, const TDocPos& pos) {
  // Only the nesting is followed; every other directive is passed over.
  if (directive == "else") ElseStep();
  else if (directive == "endif") popConditional();
  else if (directive == "ifdef" || directive == "ifndef" || directive == "ifdecl" || directive == "ifndecl" ||
           directive == "ifparam" || directive == "if")
    pushConditional(false, pos);
  return true;
}

bool TNoltPreprocessor::HandleOption(const std::string& directive, const std::string& argument, const TDocPos& pos) {
  const std::string value = NoltLowerCase(argument);
  if (directive == "a" || directive == "align") {
    int alignment;
    // "on" stands for 8 and "off" for 1. atoi gives 0 for text that is no number, which the check
    // below rejects.
    if (value == "on") alignment = 8;
    else if (value == "off") alignment = 1;
    else alignment = std::atoi(value.c_str());
    if (alignment != 1 && alignment != 2 && alignment != 4 && alignment != 8 && alignment != 16)
      NoltException("Invalid condition", pos);
    setCurrentAlignment(static_cast<uint8_t>(alignment));
    return true;
  }
  const TOptionDirective* option = FindOption(directive, false);
  // False tells the caller that nobody knew the directive; a known option with a bad value raises
  // instead.
  if (!option) return false;
  // For "r" with "+", bit 1 gives the mask 2, which is set without touching the other options.
  if (value == "on" || value == "+") setCurrentOptions(getOptions() | (1u << option->Bit));
  else if (value == "off" || value == "-") setCurrentOptions(getOptions() & ~(1u << option->Bit));
  else NoltException("Invalid condition", pos);
  return true;
}

void TNoltPreprocessor::ElseStep() {
  if (Conditionals.empty()) NoltException("Found conditional without matching opening statement", DocPos());
  const TNoltConditional top = Conditionals.back();
  Conditionals.pop_back();
  // Taken after the pop, so an else inside a skipped block stays false.
  pushConditional(!(InIgnore() || top.Eval), top.Pos);
}

// "Size := 4 * 2" defines Size with the value "4 * 2". Without ":=" the whole argument is the name
// and the value is empty. Undefining an unknown name does nothing.
void TNoltPreprocessor::DefineStep(const std::string& argument, bool undefine) {
  if (undefine) {
    const std::string upper = NoltUpperCase(argument);
    std::erase_if(Defines, [&](const TNoltDefine& d) { return d.Name == upper; });
    return;
  }
  std::string name = argument, value;
  if (const size_t assign = argument.find(":="); assign != std::string::npos) {
    name = Trim(argument.substr(0, assign));
    value = Trim(argument.substr(assign + 2));
  }
  if (name.empty()) NoltException("Invalid evaluation", DocPos());
  addDefine(name, value);
}

void TNoltPreprocessor::IncludeStep(TNoltTokenizerBase* sender, const std::string& argument, bool once) {
  std::string file = ResolveFile(argument);
  if (!IsFile(file)) NoltExceptionFmt("File \"%s\" not found", {argument}, sender->DocPos());
  // One absolute spelling without "." and ".." parts is what the include_once test and the cycle
  // test compare. IncludedFiles holds the same form.
  file = std::filesystem::absolute(file).lexically_normal().string();
  if (once && std::find(IncludedFiles.begin(), IncludedFiles.end(), file) != IncludedFiles.end()) return;
  // A file that is still being read would be read again for ever; links and
  // other spellings of one file end at the depth limit.
  for (int32_t i = 0; i <= TokenizerIndex(); ++i) {
    const TNoltTokenizerBase* t = Tokenizers()[static_cast<size_t>(i)];
    if (t && !t->FileName.empty() && std::filesystem::absolute(t->FileName).lexically_normal() == file)
      NoltExceptionFmt("Include cycle \"%s\"", {file}, sender->DocPos());
  }
  if (TokenizerIndex() + 1 > MaxIncludeDepth)
    NoltExceptionFmt("Includes nested too deeply (more than %d levels)", {MaxIncludeDepth}, sender->DocPos());
  // Files met while looking ahead are listed when the text is really read.
  if (!sender->InPeek) IncludedFiles.push_back(file);
  const size_t above = static_cast<size_t>(TokenizerIndex() + 1);
  // The stack can still hold a tokenizer above the current level. It is used again if it reads the
  // same file; otherwise a new one is made.
  TNoltTokenizerBase* tokenizer = above < Tokenizers().size() ? Tokenizers()[above] : nullptr;
  if (!tokenizer || tokenizer->FileName != file) tokenizer = new TNoltTokenizerFile(file);
  pushIncludeLevel(tokenizer);
}

// The position is stored with a waiting hint because the tokenizer will have moved on by the time
// it is given.
void TNoltPreprocessor::HintStep(TNoltTokenizerBase* sender, const std::string& text) {
  const std::string message = NoltFormat("User defined hint: \"%s\"", {text});
  // A hint met while looking ahead waits: it is given once, either when the
  // look-ahead is kept or when the text is read again.
  if (sender->InPeek) FPendingHints.emplace_back(message, sender->DocPos());
  else Hint(message, sender->DocPos());
}
