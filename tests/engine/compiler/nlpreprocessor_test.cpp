/*
 * Runs the preprocessor over short texts and temporary files and compares the tokens that survive,
 * the errors raised and the state left behind. TTestPreprocessor supplies the two things the base
 * class asks of a compiler, evaluating a condition and knowing declarations. Most cases go through
 * its ReadAll, which joins the significant tokens with blanks, while others step with Next and
 * Peek to see when a directive takes effect. The tests that include files share a fixture that
 * builds a small directory tree and removes it again.
 */
#include "engine/compiler/nlpreprocessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/foundation/nlmessages.h"

namespace {

// Stands in for the compiler's expression parser in {$IF}: reads
// [not] True|False.
class TTestPreprocessor : public TNoltPreprocessor {
public:
  explicit TTestPreprocessor(const std::string& text, const std::string& fileName = "")
      : TNoltPreprocessor(new TNoltTokenizerString(text, fileName)) {
    // The define is added before Reset, so that reading starts from a base state that already has
    // it.
    addBaseDefine("Nolt");
    Reset();
  }

  // Accepts only the words True and False, so a call such as DEFINED(X) must already have been
  // replaced by its result when this runs. Whatever it cannot read is reported at the position
  // passed in.
  bool EvaluateCondition(const TDocPos& pos) override {
    bool negate = false;
    while (Next() == tk_op_NOT) negate = !negate;
    // Saved before the check below calls Next, which moves on to the following token. That Next
    // must give tk_NULL, so text after the word makes the condition invalid.
    const std::string word = NoltLowerCase(TokString());
    if (Tok() != tk_Identifier || (word != "true" && word != "false") || Next() != tk_NULL)
      NoltException("Boolean expression expected", pos);
    // Inequality applies the negation: for "not True" both sides are true and the result is false.
    return (word == "true") != negate;
  }
  // Exact lookup, so letter case counts here.
  bool hasDeclaration(const std::string& name) override { return Declared.count(name) > 0; }

  // The significant tokens up to the end, separated by blanks.
  std::string ReadAll() {
    std::string out;
    while (Next() != tk_NULL) out += (out.empty() ? "" : " ") + TokString();
    return out;
  }

