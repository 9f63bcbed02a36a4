// Script callbacks that native threads call: the callback value as native
// code holds it, and the gate of the script it belongs to, which keeps
// every call away from the script's code once the script is over.
#pragma once

#include <memory>

#include "host/script.h"
#include "host/scriptthreads.h"

// A value of a callback type of object: its native entry and its object
// (nil when the script passed nil).
struct TScriptCallback {
  void* Code = nullptr;
  void* Data = nullptr;
  bool Assigned() const { return Code != nullptr; }
};
static_assert(sizeof(TScriptCallback) == 16);

inline std::shared_ptr<TScriptCallbackGate> CallbackGateOf(TTavikScript& script) {
  return ScriptCallbackGate(script.Compiler()->Emitter);
}
