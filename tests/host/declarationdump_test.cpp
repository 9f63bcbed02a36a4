// The declaration dumps: what a dump-mode compiler records, the section file
// format, and both dump modes of the real executable byte for byte.
#include "host/declarationdump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/fs.h"
#include "tests/host/tavikprocess.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using TItems = std::vector<TScriptCompiler::TDumpItem>;

void Nothing(void**, void*) {}

// A literal with its NUL bytes.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// The items recorded by declare, after those of the constructor.
template <class Declare>
TItems RecordedBy(Declare declare) {
  TScriptCompiler compiler(TScriptCompiler::TDumpMode{});
  const size_t before = compiler.DumpItems().size();
  declare(compiler);
  return TItems(compiler.DumpItems().begin() + static_cast<std::ptrdiff_t>(before), compiler.DumpItems().end());
}

struct TTempFile {
  std::string Path;
  TTempFile() {
    char name[] = "/tmp/tavik_dump_XXXXXX";
    ::close(::mkstemp(name));
    Path = name;
  }
  ~TTempFile() { fs::remove(Path); }
};

}  // namespace

TEST(DeclarationDump, SectionsKeepFirstPlaceLatestSpellingAndEndWithNul) {
  const TItems items = {{"Target", "a;"}, {"!Tavik", "b;"}, {"target", "c;\nd;"}, {"Math", "e;"}};
  EXPECT_EQ(CompilerDumpBytes(items), Bytes("target=a;\nc;\nd;\n\0!Tavik=b;\n\0Math=e;\n\0"));
  EXPECT_EQ(CompilerDumpBytes({}), "");
  EXPECT_EQ(PluginDumpBytes({"type T = Int32;", "procedure P;external;", "\n\ncode"}),
            "type T = Int32;\nprocedure P;external;\n\n\ncode\n");
}

TEST(DeclarationDump, DumpModeRecordsEachDeclarationForm) {
  static const TNativeClass nativeClass{"TThing", nullptr};
  const TItems items = RecordedBy([](TScriptCompiler& c) {
    // Declared without a section: "!Tavik", which then stays.
    c.addGlobalFunc("  procedure Loose(A: Int32)  ", reinterpret_cast<void*>(&Nothing));
    c.addGlobalType("record X: Int32; end", "TLoose");
    c.DumpSection = "Things";
    // A copy: the base type itself belongs to the compiler's base table.
    c.addGlobalType(dynamic_cast<TNoltType*>(c.getDeclaration("Int32"))->Clone(false), "TCount");
    c.addGlobalType(dynamic_cast<TNoltType*>(c.getDeclaration("Int32"))->Clone(false), "!Hidden");
    c.addClass("TThing", "Pointer", &nativeClass);
    c.addGlobalFuncLines("function Twice(X: Int32): Int32;", {"begin", "  Result := 2 * X;", "end;"});
    c.addGlobalVar(ntUInt32, nullptr, "Count32");
    c.addGlobalVar("array of Int32", "", "Ints");
    c.addGlobalVar("Double", "1.5", "Half");
    c.addGlobalValue<int32_t>(ntInt32, 5, "Five");
    c.addGlobalValue<void*>(ntAnsiString, nullptr, "Text");
    c.addGlobalVar(ntInt32, nullptr, "!HiddenVar");
    // Delayed code forms a section of its own document name.
    c.addDelayedCode("procedure Extra;\nbegin\nend;", "Extras", true, true);
    c.addDelayedCode("procedure Hidden;\nbegin\nend;", "!Setup", true, true);
  });
  const TItems expected = {
      {"!Tavik", "procedure Loose(A: Int32); external;"},
      {"!Tavik", "type TLoose = record X: Int32; end;"},
      {"Things", "type TCount = Int32;"},
      {"Things", "type TThing = type Pointer;"},
      {"Things", "function Twice(X: Int32): Int32;\nbegin\n  Result := 2 * X;\nend;"},
      {"Things", "var Count32: UInt32;"},
      {"Things", "var Ints: array of Int32;"},
      {"Things", "var Half: Double;"},
      {"Things", "var Five: Int32;"},
      {"Things", "var Text: String;"},
      {"Extras", "procedure Extra;\nbegin\nend;"},
  };
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].Section, expected[i].Section) << i;
    EXPECT_EQ(items[i].Text, expected[i].Text) << i;
  }
  // A compiler for a script records nothing.
  TScriptCompiler script("", "");
  script.addGlobalFunc("procedure P;", reinterpret_cast<void*>(&Nothing));
  EXPECT_TRUE(script.DumpItems().empty());
}

