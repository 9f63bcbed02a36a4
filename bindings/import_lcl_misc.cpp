/*
 * Describes spin edits, date and time edits, menus, a list filter edit and a button panel to the
 * script engine, so that scripts can create and drive these widgets. Method rows pair a script
 * header with a small lambda, and a script call lands in that lambda, which forwards it to the
 * widget passed as self. The constant table is the one piece of state kept here. Some rows lean on
 * names introduced elsewhere: TLazCustomEdit and TLazListBox come from DeclareLCLStdCtrls, and
 * bases such as TLazComponent, TLazCustomControl and TLazControl are not declared in this table
 * either.
 */
#include "bindings/import_lcl.h"
#include "bindings/gui_units.h"
#include "ide/widgets/gui_menus.h"
#include "ide/widgets/gui_misc.h"

using namespace gui;

// What the date and the time edit share, in their order.
#define DATE_TIME_EDIT(Owner, Cls)                                                                   \
  LAZ_PROP(Owner, Cls, ReadOnly, "Boolean"), LAZ_FIELD(Owner, Cls, DirectInput, "Boolean"),          \
      LAZ_FIELD(Owner, Cls, NumbersOnly, "Boolean"), LAZ_PROP(Owner, Cls, Text, "String"),          \
      LAZ_EVENT(Owner, Cls, OnChange, "TLazNotifyEvent")

