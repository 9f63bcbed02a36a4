#include "host/scriptbase.h"

#include "core/initializations.h"
#include "engine/foundation/nleval_library.h"
#include "geometry/random.h"
#include "host/scriptcompiler.h"

namespace {

// A routine of the program's lists: the header it declares, and the header
// under which the engine's table holds its native when the two are spelled
// apart.
struct TBaseRoutine {
  const char* Header;
  const char* EngineHeader = nullptr;
};

// Each made the first time its name is looked up (a dump lists them all).
template <size_t N> void Declare(TScriptCompiler& c, const TBaseRoutine (&routines)[N]) {
  for (const TBaseRoutine& r : routines) {
    auto declare = [&c, &r] {
      c.addGlobalFunc(r.Header, NoltLibraryRoutine(r.EngineHeader != nullptr ? r.EngineHeader : r.Header));
    };
    if (c.InDumpMode()) declare();
    else c.Pending().AddRoutine(r.Header, declare);
  }
}

uint32_t EngineSeed() { return NoltRandSeed; }
void SetEngineSeed(uint32_t seed) { NoltRandSeed = seed; }
const TInitMethodRegistration useScriptGenerator(4, &UseScriptRandomGenerator, "ScriptRandomGenerator", 60);

}  // namespace

void UseScriptRandomGenerator() {
  InstallRandomSource({&NoltRandom32, &EngineSeed, &SetEngineSeed});
  Randomize();
}

void DeclareStringBase(TScriptCompiler& c) {
  c.addGlobalType("set of (rfReplaceAll, rfIgnoreCase)", "TReplaceFlags");
  static const TBaseRoutine routines[] = {
      {"function UTF8Encode(s: WideString): AnsiString; overload;"},
      {"function UTF8Encode(s: UnicodeString): AnsiString; overload;"},
      {"function UTF8Decode(s: AnsiString): WideString; overload;"},
      {"function UTF8Decode(s: AnsiString): UnicodeString; overload;"},
      {"function UpperCase(s: string): string;"},
      {"function LowerCase(s: string): string;"},
      {"function AnsiUpperCase(s: string): string;"},
      {"function AnsiLowerCase(s: string): string;"},
      {"function Trim(s: string): string;"},
      {"function TrimLeft(s: string): string;"},
      {"function TrimRight(s: string): string;"},
      {"function UpCase(c: AnsiChar): AnsiChar; overload;"},
      {"function UpCase(c: WideChar): WideChar; overload;"},
      {"function CompareStr(s1, s2: string): Int32;"},
      {"function CompareText(s1, s2: string): Int32;"},
      {"function AnsiCompareStr(s1, s2: string): Int32;"},
      {"function AnsiCompareText(s1, s2: string): Int32;"},
      {"function SameText(s1, s2: string): Boolean;"},
      {"function AnsiSameText(s1, s2: string): Boolean;", "function AnsiSameText(s1,s2: string): Boolean;"},
      {"function AnsiSameStr(s1, s2: string): Boolean;", "function AnsiSameStr(s1,s2: string): Boolean;"},
      {"function WideUpperCase(s: WideString): WideString;"},
      {"function WideLowerCase(s: WideString): WideString;"},
      {"function WideCompareStr(s1, s2: WideString): Int32;"},
      {"function WideCompareText(s1, s2: WideString): Int32;"},
      {"function WideSameText(s1, s2: WideString): Boolean;", "function WideSameText(s1,s2: WideString): Boolean;"},
      {"function WideSameStr(s1, s2: WideString): Boolean;", "function WideSameStr(s1,s2: WideString): Boolean;"},
      {"function WideFormat(Fmt: WideString; Args: array of Variant): WideString;"},
      {"function Pos(Substr, Source: AnsiString; Offset: SizeInt = 1): SizeInt; overload;"},
      {"function Pos(Substr, Source: WideString; Offset: SizeInt = 1): SizeInt; overload;"},
      {"function Pos(Substr, Source: UnicodeString; Offset: SizeInt = 1): SizeInt; overload;"},
      {"function StringReplace(S, OldPattern, NewPattern: string; Flags: TReplaceFlags = [rfReplaceAll]): string;"},
      {"function UnicodeStringReplace(S, OldPattern, NewPattern: UnicodeString; Flags: TReplaceFlags = "
       "[rfReplaceAll]): UnicodeString;"},
      {"function WideStringReplace(S, OldPattern, NewPattern: WideString; Flags: TReplaceFlags = [rfReplaceAll]): "
       "WideString;"},
      {"function PadL(s: string; Len: SizeInt; c: Char = ' '): string;"},
      {"function PadR(s: string; Len: SizeInt; c: Char = ' '): string;"},
      {"function IntToHex(Value: Int64; Digits: Int32 = 1): string; overload;"},
      {"function IntToHex(Value: UInt64; Digits: Int32 = 1): string; overload;"},
      {"function IntToStr(i: Int64): string; overload;"},
      {"function IntToStr(i: UInt64): string; overload;"},
      {"function StrToInt(s: string): Int32; overload;"},
      {"function StrToInt(s: string; Def: Int32): Int32; overload;"},
      {"function StrToInt64(s: string): Int64; overload;"},
      {"function StrToInt64(s: string; Def: Int64): Int64; overload;"},
      {"function StrToUInt64(s: string): UInt64; overload;"},
      {"function StrToUInt64(s: string; Def: UInt64): UInt64; overload;"},
      {"function StrToFloat(s: string): Double; overload;"},
      {"function StrToFloat(s: string; Def: Double): Double; overload;"},
      {"function StrToCurr(s: string): Currency; overload;"},
      {"function StrToCurr(s: string; Def: Currency): Currency; overload;"},
      {"function StrToBool(s: string): Boolean; overload;"},
      {"function StrToBool(s: string; Default: Boolean): Boolean; overload;"},
      {"function BoolToStr(B: Boolean; TrueS: string = 'True'; FalseS: string = 'False'): string;"},
      {"function FloatToStr(f: Double): string;"},
      {"function CurrToStr(Value: Currency): string;"},
      {"function Format(Fmt: string; Args: array of Variant): string;"},
      {"function FormatCurr(Format: string; Value: Currency): string;"},
      {"function FormatFloat(Format: string; Value: Double): string;"},
      {"function StringOfChar(c: Char; l: SizeInt): string;"},
  };
  Declare(c, routines);
}