  // Filled by a test before it starts reading, as {$IFDECL} consults it when the directive is
  // reached.
  std::set<std::string> Declared;
};

std::string Read(const std::string& text, uint32_t options = 0) {
  TTestPreprocessor pp(text);
  // Set after construction, because the constructor's Reset would bring the options back to their
  // base values.
  pp.setOptions(options);
  return pp.ReadAll();
}

std::string ErrorOf(const std::string& text) {
  TTestPreprocessor pp(text);
  try {
    pp.ReadAll();
    // Needed for conditionals still open at the end. A text without error returns an empty string.
    pp.CheckConditionalsClosed();
  } catch (const nlException& e) {
    return e.Message();
  }
  return "";
}

TEST(Preprocessor, DefinesAndConditionals) {
  // A DEFINE without a value keeps the one already there, so X stays 5, while a new value replaces
  // it. A second ELSE switches off again and yields only b. Text after the closing parenthesis,
  // even a blank, makes the DEFINED row false. Macros with an empty value add no token at all.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{$DEFINE A}{$IFDEF A}yes{$ELSE}no{$ENDIF}", "yes"},
      {"{$IFNDEF A}yes{$ELSE}no{$ENDIF}", "yes"},
      {"{$IFDEF nolt}a{$ENDIF}", "a"},
      // A removed base define still tests as defined, but not for DEFINED().
      {"{$UNDEF Nolt}{$IFDEF Nolt}a{$ENDIF}{$IF DEFINED(Nolt)}b{$ENDIF}", "a"},
      {"{$DEFINE X := 5}{$DEFINE X}{$MACRO X}", "5"},
      {"{$DEFINE X := 5}{$DEFINE X := 6}{$MACRO X}", "6"},
      {"{$DEFINE  A B }{$IFDEF A B}y{$ENDIF}", "y"},
      // DEFINED matches the whole name and trims its argument.
      {"{$DEFINE X}{$IF DEFINED( X )}y{$ELSE}n{$ENDIF}", "y"},
      {"{$IF not DEFINED(Y)}y{$ENDIF}", "y"},
      {"{$IF DEFINED(Y) }y{$ELSE}n{$ENDIF}", "n"},
      // Inside a skipped block unknown directives pass and nesting stays false.
      {"{$IFDEF NO}{$FOO}{$IFDEF NOLT}a{$ELSE}b{$ENDIF}{$ENDIF}c", "c"},
      {"{$IFDEF NO}a{$ELSE}b{$ELSE}c{$ENDIF}", "b"},
      {"{$IFDEF NO}{$IF garbage}x{$ENDIF}{$ENDIF}y", "y"},
      {"{$IFDECL Known}k{$ENDIF}{$IFNDECL Other}o{$ENDIF}", "o"},
      {"{$DEFINE E}{$MACRO E}z", "z"},
      {"a{$MACRO INCLUDEDFILE(none.inc)}b", "a b"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Read(text), expected) << text;

  // OptionBitHints is a bit number, so it is shifted to make a mask. The option shows up as a
  // define under its long name only, not as H.
  EXPECT_EQ(Read("{$IFDEF HINTS}y{$ENDIF}{$IFDEF H}h{$ENDIF}", 1u << OptionBitHints), "y");
  EXPECT_EQ(Read("{$IFDEF HINTS}y{$ENDIF}"), "");

  TTestPreprocessor declared("{$IFDECL Known}k{$ENDIF}");
  declared.Declared.insert("Known");
  EXPECT_EQ(declared.ReadAll(), "k");

  TTestPreprocessor line("\n\n\n\n  {$MACRO LINE}");
  EXPECT_EQ(line.ReadAll(), "UInt32 ( 5 )");
}

TEST(Preprocessor, Errors) {
  // Columns point at the argument, or at the closing brace where there is none: "oops" starts at
  // column 9, and the brace of "{$ENDIF}" is at 8. MYDEFINED must not be taken for DEFINED, so it
  // reaches the evaluator unreplaced and fails there.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{$ERROR oops}", "User defined error: \"oops\" at line 1, column 9"},
      {"x\n {$IFDEF X}a", "Conditional statement not properly closed at line 2, column 10"},
      {"{$ENDIF}", "Found conditional without matching opening statement at line 1, column 8"},
      {"{$ELSE}", "Found conditional without matching opening statement at line 1, column 7"},
      {"{$DEFINE := 1}", "Invalid evaluation at line 1, column 10"},
      {"{$MACRO Y}", "Unknown declaration \"Y\" at line 1, column 9"},
      {"{$ALIGN 3}", "Invalid condition at line 1, column 9"},
      {"{$R}", "Invalid condition at line 1, column 4"},
      {"{$I nope.inc}", "File \"nope.inc\" not found at line 1, column 5"},
      {"{$FOO}", "Unknown compiler directive at line 1, column 6"},
      {"{$IF MYDEFINED(X)}{$ENDIF}", "Boolean expression expected at line 1, column 6"},
      {"{$IF}{$ENDIF}", "Boolean expression expected at line 1, column 5"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ErrorOf(text), expected) << text;

  TTestPreprocessor failing("{$IF BROKEN(1)}{$ENDIF}");
  // Returning false means the function could not be evaluated, which is different from a false
  // condition. It is registered in lower case and found in upper case, and the message keeps the
  // script's spelling.
  failing.addPreprocessorFunction("broken", [](TNoltPreprocessor*, const std::string&, const std::string&,
                                               std::string&) { return false; });
  try {
    failing.ReadAll();
    FAIL();
  } catch (const nlException& e) {
    EXPECT_EQ(e.Error(), "Cannot evalulate preprocessor function \"BROKEN\"");
  }
  EXPECT_THROW(failing.addPreprocessorMacro("file", {}), nlException);
}

TEST(Preprocessor, OptionsAndAlignment) {
  TTestPreprocessor pp("{$R+}{$ALIGN ON}a{$A 2}{$h on}b{$RANGECHECKS -}{$LOOSESEMICOLON ON}");
  // Starts from 1 so that the 8 set by {$ALIGN ON} shows as a change.
  pp.setAlignment(1);
  // Directives in front of a token run during the Next that delivers it, so this call applies
  // {$R+} and {$ALIGN ON} and leaves the later ones alone.
  EXPECT_EQ(pp.Next(), tk_Identifier);
  EXPECT_TRUE(pp.hasOption(1));
  EXPECT_EQ(pp.getAlignment(), 8);
  pp.Next();
  EXPECT_EQ(pp.getAlignment(), 2);
  EXPECT_TRUE(pp.hasOption(OptionBitHints));
  // Reaches the end of the text and runs the last two directives on the way. RANGECHECKS is the
  // long name for the option that R switched on.
  pp.Next();
  EXPECT_FALSE(pp.hasOption(1));
  EXPECT_TRUE(pp.hasOption(OptionBitLooseSemicolon));
  // Reset brings back the base values.
  pp.Reset();
  EXPECT_EQ(pp.getOptions(), 0u);
  EXPECT_EQ(pp.getAlignment(), pp.getBaseAlignment());
}

TEST(Preprocessor, MacrosQuoteWhatTheyInsert) {
  // The macros insert source text, so a quote inside a value has to be doubled or it would end the
  // literal early. The path contains one for that reason.
  TTestPreprocessor pp("x", "/work/it's/main.tavik");
  pp.Next();
  std::string value;
  ASSERT_TRUE(pp.DefaultPreprocessorMacro("FILE", "", value));
  EXPECT_EQ(value, "'/work/it''s/main.tavik'");
  ASSERT_TRUE(pp.DefaultPreprocessorMacro("DIR", "", value));
  EXPECT_EQ(value, "'/work/it''s/'");
  // The last argument overwrites a value the environment may already have.
  setenv("NOLT_TEST_ENV", "a'b", 1);
  ASSERT_TRUE(pp.DefaultPreprocessorMacro("ENV", "NOLT_TEST_ENV", value));
  EXPECT_EQ(value, "'a''b'");
  // Set by hand, so no files are needed. INCLUDEDFILE then finds the full path from the bare file
  // name.
  pp.IncludedFiles = {"/a/x'.inc", "/b/y.inc"};
  ASSERT_TRUE(pp.DefaultPreprocessorMacro("INCLUDEDFILES", "", value));
  EXPECT_EQ(value, "TStringArray(['/a/x''.inc', '/b/y.inc'])");
  ASSERT_TRUE(pp.DefaultPreprocessorMacro("INCLUDEDFILE", "y.inc", value));
  EXPECT_EQ(value, "'/b/y.inc'");
  // An unknown macro is reported by the return value, not by an exception.
  EXPECT_FALSE(pp.DefaultPreprocessorMacro("NOPE", "", value));

  TTestPreprocessor unnamed("x");
  ASSERT_TRUE(unnamed.DefaultPreprocessorMacro("DIR", "", value));
  EXPECT_EQ(value, "'/'");
  ASSERT_TRUE(unnamed.DefaultPreprocessorMacro("NOW", "", value));
  EXPECT_TRUE(value.starts_with("TDateTime(4")) << value;  // days since 1899: 46000 and more
}

// Gives every test its own set of include files, written anew before it and deleted after it.
class PreprocessorFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's directory.
    Dir = std::filesystem::path(::testing::TempDir()) / ("nlpp_" + std::to_string(getpid()));
    std::filesystem::create_directories(Dir / "sub");
    Write("a.inc", "inc");
    // c.inc is named without a directory, so it is found only when the search starts beside b.inc
    // and not beside the main file.
    Write("sub/b.inc", "{$I c.inc}b");
    Write("sub/c.inc", "c");
    Write("last.inc", "{$I c.inc}");
    Write("close.inc", "{$ENDIF}");
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  // The temporary stream is destroyed at the end of the statement, so the file is complete and
  // closed before it is read.
  void Write(const std::string& name, const std::string& text) { std::ofstream(Dir / name) << text; }
  // SetUp does not create this file. The name serves as the place from which includes are
  // resolved, while the text itself is passed as a string.
  std::string Main() const { return (Dir / "main.tavik").string(); }

