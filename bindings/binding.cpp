#include "bindings/binding.h"

#include "bindings/script_objectutil.h"
#include "core/vartype_string.h"
#include "host/script.h"
#include "host/scriptcompiler.h"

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

void RequireCommunication(TTavikScript& script, const char* name) {
  if (script.Communication() == nullptr) RaiseTavikException("%s requires Tavik communication", name);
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

void DeclareOne(TScriptCompiler& compiler, TTavikScript* script, const TDeclaration& d) {
  switch (d.Kind) {
    case EDeclarationKind::Section: compiler.DumpSection = d.Name; break;
    case EDeclarationKind::Type: {
      TNoltType* type = compiler.addGlobalType(d.Text, d.Name);
      if (d.Size > 0 && (type == nullptr || type->Size() != d.Size)) RaiseTavikException("%s import is wrong", d.Name);
      break;
    }
    case EDeclarationKind::Routine: compiler.addGlobalFunc(d.Text, reinterpret_cast<void*>(d.Native)); break;
    case EDeclarationKind::Method:
      if (script == nullptr) RaiseTavikException("%s: no script object to bind to", RoutineQualifiedName(d.Text));
      compiler.addGlobalMethod(d.Text, reinterpret_cast<void*>(d.Native), script);
      break;
    case EDeclarationKind::Property:
      if (d.Params != nullptr)
        compiler.addPropertyIndexed(d.Owner, d.Name, d.Params, d.Text, reinterpret_cast<void*>(d.Native),
                                    reinterpret_cast<void*>(d.Setter));
      else
        compiler.addProperty(d.Owner, d.Name, d.Text, reinterpret_cast<void*>(d.Native),
                             reinterpret_cast<void*>(d.Setter));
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
      compiler.addClassConstructor(d.Owner, d.Text, reinterpret_cast<void*>(d.Native), false);
      break;
    case EDeclarationKind::Magic: {
      const TStringArray types = SplitTrimmed(d.Text, ',');
      TIntegerArray passes;
      for (size_t i = 0; i < types.size(); ++i) passes.push_back((d.VarParams >> i) & 1 ? ppVar : ppNormal);
      compiler.addMagic(d.Name, types, passes, d.Body, reinterpret_cast<void*>(d.Native));
      break;
    }
    case EDeclarationKind::Source: compiler.addGlobalFuncLines(d.Text, SplitTrimmed(d.Body, '\n')); break;
    case EDeclarationKind::Variable: compiler.addGlobalVar(d.Text, d.Storage, d.Name); break;
    case EDeclarationKind::Constant: compiler.addGlobalVar(d.Text, d.Body, d.Name)->setConstant(true); break;
    case EDeclarationKind::Define: compiler.addBaseDefine(d.Name); break;
  }
}

}  // namespace

void Declare(TScriptCompiler& compiler, TTavikScript* script, std::span<const TDeclaration> table) {
  for (const TDeclaration& d : table) DeclareOne(compiler, script, d);
}

void Declare(TTavikScript& script, std::span<const TDeclaration> table) {
  Declare(*script.Compiler(), &script, table);
}
