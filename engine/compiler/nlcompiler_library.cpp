// The default base library sections: the constants and types a script can
// use from the start, and every routine of the engine's run-time library
// tables, in table order. A host replaces the sections with its own lists.
#include <numbers>

#include "engine/compiler/nlcompiler.h"
#include "engine/foundation/nleval_library.h"
#include "engine/foundation/nlvariant.h"
#include "engine/types/nlvartypes_method.h"

namespace {

struct TIntConstant {
  const char* Name;
  int32_t Value;
};

constexpr TIntConstant DateTimeConstants[] = {
    {"HoursPerDay", 24},         {"MinsPerHour", 60},      {"SecsPerMin", 60},
    {"MSecsPerSec", 1000},       {"MinsPerDay", 1440},     {"SecsPerDay", 86400},
    {"MSecsPerDay", 86400000},   {"DateDelta", 693594},
};

constexpr TIntConstant VariantConstants[] = {
    {"VarEmpty", 0},     {"VarNull", 1},         {"VarSmallInt", 2},   {"VarInteger", 3},    {"VarSingle", 4},
    {"VarDouble", 5},    {"VarDate", 7},         {"VarCurrency", 6},   {"VarOleStr", 8},     {"VarDispatch", 9},
    {"VarError", 10},    {"VarBoolean", 11},     {"VarVariant", 12},   {"VarUnknown", 13},   {"VarShortInt", 16},
    {"VarByte", 17},     {"VarWord", 18},        {"VarLongWord", 19},  {"VarInt64", 20},     {"VarStrArg", 0x48},
    {"VarString", 0x100}, {"VarAny", 0x101},     {"VarUString", 0x102}, {"VarUInt64", 21},   {"VarTypeMask", 0xFFF},
    {"VarArray", 0x2000}, {"VarByRef", 0x4000},
};

constexpr const char* ChrSource =
    "{$ASSERTIONS ON}{$BOOLEVAL ON}{$CONSTADDRESS ON}{$RANGECHECKS ON}{$AUTOINVOKE OFF}{$LOOSESEMICOLON OFF}"
    "{$EXTENDEDSYNTAX OFF}{$HINTS OFF}\n"
    "function Chr(IntValue: UInt8):  AnsiChar; overload; begin Result := AnsiChar(IntValue); end;\n"
    "function Chr(IntValue: UInt16): WideChar; overload; begin Result := WideChar(IntValue); end;";

template <size_t N>
void AddIntConstants(TNoltCompiler& compiler, const TIntConstant (&constants)[N]) {
  for (const TIntConstant& constant : constants) {
    TNoltGlobalVar* var = compiler.getBaseType(ntInt32)->NewGlobalVar(nullptr, constant.Name);
    var->Value<int32_t>() = constant.Value;
    compiler.addGlobalVar(var, constant.Name)->setConstant(true);
  }
}

void AddRoutines(TNoltCompiler& compiler, const TNoltRoutineTable& table) {
  for (const TNoltRuntimeRoutine& routine : table) compiler.addGlobalFunc(routine.Header, routine.Address);
}

constexpr std::string_view TimeToStrHeader = "function TimeToStr(const DateTime: TDateTime): string;";
constexpr const char* DateTimeToStrHeader = "function DateTimeToStr(const DateTime: TDateTime): string;";

}  // namespace

TNoltGlobalVar* TNoltCompiler::AddConstant(TNoltGlobalVar* var, const std::string& name) {
  addGlobalVar(var, name);
  var->setConstant(true);
  return var;
}


void TNoltCompiler::InitBaseMath() {
  TNoltGlobalVar* pi = getBaseType(ntDouble)->NewGlobalVar(nullptr, "Pi");
  pi->Value<double>() = std::numbers::pi;
  AddConstant(pi, "Pi");
  addGlobalVar(ntUInt32, &NoltRandSeed, "RandSeed");
  AddRoutines(*this, NoltMathRoutines());
}

void TNoltCompiler::InitBaseString() {
  addGlobalType("set of (rfReplaceAll, rfIgnoreCase)", "TReplaceFlags");
  AddRoutines(*this, NoltStringRoutines());
  addDelayedCode(ChrSource, "!addDelayedCode::Chr", true, true);
}

void TNoltCompiler::InitBaseDateTime() {
  AddIntConstants(*this, DateTimeConstants);
  // A type of its own: overloads for TDateTime and Double are told apart.
  addGlobalType(addManagedType(getBaseType(ntDouble)->Clone(true)), "TDateTime", false);
  for (const TNoltRuntimeRoutine& routine : NoltDateTimeRoutines()) {
    addGlobalFunc(routine.Header, routine.Address);
    if (routine.Header == TimeToStrHeader) AddDateTimeToString(NoltLibraryRoutine(DateTimeToStrHeader));
  }
}

// ToString of a TDateTime gives its date and time text.
void TNoltCompiler::AddDateTimeToString(void* native) {
  auto* overloads = NoltCast<TNoltType_OverloadedMethod>(getGlobalVar("ToString")->VarType);
  auto* method = addManaged(new TNoltType_Method(this, nullptr, nullptr, "ToString"));
  method->addParam({ppConstRef, getGlobalType("TDateTime"), nullptr});
  method->Res = getBaseType(ntAnsiString);
  overloads->addMethod(method->NewRoutineVar(native, "ToString"));
}

void TNoltCompiler::InitBaseVariant() {
  for (const auto& [name, varType] : {std::pair<const char*, uint16_t>{"Null", VarNull}, {"Unassigned", VarEmpty}}) {
    TNoltGlobalVar* var = getBaseType(ntVariant)->NewGlobalVar(nullptr, name);
    var->Value<TNoltVariant>().VType = varType;
    AddConstant(var, name);
  }
  AddAlias(ntInt32, "HRESULT");
  AddAlias(ntUInt16, "TVarType");
  addGlobalType("(vrEqual, vrLessThan, vrGreaterThan, vrNotEqual)", "TVariantRelationship");
  AddIntConstants(*this, VariantConstants);
  AddRoutines(*this, NoltVariantRoutines());
}

void TNoltCompiler::InitBaseFile() {
  for (const auto& [name, text] : {std::pair<const char*, const char*>{"DirectorySeparator", "/"}, {"LineEnding", "\n"}})
    AddConstant(getBaseType(ntAnsiString)->NewGlobalVarFromString(std::string(text), name), name);
  AddRoutines(*this, NoltFileRoutines());
}
