// JSON values for scripts. A script JSON object either owns its value (the
// value of Construct, Clone, Extract and the parser) or refers to a value a
// parent holds (Item, FindPath, GetArray, GetObject): only an owning object
// frees its value, and a value added to a parent stops being owned by the
// object it came from.
#include <cstring>

#include "bindings/binding.h"
#include "bindings/imports.h"
#include "bindings/script_objectutil.h"
#include "core/json.h"
#include "core/jsonparser.h"

namespace {

using S = const std::string&;
using TItem = TObjectArg<TJSONItem>;

// Reads the object variable at slot. An unassigned variable gives null, so StoreItem and AddItem
// test the result before they look inside the record.
TScriptObjectRecord* RecordAt(void* slot) { return static_cast<TScriptObjectRecord*>(LoadManaged(slot)); }

// The pointer is copied out as bytes, so this works whatever type the Instance field is declared
// with. The record itself must not be null; one that DestroyRecord has emptied gives a null item.
TJSONItem* InstanceOf(const TScriptObjectRecord* record) {
  void* instance;
  std::memcpy(&instance, &record->Instance, sizeof instance);
  return static_cast<TJSONItem*>(instance);
}

// DontManage is ownership turned round: 0 means the record frees its item, 1 means it does not.
// The previous item is overwritten without being freed, so a caller that replaces an owned value
// runs DestroyRecord first, as StoreItem and ParseInto do.
void SetInstance(TScriptObjectRecord* record, TJSONItem* item, bool owned) {
  void* instance = item;
  std::memcpy(&record->Instance, &instance, sizeof instance);
  record->DontManage = owned ? 0 : 1;
}

// Frees the value a record owns and leaves it empty.
void DestroyRecord(TScriptObjectRecord* record) {
  if (record == nullptr) return;
  // A borrowed item is only forgotten here, not deleted. Deleting a null item does nothing, so a
  // record can be destroyed twice: the first call leaves null and DontManage 0, the second deletes
  // that null.
  if (record->DontManage == 0) delete InstanceOf(record);
  SetInstance(record, nullptr, true);
}

// Puts item into the object variable at slot: a record the variable alone
// holds is reused (its own value freed first), a shared one is left to its
// other holders.
void StoreItem(void* slot, TJSONItem* item, bool owned) {
  TScriptObjectRecord* record = RecordAt(slot);
  // A count of 1 means no other variable sees the record, so its value can be freed at once. With
  // A and B sharing a record the count is 2: storing into A only lets go of the record, and B
  // keeps it with its value.
  if (record != nullptr && NoltRefCount(record) == 1) {
    DestroyRecord(record);
  } else if (record != nullptr) {
    NoltDecRef(record);
    // Without this the slot would still point at the shared record, and SetInstance below would
    // change the value under its other holders.
    StoreManaged(slot, nullptr);
  }
  MakeScriptObject(slot, nullptr, owned);
  SetInstance(RecordAt(slot), item, owned);
}

// Results: a value the new object owns, or one it only refers to.
struct TOwnedItem {
  TJSONItem* Item;
};
// Holds the same pointer as TOwnedItem but is a separate type, because the type a row returns
// picks the Store below and with it the ownership.
struct TBorrowedItem {
  TJSONItem* Item;
};

// The value handed to Add and its kin: its object no longer owns it once its
// new parent has it (and still does when the parent refuses it).
void AddItem(TJSONItem* parent, TJSONItem* (TJSONItem::*add)(const std::string&, TJSONItem*), S key, void* valueSlot,
             const char* header) {
  TScriptObjectRecord* record = RecordAt(valueSlot);
  // InstanceOf would read through a null record, so a nil variable is passed on as a null instance
  // and meets the same check as an emptied object.
  TJSONItem* value = CheckedInstance<TJSONItem>(record == nullptr ? nullptr : InstanceOf(record), header);
  (parent->*add)(key, value);
  // Reached only when add returned without throwing. Left at 0, the flag would let both the parent
  // and this object delete the value. The pointer stays, so the script can go on using the value
  // through this object while the parent holds it.
  record->DontManage = 1;
}

// A parser freed through any of its variables stays freed: parsing does not
// bring it back.
void ParseInto(TScriptObjectValue self, std::unique_ptr<TJSONItem> (*parse)(const std::string&), S text,
               const char* routine) {
  auto* record = static_cast<TScriptObjectRecord*>(self.Record);
  // A variable without an object and a parser that was destroyed, whose instance is null, both end
  // here, with a message such as "TJSONParser.Load: Object is nil".
  if (record == nullptr || InstanceOf(record) == nullptr) RaiseTavikException("%s: Object is nil", routine);
  // Parsed first: on an error the old value stays as it was.
  std::unique_ptr<TJSONItem> fresh = parse(text);
  // An owned old value is deleted, so objects that Item or FindPath returned from it must not be
  // used afterwards. If the parser had been added to a parent, its flag is 1: the old value stays
  // with the parent and the parser owns the fresh one.
  DestroyRecord(record);
  SetInstance(record, fresh.release(), true);
}

std::unique_ptr<TJSONItem> ParseText(const std::string& text) { return JSONParseString(text); }
std::unique_ptr<TJSONItem> ParseFile(const std::string& file) { return JSONParseFile(file); }

// The number crosses as it is, so the order of names in the script's EJSONType must match the
// native enum: UNKNOWN is 0, STR is 3, OBJ is 7. Has casts back the same way.
int32_t TypOf(TItem item) { return static_cast<int32_t>(item->Typ()); }

}  // namespace