void DeclareMathBase(TScriptCompiler& c) {
  c.addGlobalValue<double>(ntDouble, 3.141592653589793, "Pi")->setConstant(true);
  static const TBaseRoutine routines[] = {
      {"function Min(x, y: Int64): Int64; overload;", "function Min(x,y: Int64): Int64; overload;"},
      {"function Min(x, y: Double): Double; overload;", "function Min(x,y: Double): Double; overload;"},
      {"function Max(x, y: Int64): Int64; overload;", "function Max(x,y: Int64): Int64; overload;"},
      {"function Max(x, y: Double): Double; overload;", "function Max(x,y: Double): Double; overload;"},
      {"function EnsureRange(Value, Min, Max: Int64): Int64; overload;"},
      {"function EnsureRange(Value, Min, Max: Double): Double; overload;"},
      {"function Abs(x: Int64): Int64; overload;"},
      {"function Abs(x: Double): Double; overload;"},
      {"function Sqr(x: Int64): Int64; overload;"},
      {"function Sqr(x: Double): Double; overload;"},
      {"function InRange(Value, Min, Max: Int64): Boolean; overload;"},
      {"function InRange(Value, Min, Max: Double): Boolean; overload;"},
      {"function Sign(AValue: Int64): Int8; overload;"},
      {"function Sign(AValue: Double): Int8; overload;"},
      {"function Power(Base, Exponent: Double): Double;"},
      {"function Sqrt(x: Double): Double;"},
      {"function ArcTan(x: Double): Double;"},
      {"function Ln(x: Double): Double;"},
      {"function Sin(x: Double): Double;"},
      {"function Cos(x: Double): Double;"},
      {"function Exp(x: Double): Double;"},
      {"function Hypot(x, y: Double): Double;", "function Hypot(x,y: Double): Double"},
      {"function ArcTan2(x, y: Double): Double;", "function ArcTan2(x,y: Double): Double"},
      {"function Tan(x: Double): Double;", "function Tan(x: Double): Double"},
      {"function ArcSin(x: Double): Double;", "function ArcSin(x: Double): Double"},
      {"function ArcCos(x: Double): Double;", "function ArcCos(x: Double): Double"},
      {"function Cotan(x: Double): Double;", "function Cotan(x: Double): Double"},
      {"function Secant(x: Double): Double;", "function Secant(x: Double): Double"},
      {"function Cosecant(x: Double): Double;", "function Cosecant(x: Double): Double"},
      {"function Frac(x: Double): Double;"},
      {"function Int(x: Double): Double;"},
      {"function CosH(x: Double): Double;"},
      {"function SinH(x: Double): Double;"},
      {"function TanH(x: Double): Double;"},
      {"function ArcCosH(x: Double): Double;"},
      {"function ArcSinH(x: Double): Double;"},
      {"function ArcTanH(x: Double): Double;"},
      {"function Round(x: Double): Int64; overload;"},
      {"function Round(x: Double; Precision: Int8): Double; overload;"},
      {"function Ceil(x: Double): Int64; overload;"},
      {"function Ceil(x: Double; Precision: Int8): Double; overload;"},
      {"function Trunc(x: Double): Int64;"},
      {"function Floor(x: Double): Int64;"},
      {"procedure SinCos(theta: Double; out sinus, cosinus: Double);"},
      {"procedure DivMod(Dividend: UInt32; Divisor: UInt16; var Result, Remainder: UInt16);"},
  };
  Declare(c, routines);
}

void DeclareRandomBase(TScriptCompiler& c) {
  c.addGlobalVar(ntUInt32, &NoltRandSeed, "RandSeed");
  static const TBaseRoutine routines[] = {
      {"function Random(min, max: Int64): Int64; overload;"},
      {"function Random(min, max: Double): Double; overload;"},
      {"function Random(l: Int64): Int64; overload;"},
      {"function Random: Double; overload;"},
      {"procedure Randomize;"},
  };
  Declare(c, routines);
}

void DeclareDateTimeBase(TScriptCompiler& c) {
  c.DumpSection = "DateTime";
  // A type of its own, so that overloads tell it from Double, with a member
  // list of its own.
  c.addGlobalType(c.addManagedType(c.getBaseType(ntDouble)->Clone(true)), "TDateTime", false);
  // Joins the ToString overloads when they are made.
  c.Pending().Add("ToString", [&c] {
    c.addMagic("ToString", {"TDateTime"}, {ppConstRef}, "AnsiString",
               NoltLibraryRoutine("function DateTimeToStr(const DateTime: TDateTime): string;"));
  });
  c.DumpSection = "Timing";
  static const TBaseRoutine timing[] = {{"procedure Sleep(MilliSeconds: UInt32);"}};
  Declare(c, timing);
}
