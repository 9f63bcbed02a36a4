// Work that goes on while the script does: a mouse that moves on its own
// thread, HTTP transfers and zip extraction that report to script callbacks
// from their background threads, and the named schedules over Threading's
// hidden routines (registered before this unit).
#include "bindings/script_callbacks.h"
#include "bindings/binding.h"
#include "bindings/imports.h"
#include "bindings/script_objectutil.h"
#include "core/fs_async.h"
#include "core/http_async.h"
#include "host/script.h"
#include "target/asyncmouse.h"
#include "target/target.h"

// The script reads the result records in place: the native ones are stored
// in their script layout field by field.
template <>
struct TScriptValue<TASyncHTTPResult>
    : TRecordValue<TASyncHTTPResult, 48, TField<&TASyncHTTPResult::URL, 0>, TField<&TASyncHTTPResult::Response, 8>,
                   TField<&TASyncHTTPResult::Data, 16>, TField<&TASyncHTTPResult::Headers, 24>,
                   TField<&TASyncHTTPResult::Exception, 32>, TField<&TASyncHTTPResult::TimeUsed, 40>> {};
// Script layout of the unzip result: five fields, each on an 8-byte boundary. Success needs one
// byte at 16, but Exception is a string reference and starts at 24, and the Double at 32 ends the
// record at 40. The offsets must follow the field order of the record text in ImportASync, so a
// field moved or added there has to be moved or added here too.
template <>
struct TScriptValue<TASyncUnzipResult>
    : TRecordValue<TASyncUnzipResult, 40, TField<&TASyncUnzipResult::ZipFile, 0>,
                   TField<&TASyncUnzipResult::DestPath, 8>, TField<&TASyncUnzipResult::Success, 16>,
                   TField<&TASyncUnzipResult::Exception, 24>, TField<&TASyncUnzipResult::TimeUsed, 32>> {};

