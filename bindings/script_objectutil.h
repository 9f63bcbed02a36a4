// Script object values: the form in which native instances whose lifetime
// the script manages (images, the target, HTTP clients ...) cross into
// scripts. A value is one counted reference to a 9-byte block, Instance and
// DontManage; when the last reference goes the type's Destroy frees the
// instance unless DontManage is set.
#pragma once

#include <cstring>
#include <string>

#include "bindings/binding.h"
#include "core/baseclass.h"

class TScriptCompiler;

// The exact type text of every script object type.
inline constexpr const char* ScriptObjectTypeText =
    "object {%CODETOOLS OFF} Instance: Pointer; DontManage: Boolean; {%CODETOOLS ON} end;";

// A script object value as a native parameter without checks (Destroy and
// the helpers below take it).
struct TScriptObjectValue {
  void* Record = nullptr;
};

void AddScriptObjectType(TScriptCompiler& compiler, const std::string& name);
// objSlot is the variable: it gets a record of its own when it has none
// (kept when it has), Instance is stored, and DontManage set when not
// managed.
void MakeScriptObject(void* objSlot, TTavikBaseClass* instance, bool managed);
// Frees a managed, non-nil instance and sets Instance to nil; a nil value,
// a nil Instance or an unmanaged record is left alone.
void FreeScriptObject(TScriptObjectValue obj);
bool IsScriptObjectManaged(TScriptObjectValue obj);
void SetScriptObjectManaged(TScriptObjectValue obj, bool value);

// The Instance field as it stands, unchecked; nullptr for a nil value.
inline void* ScriptObjectInstance(TScriptObjectValue obj) {
  const auto* record = static_cast<const TScriptObjectRecord*>(obj.Record);
  void* instance = nullptr;
  if (record != nullptr) std::memcpy(&instance, &record->Instance, sizeof instance);
  return instance;
}

// The instance of an object parameter that may be nil (nil value or nil
// Instance: nullptr); a freed instance raises as every wrapper's check does.
template <class T>
T* ScriptObjectInstanceOrNil(TScriptObjectValue obj, const char* header) {
  void* instance = ScriptObjectInstance(obj);
  return instance == nullptr ? nullptr : CheckedInstance<T>(instance, header);
}
