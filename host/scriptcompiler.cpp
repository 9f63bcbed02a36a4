#include "host/scriptcompiler.h"

#include <cstring>

#include "core/base.h"
#include "core/vartype_string.h"
#include "engine/foundation/nleval_numeric.h"
#include "engine/foundation/nlfaultguard.h"
#include "engine/foundation/nlffiwrappers.h"
#include "engine/foundation/nlstrings.h"
#include "engine/types/nlvartypes_method.h"
#include "engine/compiler/nlffi.h"
#include "engine/compiler/nltree_statement.h"
#include "host/headless.h"
#include "host/scriptbase.h"

namespace {


// The name a routine header declares: the word after its keyword, up to its
// parameters or result.
std::string RoutineName(const std::string& header) {
  const std::string trimmed = StringTrim(header);
  size_t start = trimmed.find_first_of(" \t\n");
  if (start == std::string::npos) return "";
  start = trimmed.find_first_not_of(" \t\n", start);
  if (start == std::string::npos) return "";
  const size_t end = trimmed.find_first_of(" \t\n(:;", start);
  return trimmed.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void NoNativeImport(void**, void*) { RaiseTavikException("The native routine could not be imported"); }

void InitializeScriptFFI(TScriptCompiler* compiler) {
  // Without libffi, Compile reports it before reading the script.
  if (!LibFFILoaded()) return;
  OnFFIUnhandledError = &ReportCallbackError;
  InitializeFFI(compiler, ffiAll);
}

// Takes a trailing "override" directive off header; true when it had one.
bool TakeOverride(std::string& header) {
  std::string text = StringTrim(header);
  if (!text.empty() && text.back() == ';') text = StringTrim(text.substr(0, text.size() - 1));
  const size_t semicolon = text.rfind(';');
  if (semicolon == std::string::npos || NoltUpperCase(StringTrim(text.substr(semicolon + 1))) != "OVERRIDE")
    return false;
  header = text.substr(0, semicolon);
  return true;
}

std::string WithSemicolon(std::string text) {
  if (text.empty() || text.back() != ';') text += ';';
  return text;
}

}  // namespace

TScriptCompiler::TScriptCompiler(std::string text, std::string fileName)
    : TNoltCompiler(TDeferBaseDefinitions{}), FText(std::move(text)), FFileName(std::move(fileName)) {
  LoadBaseDefinitions();
  InitializeScriptFFI(this);
}

TScriptCompiler::TScriptCompiler(TDumpMode)
    : TNoltCompiler(TDeferBaseDefinitions{}), FDumpItems(std::make_unique<std::vector<TDumpItem>>()) {
  LoadBaseDefinitions();
  RecordBaseItems();
  InitializeScriptFFI(this);
}

const std::vector<TScriptCompiler::TDumpItem>& TScriptCompiler::DumpItems() const {
  static const std::vector<TDumpItem> none;
  return FDumpItems ? *FDumpItems : none;
}

void TScriptCompiler::Record(const std::string& text, const std::string& section) {
  if (!FDumpItems) return;
  if (!section.empty()) {
    FDumpItems->push_back({section, text});
    return;
  }
  if (DumpSection.empty()) DumpSection = "!Tavik";
  // Any other "!" section ("!Hidden") holds helpers scripts never see.
  if (DumpSection[0] == '!' && DumpSection != "!Tavik") return;
  FDumpItems->push_back({DumpSection, text});
}

void TScriptCompiler::RecordBaseItems() {
  static const char* const typeNames[] = {
      "UInt8",      "Int8",        "UInt16",    "Int16",     "UInt32",     "Int32",   "UInt64",  "Int64",
      "Currency",   "Single",      "Double",    "Boolean",   "ByteBool",   "WordBool", "LongBool", "AnsiChar",
      "WideChar",   "ShortString", "AnsiString", "WideString", "UnicodeString", "Variant", "Pointer", "String",
      "Char",       "SizeInt",     "SizeUInt",  "NativeInt", "NativeUInt", "PtrInt",  "PtrUInt",
  };
  static const char* const routines[] = {
      // The low-level routines.
      "function GetMem(i: SizeInt): Pointer; external;",
      "function AllocMem(i: SizeInt): Pointer; external;",
      "procedure FreeMem(p: Pointer); external;",
      "procedure ReallocMem(var p: Pointer; s: SizeInt); external;",
      "procedure FillMem(var p; s: SizeInt; b: UInt8 = 0); external;",
      "procedure Move(constref Src; var Dst; s: SizeInt); external;",
      "function CompareMem(constref p1, p2; Length: SizeInt): EvalBool; external;",
      "function Assigned(constref p): EvalBool; external;",
      "function BitCount(constref Value; Size: UInt8): UInt32; external;",
      "procedure RaiseException(Message: string); overload; external;",
      "procedure RaiseException(Message: String; DocPos: Pointer); overload; external;",
      "procedure UniqueString(var Str: AnsiString); overload; external;",
      "procedure UniqueString(var Str: WideString); overload; external;",
      "procedure UniqueString(var Str: UnicodeString); overload; external;",
      // The built-in routines, which are tree nodes without a header.
      "procedure Delete(A: array; Index: Int32; Count: Int32 = Length(A)); external;",
      "procedure Insert(Item: Anything; A: array; Index: Int32); external;",
      "procedure Copy(A: array; Index: Int32 = 0; Count: Int32 = Length(A)); external;",
      "procedure SetLength(A: array; Length: Int32); external;",
      "function Low(A: array): Int32; external;",
      "function High(A: array): Int32; external;",
      "function Length(A: array): Int32; external;",
      "procedure WriteLn(Args: Anything); external;",
      "procedure Write(Args: Anything); external;",
      "procedure Swap(var A, B: Anything); external;",
      "function SizeOf(A: Anything): Int32; external;",
      "function ToString(A: Anything): String; external;",
      "function ToStr(A: Anything): String; external;",
      "function Inc(var X: Ordinal; Amount: SizeInt = 1): Ordinal; external;",
      "function Dec(var X: Ordinal; Amount: SizeInt = 1): Ordinal; external;",
      "function Ord(X: Ordinal): Int32; external;",
      "function SleepUntil(Condition: BoolExpr; Interval, Timeout: Int32): Boolean; external;",
      "function Default(T: AnyType): AnyType; external;",
      "procedure Sort(var A: array); overload; external;",
      "procedure Sort(var A: array; Weights: array of Ordinal; LowToHigh: Boolean); overload; external;",
      "procedure Sort(var A: array; CompareFunc: function(L, R: Anything): Int32); overload; external;",
      "function Sorted(const A: array): array; overload; external;",
      "function Sorted(const A: array; CompareFunc: function(L, R: Anything): Int32): array; overload; external;",
      "function Sorted(const A: array; Weights: array of Ordinal; LowToHigh: Boolean): array; overload; external;",
      "function Unique(const A: array): array; external;",
      "procedure Reverse(var A: array); external;",
      "function Reversed(const A: array): array; external;",
      "function IndexOf(const Item: T; const A: array): Integer; external;",
      "function IndicesOf(const Item: T; const A: array): TIntegerArray; external;",
      "function Contains(const Item: T; const A: array): Boolean; external;",
      "function RTTIFields(constref RecordTypeOrVar): TRTTIFields; external;",
      "function GetExceptionLocationStr: String; external;",
      "function GetExceptionMessage: String; external;",
      "function GetScriptMethodName(Address: Pointer): String; external;",
      "function DumpCallStack(Start: Integer = 0): String; external;",
      "function TMap(KeyType: T; ValueType: V): TMap; external;",
      "function TStringMap(ValueType: V): TStringMap; external;",
      "function THeap(ValueType: V): THeap; external;",
      "function TArrayBuffer(ValueType: V): TArrayBuffer; external;",
  };
  for (const char* name : typeNames) Record(std::string("type ") + name + " = " + name + ";", "Base");
  for (const char* routine : routines) Record(routine, "Base");
}

TNoltGlobalVar* TScriptCompiler::addGlobalFunc(const std::string& header, void* value) {
  // "override": the routine takes the place of the routine of that name
  // declared before (the engine's own output primitives, for one).
  std::string declared = header;
  if (TakeOverride(declared)) {
    TNoltDeclaration* previous = GlobalDeclarations->Get(RoutineName(declared), cpNone);
    auto* previousVar = dynamic_cast<TNoltGlobalVar*>(previous);
    if (previousVar == nullptr || dynamic_cast<TNoltType_OverloadedMethod*>(previousVar->VarType) != nullptr)
      NoltExceptionFmt("Cannot find parent declaration \"%s\"", {RoutineName(declared)}, TDocPos{});
    GlobalDeclarations->Delete(previous, true);
  }
  TNoltGlobalVar* routine = TNoltCompiler::addGlobalFunc(declared, value);
  // A fault inside the program's own routine may leave its state half
  // changed: it ends the process instead of becoming a script error.
  NoltMarkProgramNative(value);
  if (InDumpMode() && RoutineName(header).rfind('!', 0) != 0) Record(WithSemicolon(StringTrim(header)) + " external;");
  return routine;
}

TNoltGlobalVar* TScriptCompiler::addGlobalMethod(const std::string& header, void* code, void* data) {
  TNoltGlobalVar* routine = TNoltCompiler::addGlobalMethod(header, code, data);
  NoltMarkProgramNative(code);
  if (InDumpMode() && RoutineName(header).rfind('!', 0) != 0) Record(WithSemicolon(StringTrim(header)) + " external;");
  return routine;
}

TNoltType* TScriptCompiler::addGlobalType(TNoltType* type, const std::string& name, bool keepNumber) {
  if (InDumpMode() && !type->Name().empty() && name.rfind('!', 0) != 0)
    Record(WithSemicolon("type " + name + " = " + type->Name()));
  return TNoltCompiler::addGlobalType(type, name, keepNumber);
}

void TScriptCompiler::InitBaseString() {
  DumpSection = "Base";
  DeclareStringBase(*this);
  DumpSection.clear();
}

void TScriptCompiler::InitBaseMath() {
  DumpSection = "Math";
  DeclareMathBase(*this);
  DumpSection = "Random";
  DeclareRandomBase(*this);
  DumpSection.clear();
}

void TScriptCompiler::InitBaseDateTime() {
  DeclareDateTimeBase(*this);
  DumpSection.clear();
}

bool TNativeClass::InheritsFrom(const TNativeClass* ancestor) const {
  for (const TNativeClass* c = this; c != nullptr; c = c->Parent)
    if (c == ancestor) return true;
  return false;
}

TNoltType* TClassPointer::Clone(bool deepCopy) {
  TDocPos pos = getDocPos();
  auto* clone = new TClassPointer(Compiler, PType, PConst, Name(), &pos);
  InitClone(clone, deepCopy);
  clone->CopyHints(*this);
  clone->NativeClass = NativeClass;
  return clone;
}

void TClassPointer::addSubDeclaration(TNoltDeclaration* decl) {
  if (decl != nullptr && !decl->Name().empty() && HasSubDeclaration(decl->Name(), cpNone))
    NoltExceptionFmt("Duplicate declaration \"%s\"", {decl->Name()});
  TNoltManagingDeclaration::addSubDeclaration(decl);
}

TNoltType* TClassPointer::ResultType(EOperator op, TNoltType* right, EEvalFlags flags) {
  if (op == op_Assign && right != this)
    if (auto* other = dynamic_cast<TClassPointer*>(right))
      if (other->NativeClass != nullptr && NativeClass != nullptr && other->NativeClass->InheritsFrom(NativeClass))
        return this;
  return TNoltType_StrictPointer::ResultType(op, right, flags);
}

TClassPointer* TScriptCompiler::addClass(const std::string& name, const std::string& parent,
                                         const TNativeClass* nativeClass) {
  TNoltType* parentType = FindType(parent);
  if (parentType == nullptr) NoltExceptionFmt("Unknown declaration \"%s\"", {parent}, TDocPos{});
  auto* parentPointer = dynamic_cast<TNoltType_Pointer*>(parentType);
  if (parentPointer == nullptr) NoltException("Pointer type expected");
  TClassPointer* type;
  if (auto* parentClass = dynamic_cast<TClassPointer*>(parentPointer))
    // Its own member list below the parent's: a class's Create or Seek
    // shadows its parent's instead of clashing with it.
    type = static_cast<TClassPointer*>(parentClass->Clone(true));
  else {
    type = new TClassPointer(this, parentPointer->PType, parentPointer->PConst, name);
    // The root's own members (a pointer type's Free) reach every class.
    type->inheritManagedDecls(parentPointer, false);
  }
  addManagedType(type);
  type->NativeClass = nativeClass;
  TNoltCompiler::addGlobalType(type, name);
  Record("type " + name + " = type " + parent + ";");
  return type;
}

TNoltType* TScriptCompiler::FindType(const std::string& name) {
  // Base types (Pointer, Int32) are found through the scope chain, not among
  // the global declarations.
  return dynamic_cast<TNoltType*>(getDeclaration(name));
}

TNoltType* TScriptCompiler::MagicType(const std::string& text) {
  TNoltType* type = FindType(text);
  if (type == nullptr) RaiseTavikException("Type \"%s\" not found", text);
  return type;
}

void TScriptCompiler::addMagic(const std::string& name, const TStringArray& paramTypes,
                               const TIntegerArray& paramPasses, const std::string& resultType, void* native) {
  auto* routine = dynamic_cast<TNoltGlobalVar*>(GlobalDeclarations->Get(name, cpNone));
  auto* overloads = routine ? dynamic_cast<TNoltType_OverloadedMethod*>(routine->VarType) : nullptr;
  if (overloads == nullptr) RaiseTavikException("addMagic \"%s\" is incorrect", name);
  if (paramPasses.size() != paramTypes.size())
    RaiseTavikException("addMagic \"%s\": %d parameter types, %d passing kinds", name,
                        static_cast<int32_t>(paramTypes.size()), static_cast<int32_t>(paramPasses.size()));

  auto* method = addManaged(new TNoltType_Method(this, nullptr, nullptr, name));
  for (size_t i = 0; i < paramTypes.size(); ++i)
    method->addParam({static_cast<EParameterPassing>(paramPasses[i]), MagicType(paramTypes[i]), nullptr});
  if (!resultType.empty()) method->Res = MagicType(resultType);
  overloads->addMethod(method->NewRoutineVar(native, name));
}

void TScriptCompiler::Compile() {
  if (!LibFFILoaded()) RaiseTavikException("ERROR: libffi is missing or incompatible");
  TNoltCompiler::Compile(FText, FFileName);
}

class TScriptCompiler::TManagedImportClosure : public TNoltDeclaration {
public:
  explicit TManagedImportClosure(std::unique_ptr<TImportClosure> import) : Import(std::move(import)) {}
  std::unique_ptr<TImportClosure> Import;
};

TNoltType* TScriptCompiler::addGlobalType(const std::string& typeText, const std::string& name) {
  TNoltType* type = TNoltCompiler::addGlobalType(typeText, name);
  if (name.rfind('!', 0) != 0) Record(WithSemicolon("type " + name + " = " + typeText));
  return type;
}

TNoltGlobalVar* TScriptCompiler::addPluginFunction(const std::string& header, void* address, TFFIABI abi) {
  // Declared first so that the wrapper is built from the parsed header; the
  // entry point replaces the placeholder. Should no wrapper be possible, the
  // placeholder fails a call plainly instead of jumping to nowhere.
  TNoltGlobalVar* routine = addGlobalFunc(header, reinterpret_cast<void*>(&NoNativeImport));
  std::unique_ptr<TImportClosure> import =
      NoltImportWrapper(address, static_cast<TNoltType_Method*>(routine->VarType), abi);
  void* entry = import->Func();
  addManaged(new TManagedImportClosure(std::move(import)));
  std::memcpy(routine->Ptr, &entry, sizeof entry);
  return routine;
}

void TScriptCompiler::addPluginCode(const std::string& code) { pushIncludeLevel(new TNoltTokenizerString(code, "")); }

TNoltGlobalVar* TScriptCompiler::addGlobalFuncLines(const std::string& header, const TStringArray& body) {
  std::string text = header;
  for (const std::string& line : body) text += "\n" + line;
  // Declared at once; the body compiles with the delayed code of every
  // compile, like the program's other script-source routines.
  TNoltCompiler::addDelayedCode(std::string(DelayedCodePrefix) + "\n" + text, "!" + header, true, true);
  Record(text);
  return dynamic_cast<TNoltGlobalVar*>(GlobalDeclarations->Get(RoutineName(header), cpNone));
}

void TScriptCompiler::addProperty(const std::string& obj, const std::string& name, const std::string& typ,
                                  void* getter, void* setter) {
  const std::string property = "property " + obj + "." + name;
  if (getter != nullptr) addGlobalFunc(property + ": " + typ + ";", getter);
  if (setter != nullptr) addGlobalFunc(property + "(Value: " + typ + ");", setter);
}

void TScriptCompiler::addPropertyIndexed(const std::string& obj, const std::string& name, const std::string& params,
                                         const std::string& typ, void* getter, void* setter) {
  const std::string property = "property " + obj + "." + name + "(" + params;
  if (getter != nullptr) addGlobalFunc(property + "):" + typ + ";", getter);
  if (setter != nullptr) addGlobalFunc(property + "; Value: " + typ + ");", setter);
}

TNoltGlobalVar* TScriptCompiler::addClassConstructor(const std::string& obj, const std::string& params, void* native,
                                                     bool isOverload) {
  return addGlobalFunc("function " + obj + ".Create" + params + ": " + obj + ";static;" + (isOverload ? " overload;" : ""),
                       native);
}

TNoltType* TScriptCompiler::addCallbackType(const std::string& text, const std::string& name, TFFIABI abi) {
  return addGlobalType("native(type " + text + ", ffi_" + ABIToString(abi) + ")", name);
}

TNoltType* TScriptCompiler::addGlobalTypeLines(const TStringArray& lines, const std::string& name) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return addGlobalType(text, name);
}