namespace {

using S = const std::string&;
using THeaders = const TStringArray&;

// The mover keeps a reference on the target's script value, so that the
// target outlives it however the script lets go of it.
class TScriptASyncMouse final : public TASyncMouse {
public:
  // Takes both faces of the target: the native object for the base class to work on, and the
  // script's record, whose reference count decides how long that object lives.
  TScriptASyncMouse(TTavikTarget& target, void* targetRecord) : TASyncMouse(target), FTargetRecord(targetRecord) {
    // Balanced by the one NoltDecRef in the destructor.
    NoltAddRef(FTargetRecord);
  }
  // Stops first and releases second: dropping the reference may destroy the target that the base
  // class was given.
  ~TScriptASyncMouse() override {
    Stop();
    // A false result means that others still hold the record, and it is left to them. Only the
    // last holder goes on to free it.
    if (!NoltDecRef(FTargetRecord)) return;
    // The object goes before the memory of its record, because FreeScriptObject is handed that
    // record and needs it intact.
    FreeScriptObject({FTargetRecord});
    NoltArrayFree(FTargetRecord);
  }

private:
  // The script's record, not the native instance; this object owns one counted reference on it.
  void* FTargetRecord;
};

using TMouse = TObjectArg<TASyncMouse>;

// Takes the whole script value rather than a native pointer, since the mover needs the record as
// well. The instance is checked before anything is allocated, and the text passed along names the
// routine the check is made for.
TNewObject<TASyncMouse> NewMouse(TScriptObjectValue target) {
  auto* t = CheckedInstance<TTavikTarget>(ScriptObjectInstance(target), "function TASyncMouse.Construct");
  return {new TScriptASyncMouse(*t, target.Record)};
}

// How native code calls the four callback types.
using TResultEntry = void (*)(void* self, const void* result);
using TURLProgressEntry = void (*)(void* self, void* url, int64_t position, int64_t size);
using TUnzipProgressEntry = void (*)(void* self, int64_t position, int64_t total);

// A finish event: the record in its script layout for the call's length.
template <class R>
std::function<void(const R&)> FinishEvent(TTavikScript& s, TScriptCallback m) {
  // A nil callback becomes an empty std::function, not a closure that would jump to a null code
  // address. This is the path of an HTTPPost whose OnFinish is left out.
  if (!m.Assigned()) return nullptr;
  // The closure runs later and on another thread, so it holds copies: the callback's code and data
  // pair, and the gate. It captures no reference to the script object itself.
  return [m, gate = CallbackGateOf(s)](const R& result) {
    // Zeroed so that string and array slots start as nil and no padding is left undefined before
    // Store fills the fields. The alignment matches the 8-byte offsets of the layouts above.
    alignas(8) uint8_t record[TScriptValue<R>::Size] = {};
    TScriptValue<R>::Store(record, result);
    // Called as a method of object: the data pointer goes first as self, then the address of the
    // record, which is how a constref parameter arrives.
    gate->Pass([&] { reinterpret_cast<TResultEntry>(m.Code)(m.Data, record); });
    // Drops the strings and arrays that Store put into the record, so it must come after the call.
    // A callback that wants to keep the result has to copy it before returning.
    TScriptValue<R>::Finalize(record);
  };
}

// Wraps a progress callback whose first parameter is a string. Each report makes a new script
// string from the native URL, while position and size pass through as plain values.
TASyncHTTPProgressEvent URLProgressEvent(TTavikScript& s, TScriptCallback m) {
  if (!m.Assigned()) return nullptr;
  return [m, gate = CallbackGateOf(s)](const std::string& url, int64_t position, int64_t size) {
    // Declared outside the gate's lambda, so the string is there before the script code starts and
    // is released only after Pass has returned.
    TManagedString text(NewAnsi(url));
    gate->Pass([&] { reinterpret_cast<TURLProgressEntry>(m.Code)(m.Data, text.Get(), position, size); });
  };
}

// Same shape as URLProgressEvent, but both parameters are plain integers, so nothing has to be
// converted or released around the call.
TASyncUnzipProgressEvent UnzipProgressEvent(TTavikScript& s, TScriptCallback m) {
  if (!m.Assigned()) return nullptr;
  return [m, gate = CallbackGateOf(s)](int64_t position, int64_t total) {
    gate->Pass([&] { reinterpret_cast<TUnzipProgressEntry>(m.Code)(m.Data, position, total); });
  };
}

// Bound directly to the overload with RequestHeaders, so its parameters after the script must keep
// the order of that declaration. The overload without headers also comes through here.
void HTTPGet(TTavikScript& s, S url, THeaders headers, TScriptCallback onFinish, TScriptCallback onProgress) {
  ASyncHTTPGet(url, headers, FinishEvent<TASyncHTTPResult>(s, onFinish), URLProgressEvent(s, onProgress));
}

// The headers stand between the URL and the file, as in the longer script overload that binds this
// function directly.
void HTTPGetFile(TTavikScript& s, S url, THeaders headers, S file, TScriptCallback onFinish,
                 TScriptCallback onProgress) {
  ASyncHTTPGetFile(url, headers, file, FinishEvent<TASyncHTTPResult>(s, onFinish), URLProgressEvent(s, onProgress));
}

// Has a finish event only; the script declarations of HTTPPost offer no progress callback either.
void HTTPPost(TTavikScript& s, S url, THeaders headers, S data, TScriptCallback onFinish) {
  ASyncHTTPPost(url, headers, data, FinishEvent<TASyncHTTPResult>(s, onFinish));
}

}  // namespace

