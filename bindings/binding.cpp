#include "bindings/binding.h"

#include <dlfcn.h>

#include <algorithm>

#include "bindings/script_objectutil.h"
#include "core/vartype_string.h"
#include "host/scriptcompiler.h"
#include "engine/foundation/nlfaultguard.h"
#include "engine/types/nlvartypes_method.h"

std::string RoutineQualifiedName(const std::string& header) {
  const std::string text = StringTrim(header);
  size_t start = 0;
  // A property accessor's own name text has no keyword before it.
  for (const char* keyword : {"function ", "procedure ", "property ", "operator "})
    if (text.rfind(keyword, 0) == 0) start = std::string(keyword).size();
  start = text.find_first_not_of(' ', start);
  if (start == std::string::npos) return text;
  const size_t end = text.find_first_of(" (:;", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

const void* ReadableManaged(const void* slot, bool isString, size_t elementSize) {
  if (!NoltMemoryReadable(slot, sizeof(void*))) NoltException("Access violation");
  const void* data = LoadManaged(slot);
  if (data == nullptr) return nullptr;
  const size_t header = isString ? sizeof(TNoltStringHeader) : sizeof(TNoltArrayHeader);
  if (!NoltMemoryReadable(static_cast<const char*>(data) - header, header)) NoltException("Access violation");
  const int64_t length = isString ? NoltStringLength(data) : NoltArrayLength(data);
  if (length > 0 && (static_cast<uint64_t>(length) > SIZE_MAX / elementSize ||
                     !NoltMemoryReadable(data, static_cast<size_t>(length) * elementSize)))
    NoltException("Access violation");
  return data;
}

void RaiseRoutineError(const char* header, const char* problem) {
  RaiseTavikException("%s: %s", RoutineQualifiedName(header), problem);
}

void StoreObjectInstance(void* slot, void* instance) {
  auto* record = static_cast<TScriptObjectRecord*>(LoadManaged(slot));
  if (record == nullptr) {
    MakeScriptObject(slot, static_cast<TTavikBaseClass*>(instance), true);
    return;
  }
  std::memcpy(&record->Instance, &instance, sizeof instance);
}

namespace {

TStringArray SplitTrimmed(const std::string& text, char separator) {
  TStringArray parts;
  if (text.empty()) return parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    parts.push_back(separator == '\n' ? text.substr(start, end - start) : StringTrim(text.substr(start, end - start)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

// The Params entries a call of routine passes: its parameters, Self first
// for a method of a type, the bound object first for a bound routine.
int32_t EntriesOf(const TNoltGlobalVar* routine, bool bound) {
  const auto* method = routine ? dynamic_cast<const TNoltType_Method*>(routine->VarType) : nullptr;
  if (method == nullptr) return -1;
  const bool self = dynamic_cast<const TNoltType_MethodOfType*>(method) != nullptr;
  return method->Params->Count() + (self || bound ? 1 : 0);
}

// Raises when the row's native does not fit the header the compiler
// parsed: another number of arguments, a result on one side only, or a
// parameter or result whose script storage differs from what the native
// reads (a Single native result for a Double header, a Boolean for an
// Integer).
void CheckNative(const TDeclaration& d, const TNoltGlobalVar* routine, bool bound) {
  const auto* method = routine ? dynamic_cast<const TNoltType_Method*>(routine->VarType) : nullptr;
  const int32_t entries = EntriesOf(routine, bound);
  if (method == nullptr || entries != d.Arity || (method->Res != nullptr) != d.Returns)
    RaiseTavikException("%s: the native takes %d arguments%s, the header passes %d%s", RoutineQualifiedName(d.Text),
                        int32_t{d.Arity}, d.Returns ? " and gives a result" : "", entries,
                        method && method->Res ? " and takes a result" : "");
  auto mismatch = [&](const char* what, int64_t native, TNoltType* type) {
    if (native == 0 || type == nullptr || type->Size() == native) return;
    RaiseTavikException("%s: %s is %d bytes in the native, %d in the header", RoutineQualifiedName(d.Text), what,
                        static_cast<int32_t>(native), static_cast<int32_t>(type->Size()));
  };
  int32_t first = 0;
  if (const auto* ofType = dynamic_cast<const TNoltType_MethodOfType*>(method)) mismatch("Self", d.ParamSizes[first++], ofType->ObjectType);
  else if (bound) ++first;
  for (int32_t i = 0; i < method->Params->Count(); ++i) {
    const std::string what = "parameter " + std::to_string(i + 1);
    mismatch(what.c_str(), d.ParamSizes[first + i], method->Params->getItem(i).VarType);
  }
  if (method->Res != nullptr) mismatch("the result", d.ResultSize, method->Res);
}

void DeclareOne(TScriptCompiler& compiler, TTavikScript* script, const TDeclaration& d) {
  switch (d.Kind) {
    case EDeclarationKind::Section: compiler.DumpSection = d.Name; break;
    case EDeclarationKind::Type: {
      TNoltType* type = compiler.addGlobalType(d.Text, d.Name);
      if (d.Size > 0 && (type == nullptr || type->Size() != d.Size)) RaiseTavikException("%s import is wrong", d.Name);
      break;
    }
    case EDeclarationKind::Routine:
      CheckNative(d, compiler.addGlobalFunc(d.Text, reinterpret_cast<void*>(d.Native)), false);
      break;
    case EDeclarationKind::Method:
      if (script == nullptr) RaiseTavikException("%s: no script object to bind to", RoutineQualifiedName(d.Text));
      CheckNative(d, compiler.addGlobalMethod(d.Text, reinterpret_cast<void*>(d.Native), script), true);
      break;
    case EDeclarationKind::Property:
      if (d.Params != nullptr) {
        compiler.addPropertyIndexed(d.Owner, d.Name, d.Params, d.Text, reinterpret_cast<void*>(d.Native),
                                    reinterpret_cast<void*>(d.Setter));
        break;
      }
      // A getter takes Self and gives the value, a setter takes both.
      if ((d.Native != nullptr && (d.Arity != 1 || !d.Returns)) || (d.Setter != nullptr && d.SetterArity != 2))
        RaiseTavikException("%s.%s: property natives take Self (and the value)", d.Owner, d.Name);
      compiler.addProperty(d.Owner, d.Name, d.Text, reinterpret_cast<void*>(d.Native), reinterpret_cast<void*>(d.Setter));
      break;
    case EDeclarationKind::Class:
      compiler.addClass(d.Name, d.Owner, static_cast<const TNativeClass*>(d.Storage));
      break;
    case EDeclarationKind::Callback:
      // Without libffi no compile runs (Compile says why); the plain method
      // type keeps the declarations after it valid until then.
      if (LibFFILoaded())
        compiler.addCallbackType(d.Text, d.Name, FFI_UNIX64);
      else
        compiler.addGlobalType(d.Text, d.Name);
      break;
    case EDeclarationKind::Constructor:
      CheckNative(d, compiler.addClassConstructor(d.Owner, d.Text, reinterpret_cast<void*>(d.Native), d.Overload), false);
      break;
    case EDeclarationKind::Magic: {
      const TStringArray types = SplitTrimmed(d.Text, ',');
      if (static_cast<int32_t>(types.size()) != d.Arity || d.Returns == std::string(d.Body).empty())
        RaiseTavikException("%s: the native does not fit %s", d.Name, d.Text);
      TIntegerArray passes;
      for (size_t i = 0; i < types.size(); ++i) passes.push_back((d.VarParams >> i) & 1 ? ppVar : ppNormal);
      compiler.addMagic(d.Name, types, passes, d.Body, reinterpret_cast<void*>(d.Native));
      break;
    }
    case EDeclarationKind::Source: compiler.addGlobalFuncLines(d.Text, SplitTrimmed(d.Body, '\n')); break;
    case EDeclarationKind::Variable: compiler.addGlobalVar(d.Text, d.Storage, d.Name); break;
    case EDeclarationKind::Constant: compiler.addGlobalVar(d.Text, d.Body, d.Name)->setConstant(true); break;
    case EDeclarationKind::Define: compiler.addBaseDefine(d.Name); break;
    case EDeclarationKind::Delayed: compiler.addDelayedCodeLines(SplitTrimmed(d.Body, '\n'), d.Name); break;
  }
}

// A copy of a row of a table that may be gone when the row is made, with
// its own copy of the texts (a unit may have built them just for its
// registration). Rows of a table in static storage live as long as the
// program, and so do their texts (the table is filled once, for every
// compile): they are made from the table itself.
struct TRowCopy {
  TDeclaration Row;
  std::string Texts;

  explicit TRowCopy(const TDeclaration& d) : Row(d) {
    static constexpr const char* TDeclaration::*fields[] = {&TDeclaration::Name, &TDeclaration::Text,
                                                             &TDeclaration::Owner, &TDeclaration::Body,
                                                             &TDeclaration::Params};
    size_t offsets[std::size(fields)];
    for (size_t i = 0; i < std::size(fields); ++i) {
      offsets[i] = Texts.size();
      if (d.*fields[i] != nullptr) Texts.append(d.*fields[i]).push_back('\0');
    }
    for (size_t i = 0; i < std::size(fields); ++i)
      if (d.*fields[i] != nullptr) Row.*fields[i] = Texts.data() + offsets[i];
  }
};

// What the pending rows of one table are made with, kept by the compiler
// as long as the rows may be made; a table not in static storage keeps its
// rows' copies here too (reserved ahead: they never move).
struct TRowMaker {
  TScriptCompiler* Compiler;
  TTavikScript* Script;
  std::vector<TRowCopy> Copies;
};

void MakeRow(void* maker, const void* row) {
  auto* m = static_cast<TRowMaker*>(maker);
  DeclareOne(*m->Compiler, m->Script, *static_cast<const TDeclaration*>(row));
}

extern "C" const char __executable_start[], _end[];

// Whether the table lies in the program's or a loaded library's own
// storage (a static table) rather than on a stack or the heap. The
// program's own tables are told by their address alone.
bool InStaticStorage(const void* table) {
  const auto* at = static_cast<const char*>(table);
  if (at >= __executable_start && at < _end) return true;
  Dl_info info;
  return dladdr(table, &info) != 0;
}

// Made at once: rows that change the defines or run code, and native
// overrides (they replace what the engine declared, which others may hold
// already).
bool DeclaredAtOnce(const TDeclaration& d) {
  switch (d.Kind) {
    case EDeclarationKind::Section:
    case EDeclarationKind::Define: return true;
    case EDeclarationKind::Delayed: return *d.Text == '\0';
    case EDeclarationKind::Routine: return d.Override;
    default: return false;
  }
}

// Adds the names in text to names: a plain enumeration's elements "(A, B =
// 2)" (scripts name them without the type), or a comma-separated list
// ("ToString, TStopwatch").
void AddListedNames(std::string_view text, bool enumeration, std::vector<std::string_view>& names) {
  constexpr std::string_view space = " \t\n";
  size_t at = text.find_first_not_of(space), close = text.size();
  if (enumeration) {
    if (at == std::string_view::npos || text[at] != '(') return;
    close = text.find(')', at);
    if (close == std::string_view::npos) close = text.size();
    ++at;
  }
  const std::string_view ends = enumeration ? " \t\n=,)" : ",";
  while (at < close) {
    const size_t start = text.find_first_not_of(space, at);
    if (start >= close) break;
    const size_t end = std::min(text.find_first_of(ends, start), close);
    std::string_view name = text.substr(start, end - start);
    name = name.substr(0, name.find_last_not_of(space) + 1);
    if (!name.empty()) names.push_back(name);
    at = std::min(text.find(',', end), close);
    if (at < close) ++at;
  }
}

void DeclareLater(TNoltPendingDeclarations& pending, uint32_t maker, const TDeclaration& d,
                  std::vector<std::string_view>& names) {
  using TName = TNoltPendingDeclarations::TName;
  const TNoltPendingDeclarations::TItem item{maker, &d};
  const TNoltPendingKey& key = d.Key;
  switch (d.Kind) {
    case EDeclarationKind::Property:
    case EDeclarationKind::Constructor: {
      const char* member = d.Kind == EDeclarationKind::Property ? d.Name : "Create";
      if (key.Known) pending.AddMember(TName{d.Owner, key.Hash}, TName{member, key.MemberHash}, item);
      else pending.AddMember(d.Owner, member, item);
      break;
    }
    case EDeclarationKind::Routine:
    case EDeclarationKind::Method:
    case EDeclarationKind::Source:
      if (key.Known || key.Operator) pending.AddRoutine(d.Text, key, item);
      else pending.AddRoutine(d.Text, item);
      break;
    case EDeclarationKind::Type:
      names.assign(1, d.Name);
      AddListedNames(d.Text, true, names);
      if (names.size() == 1 && key.Known) pending.Add(TName{d.Name, key.Hash}, item);
      else pending.Add(names, item);
      break;
    case EDeclarationKind::Delayed:
      names.clear();
      AddListedNames(d.Text, false, names);
      pending.Add(names, item);
      break;
    default: pending.Add(d.Name, item); break;
  }
}

}  // namespace

void Declare(TScriptCompiler& compiler, TTavikScript* script, std::span<const TDeclaration> table) {
  // A dump lists every declaration, in order.
  if (compiler.InDumpMode()) {
    for (const TDeclaration& d : table) DeclareOne(compiler, script, d);
    return;
  }
  // Kept from the start: a row that fails stops the table after others
  // wait.
  auto maker = std::make_shared<TRowMaker>(TRowMaker{&compiler, script, {}});
  compiler.Keep(maker);
  TNoltPendingDeclarations& pending = compiler.Pending();
  const uint32_t id = pending.AddMaker(&MakeRow, maker.get());
  const bool copy = !InStaticStorage(table.data());
  if (copy) maker->Copies.reserve(table.size());
  std::vector<std::string_view> names;
  for (const TDeclaration& d : table) {
    if (DeclaredAtOnce(d)) DeclareOne(compiler, script, d);
    else DeclareLater(pending, id, copy ? maker->Copies.emplace_back(d).Row : d, names);
  }
  pending.AttachWaiting();
}