// The rows put a parent class ahead of its descendants, for example TLazMenu before TLazPopupMenu
// and TLazMainMenu. TLazMenu and TLazMenuItem are both introduced before the members of either,
// because their signatures name each other: GetParentMenu returns a TLazMenu, while
// TLazMenu.AddMenu returns a TLazMenuItem. The PopupMenu property of TLazControl stands at the end
// because its type, TLazPopupMenu, first appears in this table. Keep that order when adding rows.
void DeclareLCLMisc(TTavikScript& script) {
  // In the whole-number spin edit, Value is read through lround, so 7.6 reads as 8 and 2.5 as 3,
  // while MinValue, MaxValue and Increment are cut towards zero by the cast, so a limit of 7.6
  // would read as 7. Rows with nullptr where others have a setter, such as TLazMenu.Items, supply
  // no code for writing. The one-letter macros hold a class name for its own rows and are
  // undefined right after them, since a leftover T or S would replace that token in later code.
  static const TDeclaration table[] = {
      LazClass<TCustomFloatSpinEdit>("TLazCustomFloatSpinEdit", "TLazCustomEdit"),
      LAZ_PROP("TLazCustomFloatSpinEdit", TCustomFloatSpinEdit, ValueEmpty, "Boolean"),
      LAZ_CONSTRUCTOR("TLazCustomFloatSpinEdit", "(TheOwner: TLazComponent)", TCustomFloatSpinEdit),
#define F "TLazFloatSpinEdit"
      LazClass<TFloatSpinEdit>(F, "TLazCustomFloatSpinEdit"),
      LAZ_PROP(F, TFloatSpinEdit, DecimalPlaces, "Integer"),
      LAZ_PROP(F, TFloatSpinEdit, Increment, "Double"),
      LAZ_PROP(F, TFloatSpinEdit, MinValue, "Double"),
      LAZ_PROP(F, TFloatSpinEdit, MaxValue, "Double"),
      LAZ_PROP(F, TFloatSpinEdit, Value, "Double"),
      LAZ_CONSTRUCTOR(F, "(TheOwner: TLazComponent)", TFloatSpinEdit),
#undef F
#define S "TLazCustomSpinEdit"
      LazClass<TCustomSpinEdit>(S, "TLazCustomFloatSpinEdit"),
      // Whole numbers: the edit's value rounded, and limits taken as given.
      GProperty<S, "Value", "Integer", [](TCustomSpinEdit* self) { return static_cast<int32_t>(std::lround(self->Value())); },
                [](TCustomSpinEdit* self, int32_t v) { self->SetValue(v); }>(),
      GProperty<S, "MinValue", "Integer", [](TCustomSpinEdit* self) { return static_cast<int32_t>(self->MinValue()); },
                [](TCustomSpinEdit* self, int32_t v) { self->SetMinValue(v); }>(),
      GProperty<S, "MaxValue", "Integer", [](TCustomSpinEdit* self) { return static_cast<int32_t>(self->MaxValue()); },
                [](TCustomSpinEdit* self, int32_t v) { self->SetMaxValue(v); }>(),
      GProperty<S, "Increment", "Integer", [](TCustomSpinEdit* self) { return static_cast<int32_t>(self->Increment()); },
                [](TCustomSpinEdit* self, int32_t v) { self->SetIncrement(v); }>(),
      LAZ_CONSTRUCTOR(S, "(TheOwner: TLazComponent)", TCustomSpinEdit),
#undef S
      LazClass<TSpinEdit>("TLazSpinEdit", "TLazCustomSpinEdit"),
      LAZ_CONSTRUCTOR("TLazSpinEdit", "(TheOwner: TLazComponent)", TSpinEdit),

#define D "TLazDateEdit"
      LazClass<TDateEdit>(D, "TLazCustomControl"),
      LAZ_PROP(D, TDateEdit, Date, "TDateTime"),
      LAZ_PROP(D, TDateEdit, MinDate, "TDateTime"),
      LAZ_PROP(D, TDateEdit, MaxDate, "TDateTime"),
      LAZ_PROP(D, TDateEdit, DateFormat, "String"),
      LAZ_PROP(D, TDateEdit, DefaultToday, "Boolean"),
      DATE_TIME_EDIT(D, TDateEdit),
      LAZ_CONSTRUCTOR(D, "(TheOwner: TLazComponent)", TDateEdit),
#undef D
#define T "TLazTimeEdit"
      LazClass<TTimeEdit>(T, "TLazCustomControl"),
      LAZ_PROP(T, TTimeEdit, Time, "TDateTime"),
      LAZ_PROP(T, TTimeEdit, TimeFormat, "String"),
      LAZ_PROP(T, TTimeEdit, DefaultNow, "Boolean"),
      LAZ_FIELD(T, TTimeEdit, SimpleLayout, "Boolean"),
      DATE_TIME_EDIT(T, TTimeEdit),
      LAZ_CONSTRUCTOR(T, "(TheOwner: TLazComponent)", TTimeEdit),
#undef T

      LazClass<TMenu>("TLazMenu", "TLazComponent"),
      LazClass<TMenuItem>("TLazMenuItem", "TLazComponent"),
#define I "TLazMenuItem"
      GFunc<"function TLazMenuItem.Find(const ACaption: string): TLazMenuItem;",
            [](TMenuItem* self, const std::string& c) { return self->Find(c); }>(),
      GFunc<"function TLazMenuItem.GetParentMenu: TLazMenu;", [](TMenuItem* self) { return self->GetParentMenu(); }>(),
      GFunc<"function TLazMenuItem.IndexOf(Item: TLazMenuItem): Integer;", [](TMenuItem* self, void* item) {
        // The item comes in as a bare pointer and is typed through Nilable, unlike in Add, Insert
        // and Remove, whose lambdas take a TMenuItem pointer directly. The index found by the menu
        // item goes back to the script unchanged.
        return self->IndexOf(Nilable<TMenuItem>(item));
      }>(),
      GFunc<"function TLazMenuItem.IndexOfCaption(const ACaption: string): Integer;",
            [](TMenuItem* self, const std::string& c) { return self->IndexOfCaption(c); }>(),
      GFunc<"function TLazMenuItem.VisibleIndexOf(Item: TLazMenuItem): Integer;", [](TMenuItem* self, void* item) {
        // Takes its argument the same way as IndexOf, so a change to how nil is handled in one of
        // the two belongs in the other as well.
        return self->VisibleIndexOf(Nilable<TMenuItem>(item));
      }>(),
      GFunc<"procedure TLazMenuItem.Add(Item: TLazMenuItem);", [](TMenuItem* self, TMenuItem* item) { self->Add(item); }>(),
      GFunc<"procedure TLazMenuItem.AddEx(Items: array of TLazMenuItem);", [](TMenuItem* self, const std::vector<uint64_t>& items) {
        // Array elements arrive as 64-bit integers that hold object addresses, not as typed
        // pointers, so each has to be turned back into a pointer before use. An empty array skips
        // the loop and leaves the menu item as it was.
        for (uint64_t item : items) {
          // The step through uintptr_t first brings the 64-bit value to the pointer width of the
          // platform. On a 64-bit build this changes nothing, and on a 32-bit build it makes the
          // narrowing explicit.
          void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(item));
          // The check sits inside the loop, so items ahead of a nil one are already added when the
          // exception is raised. With [A, nil, B], A has been added, the error is reported at the
          // second element, and B is not reached.
          if (p == nullptr) RaiseTavikException("Menu item is nil");
          // Uses the same Add as the single-item procedure, one call per element in array order,
          // so [A, B] gives the result of adding A and then B. The pointer is known to be non-null
          // at this point.
          self->Add(Nilable<TMenuItem>(p));
        }
      }>(),
      GFunc<"procedure TLazMenuItem.AddSeparator;", [](TMenuItem* self) { self->AddSeparator(); }>(),
      GFunc<"procedure TLazMenuItem.Click;", [](TMenuItem* self) { self->Click(); }>(),
      GFunc<"procedure TLazMenuItem.Delete(Index: Integer);", [](TMenuItem* self, int32_t i) { self->Delete(i); }>(),
      GFunc<"procedure TLazMenuItem.Insert(Index: Integer; Item: TLazMenuItem);",
            [](TMenuItem* self, int32_t i, TMenuItem* item) { self->Insert(i, item); }>(),
      GFunc<"procedure TLazMenuItem.Remove(Item: TLazMenuItem);", [](TMenuItem* self, TMenuItem* item) { self->Remove(item); }>(),
      GFunc<"function TLazMenuItem.IsCheckItem: Boolean;", [](TMenuItem* self) { return self->IsCheckItem(); }>(),
      GFunc<"function TLazMenuItem.IsLine: Boolean;", [](TMenuItem* self) { return self->IsLine(); }>(),
      GFunc<"function TLazMenuItem.IsInMenuBar: Boolean;", [](TMenuItem* self) { return self->IsInMenuBar(); }>(),
      GFunc<"procedure TLazMenuItem.Clear;", [](TMenuItem* self) { self->Clear(); }>(),
      GFunc<"function TLazMenuItem.HasBitmap: Boolean;", [](TMenuItem* self) { return self->HasBitmap(); }>(),
      GFunc<"function TLazMenuItem.AddMenu(s: string): TLazMenuItem;",
            [](TMenuItem* self, const std::string& s) { return self->AddMenu(s); }>(),
      LAZ_READ(I, TMenuItem, Count, "Integer"),
      GIndexedProperty<I, "Item", "Index: Integer", "TLazMenuItem", [](TMenuItem* self, int32_t i) { return self->Item(i); },
                       nullptr>(),
      LAZ_FIELD(I, TMenuItem, Hint, "String"),
      LAZ_PROP(I, TMenuItem, Checked, "Boolean"),
      LAZ_PROP(I, TMenuItem, MenuIndex, "Integer"),
      LAZ_READ(I, TMenuItem, Menu, "TLazMenu"),
      LAZ_READ(I, TMenuItem, Parent, "TLazMenuItem"),
      LAZ_READ(I, TMenuItem, Command, "Int16"),
      LAZ_FIELD(I, TMenuItem, AutoCheck, "Boolean"),
      LAZ_FIELD(I, TMenuItem, Default, "Boolean"),
      GProperty<I, "Bitmap", "TLazBitmap", [](TMenuItem* self) { return &self->Bitmap(); },
                [](TMenuItem* self, TBitmap* b) { self->SetBitmap(*b); }>(),
      LAZ_FIELD(I, TMenuItem, GroupIndex, "Byte"),
      LAZ_FIELD(I, TMenuItem, RadioItem, "Boolean"),
      LAZ_EVENT(I, TMenuItem, OnClick, "TLazNotifyEvent"),
      LAZ_PROP(I, TMenuItem, Caption, "String"),
      LAZ_CONSTRUCTOR(I, "(AOwner: TLazComponent)", TMenuItem),
#undef I
#define M "TLazMenu"
      GFunc<"function TLazMenu.DispatchCommand(ACommand: Int16): Boolean;",
            [](TMenu* self, int16_t c) { return self->DispatchCommand(c); }>(),
      GFunc<"function TLazMenu.AddMenu(Name: string): TLazMenuItem;", [](TMenu* self, const std::string& n) { return self->AddMenu(n); }>(),
      GProperty<M, "Parent", "TLazComponent", [](TMenu* self) { return self->Parent(); },
                [](TMenu* self, void* p) { self->SetParent(Nilable<TComponent>(p)); }>(),
      GProperty<M, "Items", "TLazMenuItem", [](TMenu* self) { return &self->Items(); }, nullptr>(),
      LAZ_CONSTRUCTOR(M, "(AOwner: TLazComponent)", TMenu),
#undef M
#define P "TLazPopupMenu"
      LazClass<TPopupMenu>(P, "TLazMenu"),
      LAZ_CONSTRUCTOR(P, "(AOwner: TLazComponent)", TPopupMenu),
      GProperty<P, "PopupComponent", "TLazComponent", [](TPopupMenu* self) { return self->PopupComponent; },
                [](TPopupMenu* self, void* c) { self->PopupComponent = Nilable<TComponent>(c); }>(),
      GProperty<P, "PopupPoint", "TPoint", [](TPopupMenu* self) { return ToScript(self->PopupPoint()); }, nullptr>(),
      LAZ_EVENT(P, TPopupMenu, OnPopup, "TLazNotifyEvent"),
      LAZ_EVENT(P, TPopupMenu, OnClose, "TLazNotifyEvent"),
      GFunc<"procedure TLazPopupMenu.PopUp; overload", [](TPopupMenu* self) { self->PopUp(); }>(),
      GFunc<"procedure TLazPopupMenu.PopUp(X, Y: Integer); overload",
            [](TPopupMenu* self, int32_t x, int32_t y) { self->PopUp(x, y); }>(),
      GFunc<"procedure TLazPopupMenu.Close", [](TPopupMenu* self) { self->Close(); }>(),
#undef P
      LazClass<TMainMenu>("TLazMainMenu", "TLazMenu"),
      LAZ_CONSTRUCTOR("TLazMainMenu", "(AOwner: TLazComponent)", TMainMenu),

#define L "TLazListFilterEdit"
      LazClass<TListFilterEdit>(L, "TLazCustomControl"),
      LAZ_CONSTRUCTOR(L, "(AOwner: TLazComponent)", TListFilterEdit),
      GProperty<L, "FilteredListBox", "TLazListBox", [](TListFilterEdit* self) { return self->FilteredListBox(); },
                [](TListFilterEdit* self, void* box) { self->SetFilteredListBox(Nilable<TCustomListBox>(box)); }>(),
      LAZ_PROP(L, TListFilterEdit, Filter, "String"),
      LAZ_PROP(L, TListFilterEdit, Flat, "Boolean"),
      LAZ_PROP(L, TListFilterEdit, ButtonCaption, "String"),
      LAZ_PROP(L, TListFilterEdit, ButtonWidth, "Integer"),
      LAZ_PROP(L, TListFilterEdit, TextHint, "String"),
      LAZ_EVENT(L, TListFilterEdit, OnAfterFilter, "TLazNotifyEvent"),
      LAZ_EVENT(L, TListFilterEdit, OnChange, "TLazNotifyEvent"),
#undef L

      LazClass<TButtonPanel>("TLazButtonPanel", "TLazCustomPanel"),
      Type("ELazButtonPanelButtons", "set of enum(OK, Cancel, Close, Help)"),
      LAZ_CONSTRUCTOR("TLazButtonPanel", "(AOwner: TLazComponent)", TButtonPanel),
      LAZ_PROP("TLazButtonPanel", TButtonPanel, ShowButtons, "ELazButtonPanelButtons"),
      LAZ_PROP("TLazButtonPanel", TButtonPanel, ShowGlyphs, "ELazButtonPanelButtons"),

      GProperty<"TLazControl", "PopupMenu", "TLazPopupMenu", [](TControl* self) { return self->PopupMenu(); },
                [](TControl* self, void* menu) { self->SetPopupMenu(Nilable<TPopupMenu>(menu)); }>(),
  };
  // Nothing above takes effect in the script until this call passes the rows on. The table has
  // static storage, so the rows and the text they refer to stay in place after the function
  // returns.
  Declare(script, table);
}
