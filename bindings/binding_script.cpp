// The frame's entries that take the script object: the frame itself stands
// below the script object and knows it only by name, so these live with the
// import units, on the floor that knows both.
#include <memory>

#include "bindings/binding.h"
#include "host/script.h"
#include "host/scriptcompiler.h"

void RequireCommunication(TTavikScript& script, const char* name) {
  if (script.Communication() == nullptr) RaiseTavikException("%s requires Tavik communication", name);
}

void Declare(TTavikScript& script, std::span<const TDeclaration> table) {
  Declare(*script.Compiler(), &script, table);
}

namespace {

struct TProvider {
  TTavikScript* Script;
  void (*Provide)(TTavikScript&);
  bool Provided = false;
};

void Provide(void* provider, const void*) {
  auto* p = static_cast<TProvider*>(provider);
  if (p->Provided) return;
  p->Provided = true;
  p->Provide(*p->Script);
}

}  // namespace

void DeclareOnFirstUse(TTavikScript& script, std::span<const std::string_view> names, void (*provide)(TTavikScript&)) {
  TScriptCompiler& compiler = *script.Compiler();
  if (compiler.InDumpMode() || names.empty()) {
    provide(script);
    return;
  }
  auto provider = std::make_shared<TProvider>(TProvider{&script, provide});
  compiler.Keep(provider);
  TNoltPendingDeclarations& pending = compiler.Pending();
  const TNoltPendingDeclarations::TItem item{pending.AddMaker(&Provide, provider.get()), nullptr};
  pending.Add(names, item);
  for (std::string_view name : names) pending.AddMember(name, "", item);
  pending.AttachWaiting();
}
