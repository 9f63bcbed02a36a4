// Declarations made on first use: every case compiles the same script over
// the same entries made at once and left pending, and both must give the
// same output; the pending run also says which entries it made.
#include <gtest/gtest.h>

#include <span>

#include "engine/compiler/nlcompiler.h"
#include "engine/foundation/nlcoderunner.h"

namespace {

// One row of a declaration table. With Type set it is a type's member, with only Name set a global
// name, and with neither a routine filed under what its header declares. The strings are borrowed
// pointers, here to literals.
struct TEntry {
  const char* Type;  // a type's member when set
  const char* Name;
  // "type": Text declares the type Name; else Text is script source.
  const char* Kind;
  const char* Text;
  // Making it registers the next Registers entries of the table.
  int Registers = 0;
};

// One script with the table it is compiled against. Output is expected from both runs and includes
// the text of a compile or run error, so failing scripts can be cases too.
struct TCase {
  const char* What;
  std::vector<TEntry> Entries;
  const char* Script;
  const char* Output;
  // Names separated by blanks, members as Type.Name, and rows without a name as "routine".
  const char* Made;  // by the pending run, in order
};

// Holds one compiler and one table, which it registers either at once or as pending providers. The
// span does not own the rows, so the table must outlive the run. Providers capture this object's
// address, so it must stay where it is once Compile has registered them. Compile registers the
// whole table, so a run is meant for a single call.
class TRun {
public:
  TRun(std::span<const TEntry> entries, bool pending) : Entries(entries), Pending(pending) {}

  std::string Compile(const std::string& script) {
    RegisterFrom(0, Entries.size());
    // Capture starts after registration and has to end on both paths below, which is why the
    // exception is caught here and turned into text.
    testing::internal::CaptureStdout();
    std::string error;
    try {
      C.Compile(script);
      TNoltCodeRunner(C.Emitter).Run(0, {});
    } catch (const nlException& e) {
      // Kept aside and added after the captured output, so whatever the script printed before
      // failing stays in front.
      error = std::string("Error: ") + e.what() + "\n";
    }
    // Pushes out what C stdio still buffers before the capture is read.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout() + error;
  }

  TNoltCompiler C;
  // Filled by MakeEntry in either mode, though only the pending run's order is compared.
  std::string Made;

private:
  std::span<const TEntry> Entries;
  bool Pending;

  void RegisterFrom(size_t first, size_t end) {
    // Steps over the rows that an entry registers itself. With Registers 2 on row 0 of three, the
    // loop goes from 0 to 3 and ends; rows 1 and 2 are registered when row 0 is made. Without the
    // jump they would be registered twice.
    for (size_t i = first; i < end; i += 1 + Entries[i].Registers) {
      // The index is captured by value, because a pending provider runs long after the loop has
      // moved on.
      auto make = [this, i] { MakeEntry(i); };
      // The missing name is tested first: such a row has no key of its own, so the compiler has to
      // derive one from the header. Of the named rows, those with a type go under that type and
      // the others are global.
      if (!Pending) make();
      else if (Entries[i].Name == nullptr) C.Pending().AddRoutine(Entries[i].Text, make);
      else if (Entries[i].Type != nullptr) C.Pending().AddMember(Entries[i].Type, Entries[i].Name, make);
      else C.Pending().Add(Entries[i].Name, make);
    }
  }