// Declares the types first, then the routines whose texts name them. ASync is an empty record that
// serves only as a prefix for static routines. The schedule routines are script source that
// forwards to underscore-named routines, which must already be declared.
void ImportASync(TTavikScript& script) {
  // Order matters within the table: TASyncHTTPFinishEvent names TASyncHTTPResult, and the HTTPGet
  // texts name both event types, so a type has to stand above its first use.
  static constexpr TDeclaration table[] = {
      Type("TASyncMouse", ScriptObjectTypeText),
      Type("ASync", "record end;"),
      Type<TASyncHTTPResult>("TASyncHTTPResult",
                             "record\n  URL: String;\n  Response: EHTTPStatus;\n  Data: String;\n  Headers: "
                             "TStringArray;\n  Exception: String;\n  TimeUsed: Double;\nend;"),
      Callback("TASyncHTTPFinishEvent", "procedure(constref Result: TASyncHTTPResult) of object"),
      Callback("TASyncHTTPProgressEvent", "procedure(URL: String; Position, Size: Int64) of object"),
      Type<TASyncUnzipResult>("TASyncUnzipResult",
                              "record\n  ZipFile: String;\n  DestPath: String;\n  Success: Boolean;\n  Exception: "
                              "String;\n  TimeUsed: Double;\nend;"),
      Callback("TASyncUnzipFinishEvent", "procedure(constref Result: TASyncUnzipResult) of object"),
      Callback("TASyncUnzipProgressEvent", "procedure(Position, Total: Int64) of object"),

      Func<"function TASyncMouse.Construct(Target: TTarget): TASyncMouse; static;", &NewMouse>(),
      Func<"procedure TASyncMouse.Destroy;", [](TScriptObjectValue self) { FreeScriptObject(self); }>(),
      Property<"TASyncMouse", "Destination", "TPoint", [](TMouse m) { return m->Destination(); },
               [](TMouse m, TPoint p) { m->SetDestination(p); }>(),
      Property<"TASyncMouse", "IsMoving", "Boolean", [](TMouse m) { return m->IsMoving(); }, nullptr>(),
      Func<"function TASyncMouse.Wait(Timeout: Integer = -1): Boolean;",
           [](TMouse m, int32_t timeout) { return m->Wait(timeout); }>(),
      Func<"procedure TASyncMouse.Stop;", [](TMouse m) { m->Stop(); }>(),
      Func<"procedure TASyncMouse.Move(Dest: TPoint; Accuracy: Single = 0.5); overload;",
           [](TMouse m, TPoint dest, float accuracy) { m->Move(dest, accuracy); }>(),

      Method<"procedure ASync.HTTPGet(URL: String; OnFinish: TASyncHTTPFinishEvent; OnProgress: "
             "TASyncHTTPProgressEvent = nil); static; overload;",
             [](TTavikScript& s, S url, TScriptCallback onFinish, TScriptCallback onProgress) {
               // An empty header list stands in for the missing parameter, so both overloads share
               // one path. An omitted OnProgress arrives unassigned and ends as an empty event.
               HTTPGet(s, url, {}, onFinish, onProgress);
             }>(),
      Method<"procedure ASync.HTTPGet(URL: String; RequestHeaders: TStringArray; OnFinish: TASyncHTTPFinishEvent; "
             "OnProgress: TASyncHTTPProgressEvent = nil); static; overload;",
             &HTTPGet>(),
      Method<"procedure ASync.HTTPGetFile(URL: String; DestFile: String; OnFinish: TASyncHTTPFinishEvent; "
             "OnProgress: TASyncHTTPProgressEvent = nil); static; overload;",
             [](TTavikScript& s, S url, S file, TScriptCallback onFinish, TScriptCallback onProgress) {
               // The script passes URL and DestFile side by side, while the native function wants
               // the headers between them. Both are strings, so the compiler would not notice if
               // they were swapped.
               HTTPGetFile(s, url, {}, file, onFinish, onProgress);
             }>(),
      Method<"procedure ASync.HTTPGetFile(URL: String; RequestHeaders: TStringArray; DestFile: String; OnFinish: "
             "TASyncHTTPFinishEvent; OnProgress: TASyncHTTPProgressEvent = nil); static; overload;",
             &HTTPGetFile>(),
      Method<"procedure ASync.HTTPPost(URL, Data: String; OnFinish: TASyncHTTPFinishEvent = nil); static; overload;",
             [](TTavikScript& s, S url, S data, TScriptCallback onFinish) { HTTPPost(s, url, {}, data, onFinish); }>(),
      Method<"procedure ASync.HTTPPost(URL: String; RequestHeaders: TStringArray; Data: String; OnFinish: "
             "TASyncHTTPFinishEvent = nil); static; overload;",
             &HTTPPost>(),
      Method<"procedure ASync.FileUnZip(ZipFile, DestPath: String; OnFinish: TASyncUnzipFinishEvent; OnProgress: "
             "TASyncUnzipProgressEvent = nil); static;",
             [](TTavikScript& s, S zip, S dest, TScriptCallback onFinish, TScriptCallback onProgress) {
               // FinishEvent is instantiated here with the unzip record, which selects the 40-byte
               // layout instead of the 48-byte HTTP one.
               ASyncFileUnZip(zip, dest, FinishEvent<TASyncUnzipResult>(s, onFinish), UnzipProgressEvent(s, onProgress));
             }>(),

      Source("function ASync.Schedules: TStringArray; static;", "begin\n  Result := _ScheduleNames();\nend;"),
      Source("procedure ASync.ScheduleEvery(Name: String; Method: procedure of object; Interval: Integer); static; "
             "overload;",
             "begin\n  _ScheduleEvery(Name, Method, Interval);\nend;"),
      Source("procedure ASync.ScheduleEvery(Name: String; Method: procedure(Params: TPointerArray) of object; Params: "
             "TPointerArray; Interval: Integer); static; overload;",
             "begin\n  _ScheduleEveryEx(Name, Method, Params, Interval);\nend;"),
      Source("procedure ASync.ScheduleStop(Name: String); static;", "begin\n  _ScheduleStop(Name);\nend;"),
  };
  Declare(script, table);
}
