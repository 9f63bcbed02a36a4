/*
 * Declares the base of the widget classes to a script: the root object type, components, streams
 * and string lists, and it also supplies the native class record that such class rows point to.
 * LazClass asks NativeClassOf for that record, which is built once with its ancestors and then
 * shared. Component rows go through the GUI thread, while stream and list rows run on the calling
 * thread. Rows are listed parent first, so that each class, enum or event type is declared before
 * a later row names it.
 */
#include <map>
#include <memory>
#include <mutex>

#include "bindings/gui_units.h"
#include "bindings/import_lcl.h"
#include "ide/widgets/gui_controls.h"
#include "ide/widgets/gui_streams.h"
#include "ide/widgets/gui_strings.h"

using namespace gui;

// Finds or builds the record for a class. Repeated calls with the same info return the same
// pointer, and the records are kept in a static map from which nothing is erased, so callers may
// hold the pointer without owning it.
const TNativeClass* NativeClassOf(const TClassInfo& info) {
  static std::mutex lock;
  // Keyed by the address of the class info, not by its name, so two classes that report the same
  // name still get separate records. The unique_ptr keeps each record at a fixed address, which
  // the Parent pointers of its descendants rely on.
  static std::map<const TClassInfo*, std::unique_ptr<TNativeClass>> classes;
  // Held for the search as well as the inserts: two threads asking for the same new class would
  // otherwise both find it missing and change the map at the same time.
  std::lock_guard<std::mutex> guard(lock);
  // Ancestors first, so that each record can point at its parent's.
  std::vector<const TClassInfo*> chain;
  // Climbs from the class towards the root and stops at the first ancestor that already has a
  // record. If TCustomControl is known and TShapeBoxControl is asked for, chain becomes
  // TShapeBoxControl, TImageBoxControl. For a class that is already known it stays empty and the
  // loop below does nothing.
  for (const TClassInfo* c = &info; c != nullptr && !classes.count(c); c = c->Parent) chain.push_back(c);
  // Walks the chain backwards, from the oldest new ancestor down to the class itself. In the
  // example TImageBoxControl is made first and then found as the parent of TShapeBoxControl.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    auto record = std::make_unique<TNativeClass>();
    // This is the name the class info reports, which can differ from the C++ name:
    // TShapeBoxControl gives "TTavikShapeBox". The name scripts use is a separate argument of
    // LazClass.
    record->Name = (*it)->Name;
    // Only the root has no parent. For the others at() finds the record, because the parent was
    // either made in the previous pass or is the known ancestor at which the climb stopped.
    record->Parent = (*it)->Parent == nullptr ? nullptr : classes.at((*it)->Parent).get();
    // The map takes over the record, and record is empty from here on. The object itself does not
    // move, so pointers to it stay valid as the map grows.
    classes.emplace(*it, std::move(record));
  }
  // The lookup cannot fail: the class was either in the map before or was added as the last step
  // of the loop. The pointer remains good after the lock is released, since entries are not
  // removed or replaced.
  return classes.at(&info).get();
}

namespace {

// The untyped Buffer parameter arrives as the address of the script's own variable, and the stream
// writes straight into it. The script must therefore supply room for count bytes; for an array
// that means passing its first element, not the array variable.
int32_t ReadBytes(TStream* self, TSlot buffer, int32_t count) {
  // The header promises an Integer, so the stream's result is narrowed. The number of bytes read
  // does not exceed count, which is an Integer already, so nothing is lost.
  return static_cast<int32_t>(self->Read(buffer.Address, count));
}

}  // namespace

