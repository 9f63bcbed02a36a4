// The vocabulary every script starts with: defines, hidden intrinsics, type
// aliases, True and False, the native system routines, ToString, the helper
// sets written on demand, the base library hooks and the core routines
// written in script.
#include <cstring>
#include <string_view>

#include "engine/compiler/nlcompiler.h"
#include "engine/foundation/nleval_runtime.h"
#include "engine/types/nlvartypes_method.h"
#include "engine/types/nlvartypes_pointer.h"

extern const char* const NoltCoreRoutinesSource;

namespace {

// Aliases share their base type's identity: SameType holds between them.
struct TAlias {
  const char* Name;
  ENoltBaseType BaseType;
};
constexpr TAlias TextAliases[] = {{"string", ntAnsiString}, {"Char", ntAnsiChar}, {"EvalBool", ntLongBool}};
struct TIntAlias {
  const char* Name;
  bool Signed;
};
constexpr TIntAlias IntAliases[] = {{"SizeInt", true},   {"SizeUInt", false}, {"NativeInt", true},
                                    {"NativeUInt", false}, {"PtrInt", true},   {"PtrUInt", false}};

struct TTextType {
  const char* Name;
  const char* Text;
};
constexpr TTextType TextTypes[] = {{"TMethod", "packed record Method, Self: Pointer; end"},
                                   {"TStringArray", "array of String"},
                                   {"TBooleanArray", "array of Boolean"},
                                   {"TIntegerArray", "array of Int32"},
                                   {"TSingleArray", "array of Single"},
                                   {"TDoubleArray", "array of Double"}};

// The native of the system routine whose header starts with prefix.
void* SystemRoutine(std::string_view prefix) {
  for (int i = 0; i < NoltSystemRoutineCount; ++i)
    if (std::string_view(NoltSystemRoutines[i].Header).starts_with(prefix)) return NoltSystemRoutines[i].Address;
  NoltException("It's impossible!");
}

}  // namespace

TNoltType* TNoltCompiler::AddAlias(ENoltBaseType baseType, const std::string& name) {
  TNoltType* copy = addManagedType(getBaseType(baseType)->Clone(false));
  // The copy keeps its base type's text (which SameType compares) under its
  // new name.
  copy->TypeText();
  return addGlobalType(copy, name);
}

void TNoltCompiler::AddMemoryIntrinsics() {
  const TNoltTypeArray untypedPair{nullptr, nullptr, getBaseType(ntInt64)};
  const std::vector<EParameterPassing> kinds{ppVar, ppVar, ppNormal};
  addGlobalFunc(untypedPair, kinds, std::vector<TNoltGlobalVar*>(3, nullptr), getBaseType(ntLongBool), SystemRoutine("function CompareMem("), "!cmp");
  addGlobalFunc(untypedPair, kinds, std::vector<TNoltGlobalVar*>(3, nullptr), SystemRoutine("procedure Move("), "!move");
}

void TNoltCompiler::AddToStringOverloads() {
  LoadToStringProcs();
  TNoltType_OverloadedMethod* toString = NewHelperOverloadSet(&TNoltCompiler::GenerateToString);
  TNoltType* text = getBaseType(ntAnsiString);
  for (int32_t bt = 0; bt < NoltBaseTypeCount; ++bt) {
    TNoltType* paramType = getBaseType(static_cast<ENoltBaseType>(bt));
    if (ToStringProcs[bt] == nullptr || paramType == nullptr) continue;
    auto* method = addManaged(new TNoltType_Method(this, nullptr, nullptr, "ToString"));
    method->addParam({ppConstRef, paramType, nullptr});
    method->Res = text;
    toString->addMethod(method->NewRoutineVar(reinterpret_cast<void*>(ToStringProcs[bt]), "ToString"));
  }
  TNoltGlobalVar* setVar = toString->NewSetVar("ToString");
  addGlobalVar(setVar, "");
  setVar->setFlags(false, false);
}

void TNoltCompiler::InitBaseDefinitions() {
  StartImporting();
  for (const char* define : {"Nolt", "Vuzovudozazire", "Nolt_CaseInsensitive", "Nolt_PascalLabels", "Nolt_Ansi",
                             "Nolt_NoExtended"})
    addBaseDefine(define);
  AddMemoryIntrinsics();
  for (const auto& [name, unitType] : {std::pair<const char*, TNoltType*>{"System", new TNoltType_SystemUnit(this)},
                                       {"nil", new TNoltType_NilPointer(this)}}) {
    TNoltGlobalVar* constant = addGlobalVar(addManagedType(unitType)->NewGlobalVar(nullptr, name), name);
    constant->setConstant(true);
  }
  addGlobalType(addManagedType(new TNoltType_Label(this)), "!label");
  addGlobalType(addManagedType(new TNoltType_Pointer(this, nullptr, true)), "ConstPointer");
  for (const TAlias& alias : TextAliases) AddAlias(alias.BaseType, alias.Name);
  for (const TIntAlias& alias : IntAliases) AddAlias(DetermineIntType(8, alias.Signed), alias.Name);
  // These, the system routines and ToString are each made the first time
  // their name is looked up.
  for (const TTextType& type : TextTypes)
    Pending().Add(type.Name, [this, &type] { addGlobalType(type.Text, type.Name); });
  // A cast of a literal to the alias reads it as a Boolean text (-1 for
  // true), so the two constants are stored directly.
  for (const auto& [name, value] : {std::pair<const char*, int32_t>{"True", 1}, {"False", 0}}) {
    TNoltGlobalVar* constant = addGlobalVar(getGlobalType("EvalBool"), static_cast<void*>(nullptr), name);
    constant->Value<int32_t>() = value;
    constant->setConstant(true);
  }
  for (int i = 0; i < NoltSystemRoutineCount; ++i) {
    const TNoltRuntimeRoutine& routine = NoltSystemRoutines[i];
    Pending().AddRoutine(routine.Header, [this, &routine] { addGlobalFunc(routine.Header, routine.Address); });
  }
  Pending().Add("ToString", [this] { AddToStringOverloads(); });
  AddHelperSets();
  InitBaseMath();
  InitBaseString();
  InitBaseDateTime();
  InitBaseVariant();
  InitBaseFile();
  AddCoreRoutines();
  EndImporting();
}

void TNoltCompiler::AddCoreRoutines() {
  // One routine at a time, each made when its name is first looked up: a
  // compile pays for those it uses. Each text starts with the settings line
  // and keeps its place in the whole, so positions inside it stay the same.
  // The text is put together when the routine is made.
  const std::string_view source = NoltCoreRoutinesSource;
  const std::string_view settings = source.substr(0, source.find('\n') + 1);
  std::vector<std::pair<size_t, size_t>> starts;  // offset, line breaks before it
  size_t lineBreaks = 0;
  for (size_t at = source.find('\n'); at != std::string_view::npos; at = source.find('\n', at + 1)) {
    ++lineBreaks;
    if (source.compare(at + 1, 9, "function ") == 0 || source.compare(at + 1, 10, "procedure ") == 0)
      starts.emplace_back(at + 1, lineBreaks);
  }
  for (size_t i = 0; i < starts.size(); ++i) {
    const auto [start, breaks] = starts[i];
    const std::string_view routine =
        source.substr(start, (i + 1 < starts.size() ? starts[i + 1].first : source.size()) - start);
    Pending().AddRoutine(routine, [this, settings, routine, breaks] {
      addDelayedCode(std::string(settings) + std::string(breaks - 1, '\n') + std::string(routine), "!addDelayedCore",
                     true, true);
    });
  }
}