TNoltTree_Base* TScriptCompiler::addDelayedCode(const std::string& code, const std::string& fileName, bool afterMain,
                                                bool isGlobal) {
  if (!fileName.empty() && fileName[0] != '!') Record(code, fileName);
  return TNoltCompiler::addDelayedCode(code, fileName, afterMain, isGlobal);
}

TNoltTree_Base* TScriptCompiler::addDelayedCodeLines(const TStringArray& lines, const std::string& fileName) {
  std::string code = std::string(DelayedCodePrefix) + "\n";
  for (size_t i = 0; i < lines.size(); ++i) code += (i ? "\n" : "") + lines[i];
  return addDelayedCode(code, fileName, true, true);
}

std::string TScriptCompiler::BaseTypeText(ENoltBaseType baseType) {
  static const char* const names[] = {
#define TAVIK_BASE_TYPE_NAME(name) #name,
      NOLT_BASE_TYPES(TAVIK_BASE_TYPE_NAME)
#undef TAVIK_BASE_TYPE_NAME
  };
  return baseType >= 0 && baseType < NoltBaseTypeCount ? names[baseType] : "";
}

void TScriptCompiler::RecordVar(const std::string& name, const std::string& typeText) {
  if (name.rfind('!', 0) != 0) Record(WithSemicolon("var " + name + ": " + typeText));
}

TNoltGlobalVar* TScriptCompiler::addGlobalVar(ENoltBaseType baseType, void* value, const std::string& name) {
  TNoltGlobalVar* var = TNoltCompiler::addGlobalVar(baseType, value, name);
  RecordVar(name, BaseTypeText(baseType));
  return var;
}

TNoltGlobalVar* TScriptCompiler::addGlobalVar(const std::string& typeText, const std::string& valueText,
                                              const std::string& name) {
  TNoltGlobalVar* var = TNoltCompiler::addGlobalVar(typeText, valueText, name);
  RecordVar(name, typeText);
  return var;
}

TNoltGlobalVar* TScriptCompiler::addGlobalVar(const std::string& typeText, void* value, const std::string& name) {
  TNoltGlobalVar* var = TNoltCompiler::addGlobalVar(typeText, value, name);
  RecordVar(name, typeText);
  return var;
}