// Adds the base classes to one script. Other class units build on these names, so this has to run
// before a unit that derives from TLazComponent or uses TLazNotifyEvent. Event properties such as
// OnChange carry the whole handler as a TMethod, while CustomSort takes a bare code address and
// casts it to the list's compare type, so a method of an object does not fit there.
void DeclareLCLBase(TTavikScript& script) {
  // Built at run time on the first call, because LazClass has to call NativeClassOf, and reused
  // for later scripts. Several rows cast between signed and unsigned only to suit the native
  // parameter, and the bits stay the same: WriteWord given -2 passes 65534, which is the same two
  // bytes. The TLazStream constructor accepts an owner but does not use it, so the script frees
  // the stream itself. The owner of a TLazComponent is passed on, and may be nil.
  static const TDeclaration table[] = {
      Type("TLazObject", "type Pointer"),
      // Widgets go on the GUI thread; lists and streams where they are.
      Func<"procedure TLazObject.Free;", [](TObject*& self) {
        // The test looks at the object's real type, not at the type of the script variable, so a
        // control held in a TLazObject variable is still deleted on the GUI thread. Sync waits for
        // the deletion, which is what makes capturing self by reference possible. A null self
        // fails the cast and reaches a delete that does nothing.
        if (dynamic_cast<TControl*>(self) != nullptr)
          Sync([&] { delete self; });
        else
          delete self;
        // self is a reference to the script's variable, so the variable becomes nil and a later
        // test against nil works. Other variables that held the same object are not changed and
        // must not be used any more. If the deletion raises an error, this line is not reached.
        self = nullptr;
      }>(),
      Func<"function TLazObject.ClassName: String;", [](TObject* self) { return self->ClassName(); }>(),
      // Platform handles are 64 bits wide; a narrower type would cut them.
      Type("TLazHandle", "type UInt64"),
      Type("ELazSeekOrigin", "enum(Beginning, Current, Ending)"),
      Callback("TLazNotifyEvent", "procedure(Sender: TLazObject) of object"),

      LazClass<TComponent>("TLazComponent", "TLazObject"),
      LAZ_CONSTRUCTOR("TLazComponent", "(AOwner: TLazComponent)", TComponent),
      GFunc<"function TLazComponent.FindComponent(const AName: String): TLazComponent;",
            [](TComponent* self, const std::string& name) { return self->FindComponent(name); }>(),
      GFunc<"procedure TLazComponent.InsertComponent(AComponent: TLazComponent);",
            [](TComponent* self, TComponent* c) { self->InsertComponent(c); }>(),
      GFunc<"procedure TLazComponent.RemoveComponent(AComponent: TLazComponent);",
            [](TComponent* self, TComponent* c) { self->RemoveComponent(c); }>(),
      GFunc<"function TLazComponent.GetComponent(index: Integer): TLazComponent;",
            [](TComponent* self, int32_t i) { return self->GetComponent(i); }>(),
      LAZ_READ("TLazComponent", TComponent, ComponentCount, "Integer"),
      LAZ_READ("TLazComponent", TComponent, Owner, "TLazComponent"),
      LAZ_PROP("TLazComponent", TComponent, Name, "String"),
      LAZ_FIELD("TLazComponent", TComponent, Tag, "PtrInt"),

      LazClass<TStream>("TLazStream", "TLazObject"),
      Constructor<"TLazStream", "(AOwner: TLazComponent)", [](TComponent*) { return new TStream; }>(),
      Func<"function TLazStream.Read(var Buffer; Count: Integer): Integer;", &ReadBytes>(),
      Func<"function TLazStream.Write(constref Buffer; Count: Integer): Integer;",
           [](TStream* self, TSlot buffer, int32_t count) {
             // Like ReadBytes, this works on the caller's memory: count bytes are taken from the
             // variable's address. The result tells the script how many were written, so a short
             // write shows up as a smaller number. WriteBuffer has no result to report one with.
             return static_cast<int32_t>(self->Write(buffer.Address, count));
           }>(),
      Func<"function TLazStream.Seek(Offset: Int64; Origin: ELazSeekOrigin): Int64;",
           [](TStream* self, int64_t offset, ESeekOrigin origin) { return self->Seek(offset, origin); }>(),
      Func<"procedure TLazStream.ReadBuffer(var Buffer; Count: Integer);",
           [](TStream* self, TSlot buffer, int32_t count) { self->ReadBuffer(buffer.Address, count); }>(),
      Func<"procedure TLazStream.WriteBuffer(constref Buffer; Count: Integer);",
           [](TStream* self, TSlot buffer, int32_t count) { self->WriteBuffer(buffer.Address, count); }>(),
      Func<"function TLazStream.CopyFrom(Source: TLazStream; Count: Int64): Int64;",
           [](TStream* self, TStream* source, int64_t count) { return self->CopyFrom(*source, count); }>(),
      Func<"function TLazStream.ReadByte: Byte;", [](TStream* self) { return self->ReadByte(); }>(),
      Func<"function TLazStream.ReadDWord: UInt32;", [](TStream* self) { return self->ReadDWord(); }>(),
      Func<"function TLazStream.ReadAnsiString: String;", [](TStream* self) { return self->ReadAnsiString(); }>(),
      Func<"procedure TLazStream.WriteAnsiString(const S: String);",
           [](TStream* self, const std::string& s) { self->WriteAnsiString(s); }>(),
      Func<"procedure TLazStream.WriteByte(b: Byte);", [](TStream* self, uint8_t b) { self->WriteByte(b); }>(),
      Func<"procedure TLazStream.WriteWord(w: Int16);",
           [](TStream* self, int16_t w) { self->WriteWord(static_cast<uint16_t>(w)); }>(),
      Func<"procedure TLazStream.WriteDWord(d: UInt32);", [](TStream* self, uint32_t d) { self->WriteDWord(d); }>(),
      Property<"TLazStream", "Position", "Int64", [](TStream* self) { return self->Position(); },
               [](TStream* self, int64_t v) { self->SetPosition(v); }>(),
      Property<"TLazStream", "Size", "Int64", [](TStream* self) { return self->Size(); },
               [](TStream* self, int64_t v) { self->SetSize(v); }>(),

      LazClass<THandleStream>("TLazHandleStream", "TLazStream"),
      Property<"TLazHandleStream", "Handle", "TLazHandle",
               [](THandleStream* self) { return static_cast<uint64_t>(self->Handle()); }, nullptr>(),
      Constructor<"TLazHandleStream", "(AHandle: PtrUInt)",
                  [](uint64_t handle) { return new THandleStream(static_cast<int>(handle)); }>(),
      LazClass<TFileStream>("TLazFileStream", "TLazHandleStream"),
      Property<"TLazFileStream", "FileName", "String", [](TFileStream* self) { return self->FileName(); }, nullptr>(),
      Constructor<"TLazFileStream", "(const AFileName: String; Mode: Int16)",
                  [](const std::string& name, int16_t mode) { return new TFileStream(name, static_cast<uint16_t>(mode)); }>(),

      LazClass<TCustomMemoryStream>("TLazCustomMemoryStream", "TLazStream"),
      Constructor<"TLazCustomMemoryStream", "", [] { return new TCustomMemoryStream; }>(),
      Func<"function TLazCustomMemoryStream.Seek(const Offset: Int64; Origin: ELazSeekOrigin): Int64;",
           [](TCustomMemoryStream* self, int64_t offset, ESeekOrigin origin) { return self->Seek(offset, origin); }>(),
      Func<"procedure TLazCustomMemoryStream.SaveToStream(Stream: TLazStream);",
           [](TCustomMemoryStream* self, TStream* s) { self->SaveToStream(*s); }>(),
      Func<"procedure TLazCustomMemoryStream.SaveToFile(const FileName: String);",
           [](TCustomMemoryStream* self, const std::string& f) { self->SaveToFile(f); }>(),
      Property<"TLazCustomMemoryStream", "Memory", "Pointer", [](TCustomMemoryStream* self) { return self->Memory(); },
               nullptr>(),
      LazClass<TMemoryStream>("TLazMemoryStream", "TLazCustomMemoryStream"),
      Constructor<"TLazMemoryStream", "", [] { return new TMemoryStream; }>(),
      Func<"procedure TLazMemoryStream.Clear;", [](TMemoryStream* self) { self->Clear(); }>(),
      Func<"procedure TLazMemoryStream.LoadFromStream(Stream: TLazStream);",
           [](TMemoryStream* self, TStream* s) { self->LoadFromStream(*s); }>(),
      Func<"procedure TLazMemoryStream.LoadFromFile(const FileName: String);",
           [](TMemoryStream* self, const std::string& f) { self->LoadFromFile(f); }>(),
      Func<"procedure TLazMemoryStream.SetSize(NewSize: PtrInt);",
           [](TMemoryStream* self, int64_t size) { self->SetSize(size); }>(),
      LazClass<TStringStream>("TLazStringStream", "TLazStream"),
      Property<"TLazStringStream", "DataString", "String", [](TStringStream* self) { return self->DataString(); },
               nullptr>(),
      Constructor<"TLazStringStream", "(const AString: String)",
                  [](const std::string& s) { return new TStringStream(s); }>(),
      Func<"function TLazStringStream.ReadString(Count: Integer): String;",
           [](TStringStream* self, int32_t n) { return self->ReadString(n); }>(),
      Func<"procedure TLazStringStream.WriteString(const AString: String);",
           [](TStringStream* self, const std::string& s) { self->WriteString(s); }>(),

      LazClass<TStrings>("TLazStrings", "TLazObject"),
      Func<"function TLazStrings.Add(const S: String): Integer;",
           [](TStrings* self, const std::string& s) { return self->Add(s); }>(),
      Func<"function TLazStrings.AddObject(const S: String; AObject: TLazObject): Integer;",
           [](TStrings* self, const std::string& s, void* o) { return self->AddObject(s, static_cast<TObject*>(o)); }>(),
      Func<"procedure TLazStrings.Append(const S: String);", [](TStrings* self, const std::string& s) { self->Add(s); }>(),
      Func<"procedure TLazStrings.AddStrings(const TheStrings: TLazStrings); overload",
           [](TStrings* self, TStrings* other) { self->AddStrings(*other); }>(),
      Func<"procedure TLazStrings.AddStrings(const TheStrings: TStringArray); overload",
           [](TStrings* self, const TStringArray& lines) { self->AddStrings(lines); }>(),
      Func<"procedure TLazStrings.BeginUpdate;", [](TStrings* self) { self->BeginUpdate(); }>(),
      Func<"procedure TLazStrings.Clear;", [](TStrings* self) { self->Clear(); }>(),
      Func<"procedure TLazStrings.Delete(Index: Integer);", [](TStrings* self, int32_t i) { self->Delete(i); }>(),
      Func<"procedure TLazStrings.EndUpdate;", [](TStrings* self) { self->EndUpdate(); }>(),
      Func<"function TLazStrings.Equals(TheStrings: TLazStrings): Boolean;",
           [](TStrings* self, TStrings* other) { return self->Equals(*other); }>(),
      Func<"procedure TLazStrings.Exchange(Index1, Index2: Integer);",
           [](TStrings* self, int32_t a, int32_t b) { self->Exchange(a, b); }>(),
      Func<"function TLazStrings.IndexOf(const S: String): Integer;",
           [](TStrings* self, const std::string& s) { return self->IndexOf(s); }>(),
      Func<"function TLazStrings.IndexOfName(const Name: String): Integer;",
           [](TStrings* self, const std::string& s) { return self->IndexOfName(s); }>(),
      Func<"function TLazStrings.IndexOfObject(AObject: TLazObject): Integer;",
           [](TStrings* self, void* o) { return self->IndexOfObject(static_cast<TObject*>(o)); }>(),
      Func<"procedure TLazStrings.Insert(Index: Integer; const S: String);",
           [](TStrings* self, int32_t i, const std::string& s) { self->Insert(i, s); }>(),
      Func<"procedure TLazStrings.InsertObject(Index: Integer; const S: String; AObject: TLazObject);",
           [](TStrings* self, int32_t i, const std::string& s, void* o) {
             // The object travels as an untyped pointer and is cast back here, as in AddObject,
             // IndexOfObject and the setter of Objects. Whether the list also frees its objects is
             // decided by OwnsObjects, which is a property of TLazStringList only; a script that
             // sets it must not free those objects itself.
             self->InsertObject(i, s, static_cast<TObject*>(o));
           }>(),
      Func<"procedure TLazStrings.LoadFromFile(const FileName: String);",
           [](TStrings* self, const std::string& f) { self->LoadFromFile(f); }>(),
      Func<"procedure TLazStrings.LoadFromStream(Stream: TLazStream);",
           [](TStrings* self, TStream* s) { self->LoadFromStream(*s); }>(),
      Func<"procedure TLazStrings.Move(FromIndex, ToIndex: Integer);",
           [](TStrings* self, int32_t a, int32_t b) { self->Move(a, b); }>(),
      Func<"procedure TLazStrings.SaveToFile(const FileName: String);",
           [](TStrings* self, const std::string& f) { self->SaveToFile(f); }>(),
      Func<"procedure TLazStrings.SaveToStream(Stream: TLazStream);",
           [](TStrings* self, TStream* s) { self->SaveToStream(*s); }>(),
      Func<"function TLazStrings.ToStringArray: TStringArray;", [](TStrings* self) { return self->ToStringArray(); }>(),
      Property<"TLazStrings", "Count", "Integer", [](TStrings* self) { return self->Count(); }, nullptr>(),
      IndexedProperty<"TLazStrings", "Objects", "Index: Integer", "TLazObject",
                      [](TStrings* self, int32_t i) { return static_cast<void*>(self->GetObject(i)); },
                      [](TStrings* self, int32_t i, void* o) { self->PutObject(i, static_cast<TObject*>(o)); }>(),
      IndexedProperty<"TLazStrings", "Values", "Name: String", "String",
                      [](TStrings* self, const std::string& n) { return self->Value(n); },
                      [](TStrings* self, const std::string& n, const std::string& v) { self->SetValue(n, v); }>(),
      IndexedProperty<"TLazStrings", "Strings", "Index: Integer", "String",
                      [](TStrings* self, int32_t i) { return self->Get(i); },
                      [](TStrings* self, int32_t i, const std::string& v) { self->Put(i, v); }>(),
      IndexedProperty<"TLazStrings", "Names", "Index: Integer", "String",
                      [](TStrings* self, int32_t i) { return self->Name(i); }, nullptr>(),
      IndexedProperty<"TLazStrings", "ValueFromIndex", "Index: Integer", "String",
                      [](TStrings* self, int32_t i) { return self->ValueFromIndex(i); },
                      [](TStrings* self, int32_t i, const std::string& v) { self->SetValueFromIndex(i, v); }>(),
      Property<"TLazStrings", "Text", "String", [](TStrings* self) { return self->Text(); },
               [](TStrings* self, const std::string& v) { self->SetText(v); }>(),

      LazClass<TStringList>("TLazStringList", "TLazStrings"),
      Constructor<"TLazStringList", "", [] { return new TStringList; }>(),
      Property<"TLazStringList", "Sorted", "Boolean", [](TStringList* self) { return self->Sorted(); },
               [](TStringList* self, bool v) { self->SetSorted(v); }>(),
      Property<"TLazStringList", "CaseSensitive", "Boolean", [](TStringList* self) { return self->CaseSensitive(); },
               [](TStringList* self, bool v) { self->SetCaseSensitive(v); }>(),
      Property<"TLazStringList", "OnChange", "TLazNotifyEvent", [](TStringList* self) -> TMethod { return self->OnChange; },
               [](TStringList* self, TMethod m) { self->OnChange = m; }>(),
      Property<"TLazStringList", "OnChanging", "TLazNotifyEvent",
               [](TStringList* self) -> TMethod { return self->OnChanging; },
               [](TStringList* self, TMethod m) { self->OnChanging = m; }>(),
      Property<"TLazStringList", "OwnsObjects", "boolean", [](TStringList* self) { return self->OwnsObjects; },
               [](TStringList* self, bool v) { self->OwnsObjects = v; }>(),
      Func<"function TLazStringList.Find(const S: String; Out Index: Integer): Boolean;",
           [](TStringList* self, const std::string& s, TOut<int32_t>& index) { return self->Find(s, index.Value); }>(),
      Func<"procedure TLazStringList.Sort;", [](TStringList* self) { self->Sort(); }>(),
      // A plain function type: one code address.
      Callback("TLazStringListSortCompare", "function(List: TLazStringList; Index1, Index2: Integer): Integer"),
      Func<"procedure TLazStringList.CustomSort(CompareFunc: TLazStringListSortCompare);",
           [](TStringList* self, void* compare) { self->CustomSort(reinterpret_cast<TStringList::TCompare>(compare)); }>(),
  };
  // The table is static, so its rows outlive this call and the same rows serve each script that is
  // set up.
  Declare(script, table);
}