TEST(DeclarationDump, CompilerDumpOfTheExecutable) {
  TTempFile out;
  TTavikRun run = RunTavik({"--dumpcompiler", out.Path});
  ASSERT_EQ(run.ExitCode, 0) << run.Out;
  const std::string bytes = TTavikFile::FileRead(out.Path);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), '\0');
  std::vector<std::string> names;
  std::map<std::string, std::string> entries;
  for (size_t start = 0, end; start < bytes.size(); start = end + 1) {
    end = bytes.find('\0', start);
    const std::string entry = bytes.substr(start, end - start);
    const size_t equals = entry.find('=');
    names.push_back(entry.substr(0, equals));
    entries[names.back()] = entry.substr(equals + 1);
  }
  // The compiler's own sections come first; the script library's units
  // follow (their own test checks them).
  ASSERT_GE(names.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
            (std::vector<std::string>{"Math", "Random", "Base", "DateTime", "Timing", "!Tavik"}));
  // The compiler's own base sets replace the engine's, so what they declare
  // is recorded from the first declaration on.
  const std::string firstMath = "var Pi: Double;\nfunction Min(x, y: Int64): Int64; overload; external;\n";
  EXPECT_EQ(entries["Math"].substr(0, firstMath.size()), firstMath);
  EXPECT_EQ(entries["Random"].substr(0, 21), "var RandSeed: UInt32;");
  // The DateTime and Timing units extend the compiler's sets of those names.
  EXPECT_EQ(entries["DateTime"].rfind("type TDateTime = Double;\n", 0), 0u);
  EXPECT_EQ(entries["Timing"].rfind("procedure Sleep(MilliSeconds: UInt32); external;\n", 0), 0u);
  // The program's own built-in types and the string map's natives.
  for (const char* text : {"type TRTTIField = record Name, VarType, Value: String; isConst: Boolean; end;\n",
                           "type TRTTIFields = array of TRTTIField;\n",
                           "function _StringMapInsert(Arr: Pointer; ElSize: Int32; Hi: Int32; CaseSens: Boolean; "
                           "TempBuffer: Pointer): Boolean; external;\n",
                           "function _StringMapIndexOf(Arr: Pointer; ElSize: Int32; Hi: Int32; CaseSens: Boolean; "
                           "Key: String): Int32; external;\n",
                           "function _StringMapHash(Str: String): UInt64; external;\n"})
    EXPECT_NE(entries["!Tavik"].find(text), std::string::npos) << text;
  // The text routines of the compiler's own base set, then the 31 type
  // names, 14 low-level and 39 built-in routines.
  const std::string& base = entries["Base"];
  const std::string firstBase =
      "type TReplaceFlags = set of (rfReplaceAll, rfIgnoreCase);\n"
      "function UTF8Encode(s: WideString): AnsiString; overload; external;\n";
  EXPECT_EQ(base.substr(0, firstBase.size()), firstBase);
  const size_t types = base.find("type UInt8 = UInt8;\ntype Int8 = Int8;\n");
  ASSERT_NE(types, std::string::npos);
  const std::string last = "function TArrayBuffer(ValueType: V): TArrayBuffer; external;\n";
  const size_t lastAt = base.find(last);
  ASSERT_NE(lastAt, std::string::npos);
  EXPECT_EQ(std::count(base.begin() + static_cast<std::ptrdiff_t>(types),
                       base.begin() + static_cast<std::ptrdiff_t>(lastAt + last.size()), '\n'),
            84);
}

// A dump that cannot be written fails the process and says why, as the
// other writes do.
TEST(DeclarationDump, AnUnwritableDumpFileGivesTheSystemsReason) {
  const TTempDir folder("tavik_dump");
  const struct {
    std::string File, Reason;
  } cases[] = {{(folder.Path / "missing" / "dump.bin").string(), "No such file or directory"},
               {folder.Path.string(), "Not a regular file"}};
  for (const auto& c : cases) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--dumpcompiler", c.File},
                                                 {"--dumpplugin=" + std::string(TEST_PLUGIN), c.File}}) {
      const TTavikRun run = RunTavik(args);
      EXPECT_EQ(run.ExitCode, 1) << args[0];
      EXPECT_EQ(run.Out, "Cannot write the dump file \"" + c.File + "\": " + c.Reason + "\n") << args[0];
    }
  }
}

TEST(DeclarationDump, PluginDumpOfTheExecutable) {
  TTempFile out;
  TTavikRun run = RunTavik({"--dumpplugin=" + std::string(TEST_PLUGIN), out.Path});
  ASSERT_EQ(run.ExitCode, 0) << run.Out;
  EXPECT_EQ(TTavikFile::FileRead(out.Path),
            "type TPluginPoint = record X, Y: Int32; end;\n"
            "type TPluginInts = array of Int32;\n"
            "function PluginAdd(A, B: Int32): Int32;external;\n"
            "function PluginHalf(X: Double): Double;external;\n"
            "procedure PluginSwapInts(var A, B: Int32);external;\n"
            "function PluginGreet(Name: String): String;external;\n"
            "procedure PluginFail;external;\n"
            "function PluginVersions: Int32;external;\n"
            "function PluginAttachedWithNull: LongBool;external;\n"
            "function PluginPointSize: Int64;external;\n"
            "function PluginPointYOffset: Int64;external;\n"
            "function PluginSquares(Count: Int32): TPluginInts;external;\n"
            "function PluginRanOnMainThread: LongBool;external;\n"
            "function PluginTriple(A: Int32): Int32;external;\n"
            "\n\nfunction PluginPointSum(P: TPluginPoint): Int32;\nbegin\n  Result := P.X + P.Y;\nend;\n\n");
  // Attached with nil, and no functions without a function count.
  run = RunTavik({"--dumpplugin=" + std::string(MINIMAL_PLUGIN), out.Path});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out, "attached with nil\n");
  EXPECT_EQ(TTavikFile::FileRead(out.Path), "");
  // A plugin that is not there fails the process with the loader's reason.
  run = RunTavik({"--dumpplugin=nothere", out.Path});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, "Plugin \"nothere\" not found\n");
}