  void MakeEntry(size_t i) {
    const TEntry& e = Entries[i];
    const std::string name = e.Name ? e.Name : "routine";
    // Noted before the nested rows are registered, so in an eager run an entry stands ahead of
    // those it brings along.
    Made += std::string(Made.empty() ? "" : " ") + (e.Type ? std::string(e.Type) + "." : "") + name;
    // Nested rows come before the entry's own text is added, so a body that needs one of them
    // finds it registered.
    RegisterFrom(i + 1, i + 1 + e.Registers);
    if (std::string(e.Kind) == "type") C.addGlobalType(e.Text, name);
    else C.addDelayedCode(e.Text, "!" + name, true, true);
  }
};

// A null name makes a row that is found by its header.
TEntry Code(const char* name, const char* text, int registers = 0) { return {nullptr, name, "code", text, registers}; }
TEntry TypeRow(const char* name, const char* text) { return {nullptr, name, "type", text}; }
// The name is the bare member, while the header in the text spells out the type as well. Registers
// stays 0, so a member that brings further rows has to be written out in braces.
TEntry Member(const char* type, const char* name, const char* text) { return {type, name, "code", text}; }

TEST(PendingDeclarationsTest, MadeOnFirstUseAsIfMadeAtOnce) {
  const TEntry point = TypeRow("TPt", "record X, Y: Int32; end");
  const TEntry sum = Member("TPt", "Sum", "function TPt.Sum: Int32; begin Result := Self.X + Self.Y; end;");
  // In Made, a name that appears twice stands for two entries, such as two overloads. For "G G H",
  // the first G registers the second G and H; both overloads are made for the lookup of G, and H
  // follows because the first body uses it. For "Pc Ps UseB TB", making Pc registers UseB and
  // making Ps registers TB; UseB then needs TB, which was registered after UseB was. An entry that
  // does not show up, such as TPt.Twice, was never looked up.
  const TCase cases[] = {
      {"only the name looked up is made",
       {Code("One", "function One: Int32; begin Result := 1; end;"),
        Code("Two", "function Two: Int32; begin Result := 2; end;")},
       "begin WriteLn(One); end.",
       "1\n",
       "One"},
      {"an overload set is made together, in registration order",
       {Code("F", "function F(x: Int32): string; overload; begin Result := 'int'; end;"),
        Code("G", "function G: Int32; begin Result := 0; end;"),
        Code("F", "function F(x: string): string; overload; begin Result := 'str'; end;")},
       "begin WriteLn(F(1), ' ', F('a')); end.",
       "int str\n",
       "F F"},
      {"a type's method is made when a member is looked up, not with the type",
       {point, sum, Member("TPt", "Twice", "function TPt.Twice: TPt; begin Result.X := Self.X * 2; end;")},
       "var p: TPt; begin p.X := 1; p.Y := 2; WriteLn(p.Sum); end.",
       "3\n",
       "TPt TPt.Sum"},
      {"a method's overloads are made together, also one registered after the type's members were first asked for",
       {point, Member("TPt", "A", "function TPt.A: Int32; begin Result := 1; end;"),
        {"TPt", "F", "code", "function TPt.F(x: Int32): string; overload; begin Result := 'int'; end;", 1},
        Member("TPt", "F", "function TPt.F(x: string): string; overload; begin Result := 'str'; end;")},
       "var p: TPt; begin WriteLn(p.A, ' ', p.F(1), ' ', p.F('s')); end.",
       "1 int str\n",
       "TPt TPt.A TPt.F TPt.F"},
      {"a parent's method is made through its child",
       {TypeRow("TBase", "record x: Int32; end"), TypeRow("TChild", "record(TBase) y: Int32; end"),
        Member("TBase", "Show", "procedure TBase.Show; begin WriteLn('base ', Self.x); end;")},
       "var c: TChild; begin c.x := 5; c.Show; end.",
       "base 5\n",
       "TChild TBase TBase.Show"},
      {"a base type's method is made on member lookup",
       {Member("Int32", "Doubled", "function Int32.Doubled: Int32; begin Result := Self * 2; end;")},
       "var i: Int32 := 21; begin WriteLn(i.Doubled); end.",
       "42\n",
       "Int32.Doubled"},
      {"made in a routine body, globally: the routine's local of the same name does not hide it from the entry",
       {TypeRow("TVal", "Int32"), Code("Twice", "function Twice(x: TVal): TVal; begin Result := x * 2; end;")},
       "procedure P; var TVal: string; procedure Q; begin WriteLn(Twice(3)); end; begin TVal := 'local'; Q; "
       "WriteLn(TVal); end; begin P; end.",
       "6\nlocal\n",
       "Twice TVal"},
      {"a provider registers more entries, also under its own name",
       {Code("G", "function G(x: Int32): Int32; overload; begin Result := x + H; end;", 2),
        Code("G", "function G(x: string): string; overload; begin Result := x + '!'; end;"),
        Code("H", "function H: Int32; begin Result := 10; end;")},
       "begin WriteLn(G(1), ' ', G('a')); end.",
       "11 a!\n",
       "G G H"},
      {"routines by their header: under their name, their type's member or their operator",
       {point, Code(nullptr, "operator + (a, b: TPt): TPt; begin Result.X := a.X + b.X; Result.Y := a.Y + b.Y; end;"),
        Code(nullptr, "function TPt.Show: string; begin Result := ToString(Self.X) + ',' + ToString(Self.Y); end;"),
        Code(nullptr, "function Make(x, y: Int32): TPt; begin Result.X := x; Result.Y := y; end;"),
        Code(nullptr, "function Unused: Int32; begin Result := 0; end;")},
       "var p: TPt; begin p := Make(1, 2) + Make(3, 4); WriteLn(p.Show); end.",
       "4,6\n",
       "TPt routine routine routine"},
      {"what a provider run later registered is there for one run earlier",
       {Code("Ps", "function Ps: Int32; begin Result := 0; end;", 1), TypeRow("TB", "record n: Int32; end"),
        Code("Pc", "function Pc: Int32; begin Result := 1; end;", 1),
        Code("UseB", "function UseB(n: Int32): TB; begin Result.n := n; end;")},
       "begin WriteLn(Pc, ' ', Ps, ' ', UseB(7).n); end.",
       "1 0 7\n",
       "Pc Ps UseB TB"},
      {"a script's global of a pending name is a duplicate as before",
       {Code("D", "function D: Int32; begin Result := 1; end;")},
       "var D: Int32; begin end.",
       "Error: Duplicate declaration \"D\" at line 1, column 13\n",
       "D"},
      {"a script's overload joins a pending set after its members",
       {Code("O", "function O(x: Int32): string; overload; begin Result := 'lib'; end;")},
       "function O(x: string): string; overload; begin Result := 'script'; end; begin WriteLn(O(1), ' ', O('s')); end.",
       "lib script\n",
       "O"},
      {"a declaration test makes the name",
       {Code("Opt", "function Opt: Int32; begin Result := 7; end;")},
       "begin {$IF DECLARED(Opt)}WriteLn(Opt);{$ELSE}WriteLn('none');{$ENDIF} end.",
       "7\n",
       "Opt"},
      {"a script's global that hides a built-in does not reach an entry",
       {Code("Size", "function Size(const s: string): Int32; begin Result := Length(s); end;")},
       "var Length: Int32 := 3; begin WriteLn(Size('abcd'), ' ', Length); end.",
       "4 3\n",
       "Size"},
  };
  for (const TCase& c : cases) {
    // Two fresh compilers for each case, so nothing declared by one run can help the other.
    TRun eager(c.Entries, false), pending(c.Entries, true);
    EXPECT_EQ(eager.Compile(c.Script), c.Output) << c.What;
    EXPECT_EQ(pending.Compile(c.Script), c.Output) << c.What;
    // Catches what equal output cannot show: an entry made too early, or one made without need.
    EXPECT_EQ(pending.Made, c.Made) << c.What;
  }
}

TEST(PendingDeclarationsTest, MakeAllMakesTheRestInRegistrationOrder) {
  const TEntry entries[] = {Code("A", "function A: Int32; begin Result := 1; end;"),
                            Member("Int32", "Neg", "function Int32.Neg: Int32; begin Result := -Self; end;"),
                            Code("B", "function B: Int32; begin Result := A + 1; end;")};
  TRun run(entries, true);
  // The script names only B, and B's body then asks for A, hence "B A" against the order of the
  // table.
  EXPECT_EQ(run.Compile("begin WriteLn(B); end."), "2\n");
  EXPECT_EQ(run.Made, "B A");
  // Int32.Neg is still waiting, as nothing looked it up.
  EXPECT_GT(run.C.Pending().PendingCount(), 0);
  run.C.Pending().MakeAll();
  // MakeAll adds only what was left; entries already made are not made again.
  EXPECT_EQ(run.Made, "B A Int32.Neg");
  EXPECT_EQ(run.C.Pending().PendingCount(), 0);
}

// The key a header is kept under, as a table of declarations works it out
// ahead: the name, a type's member, or the operator's symbol.
TEST(PendingDeclarationsTest, RoutineKeysNameWhatTheHeaderDeclares) {
  struct TKeyCase {
    const char* Header;
    const char* Name;    // the global name or the type
    const char* Member;  // nullptr: a global name
  };
  // Blanks, tabs and line breaks around the keyword are skipped. A header with several dots splits
  // at the first one, so "A.B.C" gives A and "B.C". A bare keyword still counts as known, with an
  // empty name.
  const TKeyCase cases[] = {
      {"function One: Int32;", "One", nullptr},
      {"  procedure\tSetUp;", "SetUp", nullptr},
      {"function TPoint.Offset(X, Y: Integer): TPoint; overload;", "TPoint", "Offset"},
      {"procedure TBox.Free", "TBox", "Free"},
      {"function A.B.C: Int32;", "A", "B.C"},
      {"function\n  Spaced (x: Int32): Int32;", "Spaced", nullptr},
      {"function", "", nullptr},
  };
  // Worked out by the compiler, letters of either case hashing alike.
  constexpr TNoltPendingKey ahead = NoltRoutineKey("function TPoint.Offset(X: Integer): TPoint;");
  // Checked while building, so a key function that could no longer run at compile time would stop
  // the build.
  static_assert(ahead.Known && ahead.Hash == NoltPendingNameHash("tpoint") &&
                ahead.MemberHash == NoltPendingNameHash("OFFSET"));
  for (const TKeyCase& c : cases) {
    const std::string_view header = c.Header;
    const TNoltPendingKey key = NoltRoutineKey(header);
    ASSERT_TRUE(key.Known && !key.Operator) << c.Header;
    // Start, Dot and End are offsets into the header, and Dot is 0 when there is none, which no
    // real dot can be after a keyword. For "function TPoint.Offset(" they are 9, 15 and 22: the
    // name is 6 characters from 9, the member 6 characters from 16.
    const std::string_view name = header.substr(key.Start, (key.Dot != 0 ? key.Dot : key.End) - key.Start);
    EXPECT_EQ(name, c.Name) << c.Header;
    EXPECT_EQ(key.Hash, NoltPendingNameHash(c.Name)) << c.Header;
    if (c.Member == nullptr) {
      EXPECT_EQ(key.Dot, 0u) << c.Header;
    } else {
      EXPECT_EQ(header.substr(key.Dot + 1, key.End - key.Dot - 1), c.Member) << c.Header;
      EXPECT_EQ(key.MemberHash, NoltPendingNameHash(c.Member)) << c.Header;
    }
  }
  const TNoltPendingKey op = NoltRoutineKey("operator += (var L: TPoint; R: TPoint): TPoint;");
  // An operator header is flagged as such and not as known, so callers must test Operator before
  // relying on the name hashes.
  EXPECT_TRUE(op.Operator && !op.Known);
  // Start points at the symbol. The shorter literal does for the lookup because both texts begin
  // alike.
  EXPECT_EQ(std::string_view("operator += (var L").substr(op.Start, 2), "+=");
}

}  // namespace