// Lets a row return TOwnedItem directly: the result slot is an object variable, one pointer wide,
// and StoreItem fills it after dealing with what it held before.
template <>
struct TScriptValue<TOwnedItem> {
  static constexpr bool Managed = true;
  static constexpr size_t Size = sizeof(void*);
  static void Store(void* slot, TOwnedItem value) { StoreItem(slot, value.Item, true); }
};
template <>
struct TScriptValue<TBorrowedItem> {
  static constexpr bool Managed = true;
  static constexpr size_t Size = sizeof(void*);
  static void Store(void* slot, TBorrowedItem value) { StoreItem(slot, value.Item, false); }
};

// Array, object and parser are script types over the same native TJSONItem; their Construct rows
// differ only in calling NewArray or NewObject. A new parser starts as an object value, because
// Load and Parse refuse a null instance.
void ImportJSON(TTavikScript& script) {
  // Add, AddArray and AddObject see the value's slot as well, to give it up.
#define TAVIK_JSON_ADD(header, method)                                                            \
  Func<header, [](TItem self, S key, TSlot value) { AddItem(self.Instance, &TJSONItem::method, key, value.Address, header); }>()
  // Defaults such as Indent = 2 stand only in the header text; the lambda has none of its own. A
  // set arrives as bits, one per ordinal: [SINGLE_LINE_OBJ, USE_TABS] reaches Format as 2 + 8 =
  // 10.
  static constexpr TDeclaration table[] = {
      Type("TJSONItem", ScriptObjectTypeText),
      Type("TJSONArray", "type TJSONItem"),
      Type("TJSONObject", "type TJSONItem"),
      Type("TJSONParser", "type TJSONItem"),
      Type("EJSONFormatOption", "enum(SINGLE_LINE_ARR, SINGLE_LINE_OBJ, NO_QUOTE_MEMBERS, USE_TABS, NO_WHITESPACE)"),
      Type("EJSONType", "enum(UNKNOWN, INT, FLOAT, STR, BOOL, NULL, ARR, OBJ)"),
      Type("EJSONFormatOptions", "set of EJSONFormatOption"),

      Func<"function TJSONArray.Construct: TJSONArray; static;", [] { return TOwnedItem{TJSONItem::NewArray().release()}; }>(),
      Func<"function TJSONObject.Construct: TJSONObject; static;",
           [] { return TOwnedItem{TJSONItem::NewObject().release()}; }>(),
      Func<"function TJSONParser.Construct: TJSONParser; static;",
           [] { return TOwnedItem{TJSONItem::NewObject().release()}; }>(),
      Func<"procedure TJSONItem.Destroy;", [](TScriptObjectValue self) {
        // Takes the record rather than TItem, because emptying the object means writing to the
        // record. An object that only refers to its value is detached, and the parent keeps the
        // value.
        DestroyRecord(static_cast<TScriptObjectRecord*>(self.Record));
      }>(),
      Func<"procedure TJSONParser.Load(FileName: String);", [](TScriptObjectValue self, S file) {
        ParseInto(self, &ParseFile, file, "TJSONParser.Load");
      }>(),
      Func<"procedure TJSONParser.Parse(Str: String);", [](TScriptObjectValue self, S text) {
        ParseInto(self, &ParseText, text, "TJSONParser.Parse");
      }>(),
      Func<"procedure TJSONParser.Save(FileName: String; Options: EJSONFormatOptions = []; Indent: Integer = 2);",
           [](TItem self, S file, uint32_t options, int32_t indent) { JSONSaveToFile(*self, file, options, indent); }>(),

      Property<"TJSONItem", "Typ", "EJSONType", [](TItem i) { return TypOf(i); }, nullptr>(),
      Property<"TJSONItem", "AsInt", "Int64", [](TItem i) { return i->AsInt(); },
               [](TItem i, int64_t v) { i->SetAsInt(v); }>(),
      Property<"TJSONItem", "AsString", "String", [](TItem i) { return i->AsString(); },
               [](TItem i, S v) { i->SetAsString(v); }>(),
      Property<"TJSONItem", "AsUnicodeString", "UnicodeString", [](TItem i) { return i->AsUnicodeString(); },
               [](TItem i, const std::u16string& v) { i->SetAsUnicodeString(v); }>(),
      Property<"TJSONItem", "AsBool", "Boolean", [](TItem i) { return i->AsBool(); },
               [](TItem i, bool v) { i->SetAsBool(v); }>(),
      Property<"TJSONItem", "AsFloat", "Double", [](TItem i) { return i->AsFloat(); },
               [](TItem i, double v) { i->SetAsFloat(v); }>(),
      Property<"TJSONItem", "Count", "Integer", [](TItem i) { return i->Count(); }, nullptr>(),
      Func<"property TJSONItem.Key(Index: Integer): String;", [](TItem i, int32_t index) { return i->Key(index); }>(),
      Func<"property TJSONItem.Key(Index: Integer; Value: String);",
           [](TItem i, int32_t index, S key) { i->SetKey(index, key); }>(),
      Func<"property TJSONItem.Item(Key: String): TJSONItem; overload;",
           [](TItem i, S key) { return TBorrowedItem{i->Item(key)}; }>(),
      Func<"property TJSONItem.Item(Index: Integer): TJSONItem; overload;",
           [](TItem i, int32_t index) { return TBorrowedItem{i->Item(index)}; }>(),

      Func<"function TJSONItem.Format(Options: EJSONFormatOptions = []; Indent: Integer = 2): String;",
           [](TItem i, uint32_t options, int32_t indent) { return i->Format(options, indent); }>(),
      TAVIK_JSON_ADD("procedure TJSONItem.Add(Key: String; Item: TJSONItem)", Add),
      Func<"procedure TJSONItem.AddInt(Key: String; Value: Int64)", [](TItem i, S k, int64_t v) { i->AddInt(k, v); }>(),
      Func<"procedure TJSONItem.AddString(Key: String; Value: String)", [](TItem i, S k, S v) { i->AddString(k, v); }>(),
      Func<"procedure TJSONItem.AddUnicodeString(Key: String; Value: UnicodeString)",
           [](TItem i, S k, const std::u16string& v) { i->AddUnicodeString(k, v); }>(),
      Func<"procedure TJSONItem.AddBool(Key: String; Value: Boolean)", [](TItem i, S k, bool v) { i->AddBool(k, v); }>(),
      Func<"procedure TJSONItem.AddFloat(Key: String; Value: Double)", [](TItem i, S k, double v) { i->AddFloat(k, v); }>(),
      TAVIK_JSON_ADD("procedure TJSONItem.AddArray(Key: String; Value: TJSONItem)", AddArray),
      TAVIK_JSON_ADD("procedure TJSONItem.AddObject(Key: String; Value: TJSONItem)", AddObject),
      Func<"function TJSONItem.Has(Key: String): Boolean; overload", [](TItem i, S k) { return i->Has(k); }>(),
      Func<"function TJSONItem.Has(Key: String; Typ: EJSONType): Boolean; overload",
           [](TItem i, S k, int32_t typ) { return i->Has(k, static_cast<EJSONItemType>(typ)); }>(),
      Func<"function TJSONItem.GetInt(Key: String; out Value: Int64): Boolean",
           [](TItem i, S k, int64_t& v) { return i->GetInt(k, v); }>(),
      Func<"function TJSONItem.GetFloat(Key: String; out Value: Double): Boolean",
           [](TItem i, S k, double& v) { return i->GetFloat(k, v); }>(),
      Func<"function TJSONItem.GetString(Key: String; out Value: String): Boolean",
           [](TItem i, S k, TOut<std::string>& v) { return i->GetString(k, v.Value); }>(),
      Func<"function TJSONItem.GetUnicodeString(Key: String; out Value: String): Boolean",
           [](TItem i, S k, TOut<std::string>& v) {
             std::u16string text;
             const bool found = i->GetUnicodeString(k, text);
             // Assigned whether or not the key was found, unlike GetArray and GetObject, which
             // leave the variable alone when they return False.
             v.Value = UTF16ToUTF8(text);
             return found;
           }>(),
      Func<"function TJSONItem.GetBool(Key: String; out Value: Boolean): Boolean",
           [](TItem i, S k, bool& v) { return i->GetBool(k, v); }>(),
      Func<"function TJSONItem.GetArray(Key: String; out Value: TJSONItem): Boolean", [](TItem i, S k, TSlot v) {
        TJSONItem* found = nullptr;
        if (!i->GetArray(k, found)) return false;
        // Stored as borrowed: the array still belongs to its parent, and owning it here would free
        // it twice.
        StoreItem(v.Address, found, false);
        return true;
      }>(),
      Func<"function TJSONItem.GetObject(Key: String; out Value: TJSONItem): Boolean", [](TItem i, S k, TSlot v) {
        TJSONItem* found = nullptr;
        if (!i->GetObject(k, found)) return false;
        StoreItem(v.Address, found, false);
        return true;
      }>(),
      Func<"function TJSONItem.FindPath(Path: String): TJSONItem",
           [](TItem i, S path) { return TBorrowedItem{i->FindPath(path)}; }>(),
      Func<"function TJSONItem.Clone: TJSONItem", [](TItem i) { return TOwnedItem{i->Clone().release()}; }>(),
      Func<"procedure TJSONItem.Delete(Item: TJSONItem)", [](TItem i, TItem child) { i->Delete(child.Instance); }>(),
      // The extracted value belongs to the new object; the argument's object
      // keeps referring to it without owning it.
      Func<"function TJSONItem.Extract(Item: TJSONItem): TJSONItem",
           [](TItem i, TItem child) { return TOwnedItem{i->Extract(child.Instance).release()}; }>(),
      Func<"procedure TJSONItem.Clear", [](TItem i) { i->Clear(); }>(),

      Source("function ToString(constref Item: TJSONItem): String; override;", "begin\n  Result := Item.Format();\nend;"),
      Source("function ToString(constref Item: TJSONArray): String; override;", "begin\n  Result := Item.Format();\nend;"),
      Source("function ToString(constref Item: TJSONObject): String; override;", "begin\n  Result := Item.Format();\nend;"),
      Source("function ToString(constref Item: TJSONParser): String; override;", "begin\n  Result := Item.Format();\nend;"),
  };
#undef TAVIK_JSON_ADD
  Declare(script, table);
}
