/*
 * Publishes forms, the scroll box and the file, open and color dialogs to Tavik scripts, and lets
 * scripts run their own methods on the main thread. DeclareLCLForms builds one table whose lambdas
 * forward script calls to native code, then passes it to Declare. The helpers above it carry what
 * a plain forward can't: display calls move to the main thread, script callbacks have their errors
 * collected and rethrown, sessions go through a temporary ini storage, and open-dialog options are
 * renumbered in both directions.
 */
#include "bindings/import_lcl.h"
#include "bindings/gui_units.h"
#include "core/settings.h"
#include "engine/foundation/nlffiwrappers.h"
#include "ide/widgets/gui_forms.h"
#include "ide/widgets/gui_session.h"

using namespace gui;

namespace {

// The four display calls run on the main thread; from another thread an
// error there becomes the line "RunOnMainThread exception: ..." and the
// call returns.
template <class F>
void OnMainThread(F&& work) {
  // The application has to exist before work is sent to its thread, so this comes first. Callers
  // pass lambdas that capture their locals with [&], which holds only because RunOnMainThread
  // returns after the work has ended; posting the work instead would leave those references
  // dangling.
  EnsureApplication();
  RunOnMainThread(work);
}

// Calls a script method from native code and raises its error here, so
// that the main-thread queue reports it as the failure of the posted call
// instead of the callback reporting it on its own.
void CallMethod(TMethod method) {
  // Run and Queue don't test the method themselves: an unset one is still sent to the main thread
  // and ends here without effect.
  if (!method) return;
  {
    // The braces end this scope right after the call, so its destructor has run before the pending
    // error is taken and rethrown.
    TNativeCallScope scope;
    // An "of object" method is a code pointer plus the object it belongs to, and Data goes in as
    // the hidden Self argument. The cast fits only procedures without parameters or result, as
    // TLazFormThreadMethod is declared; any other method type needs its own cast.
    reinterpret_cast<void (*)(void*)>(method.Code)(method.Data);
  }
  // A script error doesn't unwind through the call above but is left pending. Taking it here turns
  // it into an ordinary C++ exception for the caller; a null pointer means the script method ended
  // normally.
  if (std::exception_ptr error = TakeFFIPendingError()) std::rethrow_exception(error);
}

// The session list stays set on the form; the storage goes on every path.
void StoreSession(TForm& form, const std::string& file, const TStringArray& things, bool save) {
  // SessionProperties names the properties the storage works on, so it must be set before Save or
  // Restore runs. It replaces the earlier list, so a call handles just the things it was given.
  form.SessionProperties = JoinSessionList(things);
  // The unique_ptr deletes the storage when the function ends, also when Save or Restore throws,
  // so repeated calls don't pile up storages.
  auto storage = std::make_unique<TIniPropStorage>(&form);
  storage->IniFileName = file;
  // SaveSession passes true and RestoreSession false. Sharing the steps above keeps both on the
  // same file name and list format.
  if (save) storage->Save();
  else storage->Restore();
}

}  // namespace

// Scripts' open options lack the platform's no-resolve-links member (bit
// 18): the script's members 18 to 23 are the platform's 19 to 24.
uint32_t OpenOptionsFromScript(uint32_t bits) { return (bits & 0x3FFFF) | ((bits >> 18) & 0x3F) << 19; }
// The reverse of OpenOptionsFromScript. The mask 0x3FFFF keeps bits 0 to 17 and the shift starts
// at 19, so platform bit 18, which has no script member, is left out. EnableSizing is script
// member 19 and is stored as platform bit 20, 0x100000; here 0x100000 >> 19 gives 2, and 2 << 18
// gives 0x80000, which is bit 19 again.
uint32_t OpenOptionsToScript(uint32_t bits) { return (bits & 0x3FFFF) | ((bits >> 19) & 0x3F) << 18; }