  std::filesystem::path Dir;
};

TEST_F(PreprocessorFiles, IncludesResolveNextToTheIncluder) {
  // Gives inc, x, then nothing for the once-include because a.inc was read already, then y and inc
  // again. The backslash works as a separator, and b.inc brings c before its own b.
  TTestPreprocessor pp("{$I a.inc} x {$INCLUDE_ONCE a.inc} y {$I a.inc} {$I sub\\b.inc} end", Main());
  EXPECT_EQ(pp.ReadAll(), "inc x y inc c b end");
  const std::string a = (Dir / "a.inc").string();
  // A plain include is recorded each time, hence a.inc twice; the skipped once-include leaves no
  // record.
  EXPECT_EQ(pp.IncludedFiles,
            (TStringArray{a, a, (Dir / "sub/b.inc").string(), (Dir / "sub/c.inc").string()}));

  TTestPreprocessor included("{$I a.inc}{$IF INCLUDED(a.inc)}y{$ENDIF}{$IF FILEEXISTS(sub/c.inc)}f{$ENDIF}", Main());
  EXPECT_EQ(included.ReadAll(), "inc y f");

  // A conditional may open in one file and close in another.
  TTestPreprocessor split("{$IFDEF NOLT}a{$I close.inc}b", Main());
  EXPECT_EQ(split.ReadAll(), "a b");
  EXPECT_NO_THROW(split.CheckConditionalsClosed());
}

