/*
 * Creates, frees and flags the records through which scripts hold native instances.
 * MakeScriptObject fills the record behind a script variable, and the other functions take that
 * record by value and accept nil. IsTrackedObject decides by address alone whether an instance
 * still lives.
 */
#include "bindings/script_objectutil.h"

#include <cstring>

#include "bindings/binding.h"
#include "host/scriptcompiler.h"

static_assert(offsetof(TScriptObjectRecord, Instance) == 0 && offsetof(TScriptObjectRecord, DontManage) == 8);

namespace {

// Eight pointer bytes plus one flag byte; sizeof of a padded struct could give 16, so the size is
// spelled out.
constexpr int64_t RecordSize = 9;

TScriptObjectRecord* RecordOf(TScriptObjectValue obj) { return static_cast<TScriptObjectRecord*>(obj.Record); }

}  // namespace

void AddScriptObjectType(TScriptCompiler& compiler, const std::string& name) {
  compiler.addGlobalType(ScriptObjectTypeText, name);
}

void MakeScriptObject(void* objSlot, TTavikBaseClass* instance, bool managed) {
  auto* record = static_cast<TScriptObjectRecord*>(LoadManaged(objSlot));
  if (record == nullptr) {
    record = static_cast<TScriptObjectRecord*>(NoltArrayAllocate(RecordSize, 1));
    StoreManaged(objSlot, record);
  }
  void* pointer = instance;
  std::memcpy(&record->Instance, &pointer, sizeof pointer);
  if (!managed) record->DontManage = 1;
}

void FreeScriptObject(TScriptObjectValue obj) {
  TScriptObjectRecord* record = RecordOf(obj);
  if (record == nullptr || record->DontManage != 0 || record->Instance == nullptr) return;
  auto* instance = static_cast<TTavikBaseClass*>(record->Instance);
  // Cleared before the delete, so a second call through this record, even from the instance's
  // destructor, stops at the nil check above.
  record->Instance = nullptr;
  // An instance a second record also held, and that record already freed,
  // is not freed again.
  if (IsTrackedObject(instance)) delete instance;
}

bool IsScriptObjectManaged(TScriptObjectValue obj) { return RecordOf(obj) == nullptr || RecordOf(obj)->DontManage == 0; }

void SetScriptObjectManaged(TScriptObjectValue obj, bool value) {
  if (RecordOf(obj) != nullptr) RecordOf(obj)->DontManage = value ? 0 : 1;
}