// Run and Queue differ in when they return: Run comes back after the method has ended, Queue posts
// it and goes on, so its lambda must hold a copy of the method and not a reference to the
// parameter. Constructors whose owner may be nil take it as a bare pointer and pass it through
// Nilable. Properties with nullptr in the setter's place, such as Files and RestoredLeft, are
// read-only.
void DeclareLCLForms(TTavikScript& script) {
// F is the script class name for the rows that follow and is redefined as TLazForm before the
// TForm rows, so a row using F on the wrong side of the #undef lands on the other class. The macro
// must stay below OnMainThread, whose template parameter is also called F.
#define F "TLazCustomForm"
  // Types and callbacks stand above the rows that name them, as ELazFormCloseAction does for
  // TLazCloseEvent. The open options are converted in their lambdas, but BorderStyle crosses as
  // the native value, so the order of names in its script enum must match the native enumerators.
  static const TDeclaration table[] = {
      Type("ELazFormShowInTaskbar", "enum(Default, Always, Never)"),
      Type("ELazFormBorderStyle", "enum(None, Single, Sizeable, Dialog, ToolWindow, SizeToolWin)"),
      Type("ELazFormCloseAction", "enum(None, Hide, Free, Minimize)"),
      Type("ELazFormPosition",
           "enum(Designed, Default, DefaultPosOnly, DefaultSizeOnly, ScreenCenter, DesktopCenter, MainFormCenter, "
           "OwnerFormCenter, WorkAreaCenter)"),
      Type("ELazFormBorderIcons", "set of enum(SystemMenu, Minimize, Maximize, Help)"),
      Type("ELazOpenFileOptions",
           "set of enum(ReadOnly, OverwritePrompt, HideReadOnly, NoChangeDir, ShowHelp, NoValidate, AllowMultiSelect, "
           "ExtensionDifferent, PathMustExist, FileMustExist, CreatePrompt, ShareAware, NoReadOnlyReturn, "
           "NoTestFileCreate, NoNetworkButton, NoLongNames, OldStyleDialog, NoDereferenceLinks, EnableIncludeNotify, "
           "EnableSizing, DontAddToRecent, ForceShowHidden, ViewDetail, AutoPreview)"),
      Callback("TLazDropFilesEvent", "procedure(Sender: TLazObject; const FileNames: TStringArray) of object"),
      Callback("TLazCloseEvent", "procedure(Sender: TLazObject; var CloseAction: ELazFormCloseAction) of object"),
      Callback("TLazCloseQueryEvent", "procedure(Sender: TLazObject; var CanClose: Boolean) of object"),

      LazClass<TCustomForm>(F, "TLazScrollingWinControl"),
      GConstructor<F, "(AOwner: TLazCustomForm)", [](void* owner_) { auto* owner = Nilable<TCustomForm>(owner_); return new TCustomForm(owner); }>(),
      GFunc<"procedure TLazCustomForm.Close;", [](TCustomForm* self) { self->Close(); }>(),
      GFunc<"function TLazCustomForm.CloseQuery: Boolean;", [](TCustomForm* self) { return self->CloseQuery(); }>(),
      Func<"procedure TLazCustomForm.EnsureVisible(AMoveToTop: Boolean);",
           [](TCustomForm* self, bool top) { OnMainThread([&] { self->EnsureVisible(top); }); }>(),
      GFunc<"procedure TLazCustomForm.FocusControl(WinControl: TLazWinControl);",
            [](TCustomForm* self, TWinControl* c) { self->SetActiveControl(c); }>(),
      GFunc<"function TLazCustomForm.SetFocusedControl(Control: TLazWinControl): Boolean;", [](TCustomForm* self, TWinControl* c) {
        self->SetActiveControl(c);
        // True means only that the request was made without an error.
        return true;
      }>(),
      GFunc<"procedure TLazCustomForm.SetRestoredBounds(ALeft, ATop, AWidth, AHeight: Integer);",
            [](TCustomForm* self, int32_t l, int32_t t, int32_t w, int32_t h) { self->SetRestoredBounds(l, t, w, h); }>(),
      Func<"function TLazCustomForm.ShowModal: Integer;", [](TCustomForm* self) {
        // This zero is what the script receives if ShowModal fails on the main thread after a call
        // from another thread: the error is reported there and the assignment below never happens.
        int32_t result = 0;
        OnMainThread([&] { result = self->ShowModal(); });
        return result;
      }>(),
      Func<"procedure TLazCustomForm.ShowOnTop;", [](TCustomForm* self) { OnMainThread([&] { self->ShowOnTop(); }); }>(),
      Func<"procedure TLazCustomForm.Show;", [](TCustomForm* self) { OnMainThread([&] { self->Show(); }); }>(),
      GProperty<F, "BorderStyle", "ELazFormBorderStyle", [](TCustomForm* self) { return self->BorderStyle; },
                [](TCustomForm* self, EFormBorderStyle v) { self->SetBorderStyle(v); }>(),
      LAZ_FIELD(F, TCustomForm, BorderIcons, "ELazFormBorderIcons"),
      LAZ_READ(F, TCustomForm, Active, "Boolean"),
      LAZ_PROP(F, TCustomForm, ActiveControl, "TLazWinControl"),
      LAZ_FIELD(F, TCustomForm, AllowDropFiles, "Boolean"),
      LAZ_FIELD(F, TCustomForm, AlphaBlend, "Boolean"),
      LAZ_FIELD(F, TCustomForm, AlphaBlendValue, "Byte"),
      LAZ_FIELD(F, TCustomForm, DefaultControl, "TLazControl"),
      LAZ_FIELD(F, TCustomForm, KeyPreview, "Boolean"),
      LAZ_FIELD(F, TCustomForm, PixelsPerInch, "Integer"),
      GProperty<F, "RestoredLeft", "Integer", [](TCustomForm* self) { return self->RestoredBounds().Left; }, nullptr>(),
      GProperty<F, "RestoredTop", "Integer", [](TCustomForm* self) { return self->RestoredBounds().Top; }, nullptr>(),
      GProperty<F, "RestoredWidth", "Integer", [](TCustomForm* self) { return self->RestoredBounds().Width(); }, nullptr>(),
      GProperty<F, "RestoredHeight", "Integer", [](TCustomForm* self) { return self->RestoredBounds().Height(); },
                nullptr>(),
      LAZ_FIELD(F, TCustomForm, ShowInTaskBar, "ELazFormShowInTaskbar"),
      LAZ_FIELD(F, TCustomForm, Position, "ELazFormPosition"),
      LAZ_FIELD(F, TCustomForm, AutoScroll, "Boolean"),
      LAZ_PROP(F, TCustomForm, StayOnTop, "Boolean"),
#undef F
#define F "TLazForm"
      LazClass<TForm>(F, "TLazCustomForm"),
      GConstructor<F, "(AOwner: TLazComponent = nil)", [](void* owner_) { auto* owner = Nilable<TComponent>(owner_);
        // Read before the form is created, so a setting that throws leaves no form behind.
        const int64_t size = TavikSettings().General.CustomFontSize->AsInteger();
        auto* form = new TForm(owner);
        // This and the font size are extras of TLazForm; the TLazCustomForm constructor leaves
        // both as the native class sets them. Scripts can change the value later through
        // ShowInTaskBar.
        form->ShowInTaskBar = EShowInTaskbar::Always;
        // The setting is a 64-bit integer and the font takes 32 bits, hence the cast. No range is
        // checked here, so zero or a negative number reaches SetSize as it is.
        form->Font().SetSize(static_cast<int32_t>(size));
        return form;
      }>(),

      Type("LazFormThread", "record end;"),
      Callback("TLazFormThreadMethod", "procedure() of object"),
      Func<"procedure LazFormThread.Run(Method: TLazFormThreadMethod); static",
           [](TMethod m) { RunOnMainThread([m] { CallMethod(m); }); }>(),
      Func<"procedure LazFormThread.Queue(Method: TLazFormThreadMethod); static",
           [](TMethod m) { QueueOnMainThread([m] { CallMethod(m); }); }>(),
      Func<"function LazFormThread.IsCurrentThread: Boolean; static", [] { return IsMainThread(); }>(),
      Func<"procedure LazFormThread.ProcessMessages; static", [] { ProcessMessages(); }>(),
      GFunc<"procedure TLazForm.SaveSession(FileName: String; Things: TStringArray);",
            [](TForm* self, const std::string& file, const TStringArray& things) { StoreSession(*self, file, things, true); }>(),
      GFunc<"procedure TLazForm.RestoreSession(FileName: String; Things: TStringArray);",
            [](TForm* self, const std::string& file, const TStringArray& things) { StoreSession(*self, file, things, false); }>(),

      LAZ_EVENT(F, TForm, OnActivate, "TLazNotifyEvent"),
      LAZ_EVENT(F, TForm, OnClose, "TLazCloseEvent"),
      LAZ_EVENT(F, TForm, OnCloseQuery, "TLazCloseQueryEvent"),
      LAZ_EVENT(F, TForm, OnCreate, "TLazNotifyEvent"),
      LAZ_EVENT(F, TForm, OnDblClick, "TLazNotifyEvent"),
      LAZ_EVENT(F, TForm, OnDeactivate, "TLazNotifyEvent"),
      LAZ_EVENT(F, TForm, OnDestroy, "TLazNotifyEvent"),
      LAZ_EVENT(F, TForm, OnDropFiles, "TLazDropFilesEvent"),
      LAZ_EVENT(F, TForm, OnHide, "TLazNotifyEvent"),
      LAZ_EVENT(F, TForm, OnMouseDown, "TLazMouseEvent"),
      LAZ_EVENT(F, TForm, OnMouseEnter, "TLazNotifyEvent"),
      LAZ_EVENT(F, TForm, OnMouseLeave, "TLazNotifyEvent"),
      LAZ_MOUSEMOVE_EVENT(F, TForm),
      LAZ_EVENT(F, TForm, OnMouseUp, "TLazMouseEvent"),
      LAZ_EVENT(F, TForm, OnMouseWheel, "TLazMouseWheelEvent"),
      LAZ_EVENT(F, TForm, OnMouseWheelDown, "TLazMouseWheelUpDownEvent"),
      LAZ_EVENT(F, TForm, OnMouseWheelUp, "TLazMouseWheelUpDownEvent"),
      LAZ_EVENT(F, TForm, OnShow, "TLazNotifyEvent"),
      LAZ_EVENT(F, TForm, OnWindowStateChange, "TLazNotifyEvent"),
#undef F
      LazClass<TScrollBox>("TLazScrollBox", "TLazScrollingWinControl"),
      LAZ_CONSTRUCTOR("TLazScrollBox", "(AOwner: TLazComponent)", TScrollBox),
      LAZ_FIELD("TLazScrollBox", TScrollBox, AutoScroll, "Boolean"),

      LazClass<TCommonDialog>("TLazCommonDialog", "TLazComponent"),
      GFunc<"function TLazCommonDialog.Execute: Boolean;", [](TCommonDialog* self) { return self->Execute(); }>(),
      LAZ_FIELD("TLazCommonDialog", TCommonDialog, UserChoice, "Integer"),
      GFunc<"procedure TLazCommonDialog.Close;", [](TCommonDialog* self) { self->Close(); }>(),
      LAZ_EVENT("TLazCommonDialog", TCommonDialog, OnClose, "TLazNotifyEvent"),
      LAZ_EVENT("TLazCommonDialog", TCommonDialog, OnCanClose, "TLazCloseQueryEvent"),
      LAZ_EVENT("TLazCommonDialog", TCommonDialog, OnShow, "TLazNotifyEvent"),
      LAZ_FIELD("TLazCommonDialog", TCommonDialog, Width, "Integer"),
      LAZ_FIELD("TLazCommonDialog", TCommonDialog, Height, "Integer"),

      LazClass<TFileDialog>("TLazFileDialog", "TLazCommonDialog"),
      GProperty<"TLazFileDialog", "Files", "TLazStrings", [](TFileDialog* self) { return &self->Files(); }, nullptr>(),
      GProperty<"TLazFileDialog", "HistoryList", "TLazStrings", [](TFileDialog* self) { return &self->HistoryList(); },
                [](TFileDialog* self, TStrings* s) {
                  // Assigning the property copies the lines and keeps the dialog's own list
                  // object, so a reference a script got from the getter still points to the live
                  // list. AddStrings appends, so without Clear the old entries would stay in
                  // front.
                  self->HistoryList().Clear();
                  self->HistoryList().AddStrings(*s);
                }>(),
      LAZ_FIELD("TLazFileDialog", TFileDialog, DefaultExt, "String"),
      LAZ_FIELD("TLazFileDialog", TFileDialog, FileName, "String"),
      LAZ_FIELD("TLazFileDialog", TFileDialog, Filter, "String"),
      LAZ_FIELD("TLazFileDialog", TFileDialog, FilterIndex, "Integer"),
      LAZ_FIELD("TLazFileDialog", TFileDialog, InitialDir, "String"),
      LAZ_EVENT("TLazFileDialog", TFileDialog, OnHelpClicked, "TLazNotifyEvent"),
      LAZ_EVENT("TLazFileDialog", TFileDialog, OnTypeChange, "TLazNotifyEvent"),
      LAZ_CONSTRUCTOR("TLazFileDialog", "(AOwner: TLazComponent)", TFileDialog),
      LazClass<TOpenDialog>("TLazOpenDialog", "TLazFileDialog"),
      GProperty<"TLazOpenDialog", "Options", "ELazOpenFileOptions",
                [](TOpenDialog* self) { return OpenOptionsToScript(self->Options); },
                [](TOpenDialog* self, uint32_t v) { self->Options = OpenOptionsFromScript(v); }>(),
      LAZ_EVENT("TLazOpenDialog", TOpenDialog, OnFolderChange, "TLazNotifyEvent"),
      LAZ_EVENT("TLazOpenDialog", TOpenDialog, OnSelectionChange, "TLazNotifyEvent"),
      LAZ_CONSTRUCTOR("TLazOpenDialog", "(AOwner: TLazComponent)", TOpenDialog),
      LazClass<TColorDialog>("TLazColorDialog", "TLazCommonDialog"),
      LAZ_FIELD("TLazColorDialog", TColorDialog, Color, "TColor"),
      GProperty<"TLazColorDialog", "CustomColors", "TLazStrings", [](TColorDialog* self) { return &self->CustomColors(); },
                [](TColorDialog* self, TStrings* s) {
                  // Same pattern as HistoryList: the dialog keeps its list and takes over only the
                  // strings, with the old colors cleared first.
                  self->CustomColors().Clear();
                  self->CustomColors().AddStrings(*s);
                }>(),
      LAZ_CONSTRUCTOR("TLazColorDialog", "(AOwner: TLazComponent)", TColorDialog),
  };
  // The script is touched only here, after the whole table has been built.
  Declare(script, table);
}