TEST_F(PreprocessorFiles, IncludeCyclesAndDepthEnd) {
  Write("self.inc", "x {$I self.inc}");
  // Reaches pong.inc by a detour through sub. The cycle must still be recognised when ping.inc
  // comes round again, and the message shows its path without the detour.
  Write("ping.inc", "{$I sub/../pong.inc}");
  Write("pong.inc", "{$I ping.inc}");
  // Writes d0 to d100, each including the next. The file d101 does not exist, so the expected
  // message also shows that the depth limit strikes before the missing file is looked for.
  for (int i = 0; i <= 100; ++i) Write("d" + std::to_string(i) + ".inc", "{$I d" + std::to_string(i + 1) + ".inc}");
  const struct {
    std::string Text, Message;
  } cases[] = {
      {"{$I self.inc}", "Include cycle \"" + (Dir / "self.inc").string() + "\""},
      {"{$I ping.inc}", "Include cycle \"" + (Dir / "ping.inc").string() + "\""},
      {"{$I main.tavik}", "Include cycle \"" + Main() + "\""},
      {"{$I d0.inc}", "Includes nested too deeply (more than 100 levels)"},
  };
  // Has to exist on disk, or including the main file from itself would fail as not found instead
  // of as a cycle.
  Write("main.tavik", "");
  for (const auto& c : cases) {
    TTestPreprocessor pp(c.Text, Main());
    try {
      pp.ReadAll();
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << c.Text;
    } catch (const std::exception& e) {
      // Looks for a part of the message, since the full text may carry more around it.
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
  // Once-includes of a file still being read stop there quietly.
  Write("once.inc", "o{$INCLUDE_ONCE once.inc}");
  TTestPreprocessor once("{$INCLUDE_ONCE once.inc}{$INCLUDE_ONCE once.inc}.", Main());
  EXPECT_EQ(once.ReadAll(), "o .");
}

TEST_F(PreprocessorFiles, IncludeEndingWithItsIncluder) {
  // Both texts end at the include: the stream pops through to the end.
  TTestPreprocessor pp("x{$I last.inc}", Main());
  // last.inc asks for c.inc, which lies in sub and not beside it; the handler redirects the lookup
  // by changing the name in place.
  pp.OnFindFile = [](TNoltPreprocessor*, std::string& name) {
    if (name == "c.inc") name = "sub/c.inc";
  };
  EXPECT_EQ(pp.Next(), tk_Identifier);
  // One call passes through last.inc into c.inc before it finds a token.
  EXPECT_EQ(pp.Next(), tk_Identifier);
  EXPECT_EQ(pp.TokString(), "c");
  EXPECT_EQ(pp.Next(), tk_NULL);
  // Asking again at the end keeps giving tk_NULL, and index 0 shows that both includes were
  // popped.
  EXPECT_EQ(pp.Next(), tk_NULL);
  EXPECT_EQ(pp.TokenizerIndex(), 0);
}

TEST_F(PreprocessorFiles, LookAheadIntoAnIncludeIsUndone) {
  TTestPreprocessor pp("x {$I a.inc}", Main());
  pp.Next();
  EXPECT_EQ(pp.Peek(), tk_Identifier);
  // The peek had to open a.inc to see its token. Both the record and the position in the stream
  // are put back, so the Next below includes the file for real and records it once.
  EXPECT_TRUE(pp.IncludedFiles.empty());
  EXPECT_EQ(pp.TokenizerIndex(), 0);
  EXPECT_EQ(pp.Next(), tk_Identifier);
  EXPECT_EQ(pp.TokString(), "inc");
  EXPECT_EQ(pp.IncludedFiles.size(), 1u);
  EXPECT_EQ(pp.LastTok(), tk_Identifier);
  EXPECT_EQ(pp.Next(), tk_NULL);
}

TEST(Preprocessor, LookAheadRunsDirectivesOnceForReal) {
  TTestPreprocessor pp("a {$DEFINE Z}{$HINT note} b");
  pp.Next();
  EXPECT_EQ(pp.Peek(), tk_Identifier);
  // The peek passed over the DEFINE and the HINT, but their effects are withdrawn; they count when
  // Next goes over the same text.
  EXPECT_FALSE(pp.hasDefine("Z"));
  EXPECT_TRUE(pp.Hints.empty());
  pp.Next();
  EXPECT_TRUE(pp.hasDefine("Z"));
  EXPECT_EQ(pp.Hints, (TStringArray{"User defined hint: \"note\" at line 1, column 21"}));

  // A look-ahead that is kept gives its hint once.
  TTestPreprocessor kept("a {$HINT k};");
  kept.Next();
  // On a match isNext consumes the token, so the Next below is already at the end and the hint
  // must have been kept from the look-ahead.
  EXPECT_TRUE(kept.isNext({tk_sym_SemiColon}));
  EXPECT_EQ(kept.Next(), tk_NULL);
  EXPECT_EQ(kept.Hints.size(), 1u);
}

TEST(Preprocessor, HostDirectiveHandlerComesFirst) {
  TTestPreprocessor pp("{$CUSTOM  x }{$IFDEF NO}{$CUSTOM y}{$ENDIF}a");
  std::vector<std::string> seen;
  // The handler is asked before the built-in directives, in skipped blocks too, where the last
  // flag is set. Returning false passes the directive on, which is how IFDEF and ENDIF keep
  // working here.
  pp.OnHandleDirective = [&](TNoltPreprocessor*, const std::string& directive, const std::string& argument,
                             bool, bool inIgnore) {
    if (directive != "CUSTOM") return false;
    seen.push_back(argument + (inIgnore ? " skipped" : ""));
    return true;
  };
  EXPECT_EQ(pp.ReadAll(), "a");
  // Blanks before the argument are dropped and the one after it is kept.
  EXPECT_EQ(seen, (TStringArray{"x ", "y skipped"}));
}

}  // namespace
