// Statements as small scripts: every statements/NAME.tavik beside this file
// is compiled and run, and what it writes must equal NAME.expected. The
// scripts count in a few host variables, so they need no declarations.
#include "tests/engine/compiler/nlscript_driver.h"
#include "engine/types/nlvartypes_enum.h"
#include "engine/types/nlvartypes_record.h"
#include "engine/types/nlvartypes_set.h"

namespace {

using namespace nlscript_driver;

// TAVIK_TEST_SOURCE_DIR must come from the build as a path. The folder is listed while gtest
// builds its list of tests, and directory_iterator throws if it is missing, so that failure comes
// before any test body runs.
fs::path ScriptDir() { return fs::path(TAVIK_TEST_SOURCE_DIR) / "statements"; }

// The scripts' host variables and types, registered before each compile.
void DeclareHostVars(TNoltCompiler& compiler) {
  // RunScript makes a new compiler for each script and calls this function before Compile, so the
  // names resolve and no declaration or value carries over from one script to the next.
  for (const char* name : {"i", "j", "k", "n"}) compiler.addGlobalVar(compiler.getBaseType(ntInt32), name);
  compiler.addGlobalVar(compiler.getBaseType(ntInt8), "b8");
  compiler.addGlobalVar(compiler.getBaseType(ntUInt8), "u8");
  compiler.addGlobalVar(compiler.getGlobalType("string"), "s");
  compiler.addGlobalVar(compiler.getBaseType(ntBoolean), "ok");
  compiler.addGlobalVar(compiler.getGlobalType("Char"), "c");
  // Two records for with-statements: r has x and y, q has x and z.
  auto* point = compiler.addGlobalType(new TNoltType_Record(&compiler), "TPoint");
  // The cast is needed because addGlobalType returns the general type; it holds because the object
  // was created as a record on the line above. The fields go in before r is declared.
  static_cast<TNoltType_Record*>(point)->addField(compiler.getBaseType(ntInt32), "x");
  static_cast<TNoltType_Record*>(point)->addField(compiler.getBaseType(ntInt32), "y");
  // x is in both records while y and z are in one each, so a script that nests r and q can tell
  // which record a bare x refers to.
  auto* other = compiler.addGlobalType(new TNoltType_Record(&compiler), "TOther");
  static_cast<TNoltType_Record*>(other)->addField(compiler.getBaseType(ntInt32), "x");
  static_cast<TNoltType_Record*>(other)->addField(compiler.getBaseType(ntInt32), "z");
  compiler.addGlobalVar(point, "r");
  // A set over 0..9 for for-in.
  auto* digit = compiler.addGlobalType(new TNoltType_SubRange({0, 9}, &compiler, compiler.getBaseType(ntUInt8)), "TDigit");
  // The set is built on TDigit, so that type must exist first. The variable d has the set's
  // element type and can serve as the loop variable over digits.
  compiler.addGlobalVar(compiler.addGlobalType(new TNoltType_Set(static_cast<TNoltType_SubRange*>(digit), &compiler), "TDigits"), "digits");
  compiler.addGlobalVar(digit, "d");
  compiler.addGlobalVar(other, "q");
}

// The default name is for scripts given as literals, which have no file. Host variables are
// declared for these too, so the error cases can use i, s, ok and r without declaring them.
std::string RunStatements(const std::string& script, const std::string& fileName = "test") {
  return RunScript(script, fileName, DeclareHostVars);
}

class StatementScript : public testing::TestWithParam<std::string> {};

// The comparison is exact, and both files are read in binary, so line endings count. A script that
// fails still gives output, ending in its "Error: " line, which NAME.expected can hold. A missing
// .expected file reads as empty text and passes only if the script writes nothing.
TEST_P(StatementScript, OutputMatches) {
  fs::path script = ScriptDir() / (GetParam() + ".tavik");
  EXPECT_EQ(RunStatements(ReadFile(script), script.filename().string()), ReadFile(ScriptDir() / (GetParam() + ".expected")));
}

// The file stem becomes the test name through ParamName, and gtest accepts only letters, digits
// and underscores there, without duplicates. A new script therefore needs no change here, but its
// name must keep to that.
INSTANTIATE_TEST_SUITE_P(Scripts, StatementScript, testing::ValuesIn(ScriptNames(ScriptDir())), ParamName);

// Compile errors: the script's last line names the error.
TEST(StatementErrors, AreReportedWithTheirMessages) {
  // Message is the start of the expected error, without the "Error: " that RunScript puts before
  // it.
  const struct {
    const char* Script;
    const char* Message;
  } cases[] = {
      {"begin i = 1; end.", "Expected assign operator"},
      {"begin WriteLn(1) end.", "Found unexpected token"},
      {"begin i := 1;; i := 2; end.", "Found unexpected token"},
      {"begin case i of 1: i := 1; else i := 2; i := 3; end; end.", "Found unexpected token"},
      {"begin case i of : i := 1; end; end.", "Invalid case statement"},
      {"begin try i := 1; finally i := 2; except i := 3; end; end.", "Found unexpected token"},
      {"begin try i := 1; end; end.", "Found unexpected token"},
      {"begin for i do i := 1; end.", "Variable expected"},
      {"begin for s := 'a' to 3 do i := 1; end.", "Variable cannot be used for iteration"},
      {"begin for i := 1 to s do i := 1; end.", "Invalid evaluation"},
      {"begin Break; end.", "Cannot break out of this statement"},
      {"begin while ok do FallThrough; end.", "Cannot use fallthrough in this context"},
      {"begin Exit(5); end.", "Wrong number of parameters found, expected 0"},
      {"begin Exit(1, 2); end.", "Wrong number of parameters found, expected 1"},
      {"begin Halt(1); end.", "Too many parameters found"},
      {"begin if ok then Continue; end.", "Cannot use continue in this context"},
      {"begin while ok do Break(2); end.", "Out of type range"},
      {"begin while ok do Break(0); end.", "Out of type range"},
      {"begin while ok do Break(i); end.", "Constant expression expected"},
      {"begin while ok do Break(1, 2); end.", "Wrong number of parameters found, expected 1"},
      {"begin Inc(3); end.", "Variable expected"},
      {"begin i := Succ(); end.", "Wrong number of parameters found, expected 1"},
      {"begin i := Pred(1, 2, 3); end.", "Wrong number of parameters found, expected 1"},
      {"begin Inc(); end.", "Wrong number of parameters found, expected 1"},
      {"begin WriteLn(Succ(1.5)); end.", "Invalid evaluation"},
      {"begin Inc(s); end.", "Invalid evaluation"},
      {"begin n := Length(i); end.", "Invalid evaluation"},
      {"begin n := High(1.5); end.", "Invalid evaluation"},
      {"begin n := SizeOf(); end.", "Wrong number of parameters found, expected 1"},
      {"begin with i do i := 1; end.", "Invalid with-reference"},
      {"begin with r, r, r, r, r, r, r, r, r do x := 1; end.", "Invalid with-reference"},
      {"begin with r do x := 1; x := 2; end.", "Unknown declaration"},
      // A jump out of a finally part would leave its exception pending.
      {"begin while ok do try i := 1; finally Break; end; end.", "Cannot break out of this statement"},
      {"begin while ok do try i := 1; finally if ok then Continue; end; end.", "Cannot break out of this statement"},
      {"begin try i := 1; finally Exit; end; end.", "Cannot break out of this statement"},
      {"procedure P; begin try finally try except Exit; end; end; end; begin end.",
       "Cannot break out of this statement"},
  };
  // EXPECT lets the loop go on after a failing case, and the script is printed to tell which one
  // it was.
  for (const auto& c : cases) {
    std::string output = RunStatements(c.Script);
    // The text is searched, not compared whole, because more may follow the message. For "begin i
    // = 1; end." the output must contain "Error: Expected assign operator".
    EXPECT_NE(output.find(std::string("Error: ") + c.Message), std::string::npos) << c.Script << "\n" << output;
  }
  // Jumps that stay inside the finally part are fine.
  const std::string inside = RunStatements("begin try finally while ok do begin Break; Continue; end; end; end.");
  // This script is also run, so an error at run time would show up as well. It ends whatever ok
  // holds, since Break leaves the loop in its first round.
  EXPECT_EQ(inside.find("Error"), std::string::npos) << inside;
}

}  // namespace
