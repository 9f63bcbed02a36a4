/*
 * Describes the standard controls to the script engine: combo boxes, list boxes, edits, memos,
 * group boxes, buttons, check boxes, labels and speed buttons, with the enums and event types they
 * use. Script calls reach the widgets through captureless lambdas or macro-made accessors that
 * work on the self pointer they are given. Properties that expose a string list share one helper,
 * which copies lines into the control's own list and does not swap the list object. Other binding
 * tables build on the classes introduced here; the float spin edit, for instance, descends from
 * TLazCustomEdit.
 */
#include "bindings/import_lcl.h"
#include "bindings/gui_units.h"
#include "ide/widgets/gui_stdctrls.h"

using namespace gui;

namespace {

// Gives a list property the meaning of assignment by content: the control keeps its own TStrings
// object and only the entries change. This matters because the getters hand scripts the address of
// that same object, and a script may still hold it after an assignment. T appears in no parameter,
// so it can't be deduced, and callers have to name it, as in AssignLines<void>. The setters for
// combo box items, list box items and memo lines use it.
template <class T>
void AssignLines(TStrings& target, const TStrings* source) {
  // Opens one update around both the clearing and the filling, so that they count as a single
  // change to the list. It has to be matched by the EndUpdate below, so don't add an early return
  // between the two.
  target.BeginUpdate();
  // AddStrings appends, so the old entries must go first. Without this, assigning two lines to a
  // list of three would leave five instead of two.
  target.Clear();
  // A script may assign nil, which arrives as a null source. The list has been cleared by then, so
  // nil means an empty list and not an error or an unchanged one.
  if (source != nullptr) target.AddStrings(*source);
  // Stands outside the null test on purpose: the update was opened for a nil source too and has to
  // be closed on that path as well.
  target.EndUpdate();
}

}  // namespace

// The rows run from plain types to their users: enums and sets first, then the callback types, one
// of which takes ELazOwnerDrawStates, then the classes with each parent ahead of its descendants.
// TLazMemo therefore follows TLazCustomEdit, and TLazCheckBox and TLazRadioButton follow
// TLazCustomCheckBox. Names such as TLazNotifyEvent, TLazStrings and ELazTextLayout are used but
// not introduced here, so they have to be known to the script from another table.
void DeclareLCLStdCtrls(TTavikScript& script) {
  // A header text and its lambda describe the same call twice, so change them together. A var
  // parameter in the text needs a reference in the lambda, as MeasureItem does with its height.
  // Script points are the global ::TPoint and pass through FromScript and ToScript on their way to
  // and from the widgets. Getters that return an address, such as those for Canvas, Items and
  // Glyph, hand out an object reached through the control, so the script must not free it. Enum
  // names count from 0 in the order written, so inserting one in the middle shifts the later
  // values.
  static const TDeclaration table[] = {
      Type("ELazScrollStyle", "enum(None, Horizontal, Vertical, Both, AutoHorizontal, AutoVertical, AutoBoth)"),
      Type("ELazOwnerDrawStates",
           "set of enum(Selected, Grayed, Disabled, Checked, Focused, Default, HotLight, Inactive, NoAccel, "
           "NoFocusRect, Reserved1, Reserved2, ComboBoxEdit, BackgroundPainted)"),
      Type("ELazComboBoxStyle",
           "enum(DropDown, Simple, DropDownList, OwnerDrawFixed, OwnerDrawVariable, OwnerDrawEditableFixed, "
           "OwnerDrawEditableVariable)"),
      Type("ELazListBoxStyle", "enum(Standard, OwnerDrawFixed, OwnerDrawVariable, Virtual)"),
      Type("ELazAlignment", "enum(LeftJustify, RightJustify, Center)"),
      Type("ELazCheckBoxState", "enum(Unchecked, Checked, Grayed)"),
      Type("ELazButtonLayout", "enum(GlyphLeft, GlyphRight, GlyphTop, GlyphBottom)"),
      Callback("TLazDrawItemEvent",
               "procedure(Control: TLazWinControl; Index: Integer; ARect: TLazRect; State: ELazOwnerDrawStates) of "
               "object"),
      Callback("TLazMeasureItemEvent", "procedure(Control: TLazWinControl; Index: Integer; var AHeight: Integer) of object"),
      Callback("TLazSelectionChangeEvent", "procedure(Sender: TLazObject; User: Boolean) of object"),

#define B "TLazCustomComboBox"
      LazClass<TCustomComboBox>(B, "TLazWinControl"),
      LAZ_CONSTRUCTOR(B, "(TheOwner: TLazComponent)", TCustomComboBox),
      GFunc<"procedure TLazCustomComboBox.AddItem(const Item: String; AnObject: TLazObject);",
            [](TCustomComboBox* self, const std::string& item, void* o) { self->AddItem(item, Nilable<TObject>(o)); }>(),
      GFunc<"procedure TLazCustomComboBox.AddHistoryItem(const Item: string; MaxHistoryCount: Integer;SetAsText, "
            "CaseSensitive: Boolean);",
            [](TCustomComboBox* self, const std::string& item, int32_t max, bool setText, bool cs) {
              // The short form has no object parameter, so null fills the second place that the
              // widget's method expects. The remaining arguments keep their script order: the
              // history limit, whether to set the text, then case sensitivity.
              self->AddHistoryItem(item, nullptr, max, setText, cs);
            }>(),
      GFunc<"procedure TLazCustomComboBox.AddHistoryItem(const Item: string; AnObject: TLazObject;MaxHistoryCount: "
            "Integer; SetAsText, CaseSensitive: Boolean); overload",
            [](TCustomComboBox* self, const std::string& item, void* o, int32_t max, bool setText, bool cs) {
              // Does the same work as the short form, but passes on an object to go with the item.
              // The object is typed through Nilable, so the lambda itself takes an untyped
              // pointer.
              self->AddHistoryItem(item, Nilable<TObject>(o), max, setText, cs);
            }>(),
      GFunc<"procedure TLazCustomComboBox.Clear;", [](TCustomComboBox* self) { self->Clear(); }>(),
      GFunc<"procedure TLazCustomComboBox.ClearSelection;", [](TCustomComboBox* self) { self->ClearSelection(); }>(),
      GFunc<"procedure TLazCustomComboBox.SelectAll;", [](TCustomComboBox* self) { self->SelectAll(); }>(),
      LAZ_PROP(B, TCustomComboBox, DroppedDown, "Boolean"),
      LAZ_FIELD(B, TCustomComboBox, AutoComplete, "Boolean"),
      LAZ_FIELD(B, TCustomComboBox, AutoDropDown, "Boolean"),
      LAZ_FIELD(B, TCustomComboBox, AutoSelect, "Boolean"),
      LAZ_FIELD(B, TCustomComboBox, AutoSelected, "Boolean"),
      LAZ_FIELD(B, TCustomComboBox, ArrowKeysTraverseList, "Boolean"),
      GProperty<B, "Canvas", "TLazCanvas", [](TCustomComboBox* self) { return &self->Canvas(); }, nullptr>(),
      LAZ_PROP(B, TCustomComboBox, DropDownCount, "Integer"),
      GProperty<B, "Items", "TLazStrings", [](TCustomComboBox* self) { return &self->Items(); },
                [](TCustomComboBox* self, TStrings* s) { AssignLines<void>(self->Items(), s); }>(),
      LAZ_PROP(B, TCustomComboBox, ItemIndex, "Integer"),
      LAZ_FIELD(B, TCustomComboBox, ReadOnly, "Boolean"),
      LAZ_PROP(B, TCustomComboBox, SelLength, "Integer"),
      LAZ_PROP(B, TCustomComboBox, SelStart, "Integer"),
      LAZ_PROP(B, TCustomComboBox, SelText, "String"),
      LAZ_PROP(B, TCustomComboBox, Style, "ELazComboBoxStyle"),
      LAZ_PROP(B, TCustomComboBox, Text, "string"),
#undef B
      LazClass<TComboBox>("TLazComboBox", "TLazCustomComboBox"),
      LAZ_CONSTRUCTOR("TLazComboBox", "(TheOwner: TLazComponent)", TComboBox),
      LAZ_EVENT("TLazComboBox", TComboBox, OnChange, "TLazNotifyEvent"),

#define L "TLazCustomListBox"
      LazClass<TCustomListBox>(L, "TLazWinControl"),
      LAZ_CONSTRUCTOR(L, "(TheOwner: TLazComponent)", TCustomListBox),
      GFunc<"procedure TLazCustomListBox.AddItem(const Item: String; AnObject: TLazObject);",
            [](TCustomListBox* self, const std::string& item, void* o) { self->AddItem(item, Nilable<TObject>(o)); }>(),
      GFunc<"procedure TLazCustomListBox.Click;", [](TCustomListBox* self) { self->Click(); }>(),
      GFunc<"procedure TLazCustomListBox.Clear;", [](TCustomListBox* self) { self->Clear(); }>(),
      GFunc<"procedure TLazCustomListBox.ClearSelection;", [](TCustomListBox* self) { self->ClearSelection(); }>(),
      GFunc<"function TLazCustomListBox.GetIndexAtXY(X, Y: Integer): Integer;",
            [](TCustomListBox* self, int32_t x, int32_t y) { return self->GetIndexAtXY(x, y); }>(),
      GFunc<"function TLazCustomListBox.GetIndexAtY(Y: Integer): Integer;",
            [](TCustomListBox* self, int32_t y) { return self->GetIndexAtY(y); }>(),
      GFunc<"function TLazCustomListBox.GetSelectedText: string;", [](TCustomListBox* self) { return self->GetSelectedText(); }>(),
      GFunc<"function TLazCustomListBox.ItemAtPos(const Pos: TPoint; Existing: Boolean): Integer;",
            [](TCustomListBox* self, ::TPoint p, bool existing) { return self->ItemAtPos(FromScript(p), existing); }>(),
      GFunc<"function TLazCustomListBox.ItemRect(Index: Integer): TLazRect;",
            [](TCustomListBox* self, int32_t i) { return self->ItemRect(i); }>(),
      GFunc<"function TLazCustomListBox.ItemVisible(Index: Integer): Boolean;",
            [](TCustomListBox* self, int32_t i) { return self->ItemVisible(i); }>(),
      GFunc<"function TLazCustomListBox.ItemFullyVisible(Index: Integer): Boolean;",
            [](TCustomListBox* self, int32_t i) { return self->ItemFullyVisible(i); }>(),
      GFunc<"procedure TLazCustomListBox.LockSelectionChange;", [](TCustomListBox* self) { self->LockSelectionChange(); }>(),
      GFunc<"procedure TLazCustomListBox.MakeCurrentVisible;", [](TCustomListBox* self) { self->MakeCurrentVisible(); }>(),
      GFunc<"procedure TLazCustomListBox.MeasureItem(Index: Integer; var TheHeight: Integer);",
            [](TCustomListBox* self, int32_t i, int32_t& h) { self->MeasureItem(i, h); }>(),
      GFunc<"procedure TLazCustomListBox.SelectAll;", [](TCustomListBox* self) { self->SelectAll(); }>(),
      GFunc<"procedure TLazCustomListBox.UnlockSelectionChange;", [](TCustomListBox* self) { self->UnlockSelectionChange(); }>(),
      GProperty<L, "DrawFocusRect", "Boolean",
                [](TCustomListBox* self) { return (self->Options & TCustomListBox::loDrawFocusRect) != 0; },
                [](TCustomListBox* self, bool v) {
                  // This Boolean has no field of its own; it is one flag inside Options. Setting
                  // it ors the flag in and clearing it masks the flag out, so the other options
                  // keep their values. If the flag were 4 and Options 5, writing False would leave
                  // 1 and writing True again would give 5. A plain assignment to Options would
                  // wipe the other flags. The getter compares with 0 because the masked result is
                  // the flag's own value, not 1.
                  if (v) self->Options |= TCustomListBox::loDrawFocusRect;
                  else self->Options &= ~TCustomListBox::loDrawFocusRect;
                }>(),
      GProperty<L, "Canvas", "TLazCanvas", [](TCustomListBox* self) { return &self->Canvas(); }, nullptr>(),
      LAZ_FIELD(L, TCustomListBox, ClickOnSelChange, "Boolean"),
      LAZ_FIELD(L, TCustomListBox, Columns, "Integer"),
      LAZ_READ(L, TCustomListBox, Count, "Integer"),
      LAZ_FIELD(L, TCustomListBox, ExtendedSelect, "Boolean"),
      LAZ_PROP(L, TCustomListBox, ItemHeight, "Integer"),
      LAZ_PROP(L, TCustomListBox, ItemIndex, "Integer"),
      GProperty<L, "Items", "TLazStrings", [](TCustomListBox* self) { return &self->Items(); },
                [](TCustomListBox* self, TStrings* s) { AssignLines<void>(self->Items(), s); }>(),
      LAZ_PROP(L, TCustomListBox, MultiSelect, "Boolean"),
      LAZ_FIELD(L, TCustomListBox, ScrollWidth, "Integer"),
      LAZ_READ(L, TCustomListBox, SelCount, "Integer"),
      LAZ_PROP(L, TCustomListBox, Sorted, "Boolean"),
      LAZ_PROP(L, TCustomListBox, TopIndex, "Integer"),
      LAZ_PROP(L, TCustomListBox, Style, "ELazListBoxStyle"),
      LAZ_EVENT(L, TCustomListBox, OnDblClick, "TLazNotifyEvent"),
      LAZ_EVENT(L, TCustomListBox, OnDrawItem, "TLazDrawItemEvent"),
      GProperty<L, "OnMeasureItemEvent", "TLazMeasureItemEvent",
                [](TCustomListBox* self) -> TMethod { return self->OnMeasureItem; },
                [](TCustomListBox* self, TMethod m) { self->OnMeasureItem = m; }>(),
      LAZ_EVENT(L, TCustomListBox, OnSelectionChange, "TLazSelectionChangeEvent"),
      GIndexedProperty<L, "Selected", "Index: Integer", "Boolean",
                       [](TCustomListBox* self, int32_t i) { return self->Selected(i); },
                       [](TCustomListBox* self, int32_t i, bool v) { self->SetSelected(i, v); }>(),
#undef L
      LazClass<TListBox>("TLazListBox", "TLazCustomListBox"),
      LAZ_CONSTRUCTOR("TLazListBox", "(AOwner: TLazComponent)", TListBox),

#define E "TLazCustomEdit"
      LazClass<TCustomEdit>(E, "TLazWinControl"),
      LAZ_CONSTRUCTOR(E, "(AOwner: TLazComponent)", TCustomEdit),
      GFunc<"procedure TLazCustomEdit.Clear;", [](TCustomEdit* self) { self->Clear(); }>(),
      GFunc<"procedure TLazCustomEdit.SelectAll;", [](TCustomEdit* self) { self->SelectAll(); }>(),
      GFunc<"procedure TLazCustomEdit.ClearSelection;", [](TCustomEdit* self) { self->ClearSelection(); }>(),
      GFunc<"procedure TLazCustomEdit.CopyToClipboard;", [](TCustomEdit* self) { self->CopyToClipboard(); }>(),
      GFunc<"procedure TLazCustomEdit.CutToClipboard;", [](TCustomEdit* self) { self->CutToClipboard(); }>(),
      GFunc<"procedure TLazCustomEdit.PasteFromClipboard;", [](TCustomEdit* self) { self->PasteFromClipboard(); }>(),
      GFunc<"procedure TLazCustomEdit.Undo;", [](TCustomEdit* self) { self->Undo(); }>(),
      LAZ_READ(E, TCustomEdit, CanUndo, "Boolean"),
      GProperty<E, "CaretPos", "TPoint", [](TCustomEdit* self) { return ToScript(self->CaretPos()); },
                [](TCustomEdit* self, ::TPoint p) { self->SetCaretPos(FromScript(p)); }>(),
      LAZ_FIELD(E, TCustomEdit, HideSelection, "Boolean"),
      LAZ_PROP(E, TCustomEdit, MaxLength, "Integer"),
      LAZ_PROP(E, TCustomEdit, Modified, "Boolean"),
      LAZ_EVENT(E, TCustomEdit, OnChange, "TLazNotifyEvent"),
      LAZ_PROP(E, TCustomEdit, PasswordChar, "Char"),
      LAZ_PROP(E, TCustomEdit, ReadOnly, "Boolean"),
      LAZ_PROP(E, TCustomEdit, SelLength, "Integer"),
      LAZ_PROP(E, TCustomEdit, SelStart, "Integer"),
      LAZ_PROP(E, TCustomEdit, SelText, "String"),
      LAZ_PROP(E, TCustomEdit, Text, "string"),
#undef E
      LazClass<TEdit>("TLazEdit", "TLazCustomEdit"),
      LAZ_EVENT("TLazEdit", TEdit, OnEditingDone, "TLazNotifyEvent"),
      LAZ_CONSTRUCTOR("TLazEdit", "(AOwner: TLazComponent)", TEdit),

      LazClass<TGroupBox>("TLazGroupBox", "TLazWinControl"),
      LAZ_CONSTRUCTOR("TLazGroupBox", "(AOwner: TLazComponent)", TGroupBox),

#define M "TLazMemo"
      LazClass<TMemo>(M, "TLazCustomEdit"),
      LAZ_CONSTRUCTOR(M, "(AOwner: TLazComponent)", TMemo),
      GFunc<"procedure TLazMemo.Append(const Value: String);", [](TMemo* self, const std::string& v) { self->Append(v); }>(),
      GProperty<M, "Lines", "TLazStrings", [](TMemo* self) { return &self->Lines(); },
                [](TMemo* self, TStrings* s) { AssignLines<void>(self->Lines(), s); }>(),
      LAZ_FIELD(M, TMemo, HorzScrollBar, "TLazControlScrollBar"),
      LAZ_FIELD(M, TMemo, VertScrollBar, "TLazControlScrollBar"),
      LAZ_PROP(M, TMemo, ScrollBars, "ELazScrollStyle"),
      LAZ_FIELD(M, TMemo, WantReturns, "Boolean"),
      LAZ_FIELD(M, TMemo, WantTabs, "Boolean"),
      LAZ_PROP(M, TMemo, WordWrap, "Boolean"),
#undef M

      LazClass<TButton>("TLazButton", "TLazWinControl"),
      LAZ_CONSTRUCTOR("TLazButton", "(TheOwner: TLazComponent)", TButton),
      GFunc<"procedure TLazButton.Click;", [](TButton* self) { self->Click(); }>(),
      LAZ_FIELD("TLazButton", TButton, ModalResult, "Integer"),
      LAZ_FIELD("TLazButton", TButton, Default, "Boolean"),
      LAZ_FIELD("TLazButton", TButton, Cancel, "Boolean"),

      LazClass<TCustomCheckBox>("TLazCustomCheckBox", "TLazWinControl"),
      LAZ_CONSTRUCTOR("TLazCustomCheckBox", "(TheOwner: TLazComponent)", TCustomCheckBox),
      LAZ_PROP("TLazCustomCheckBox", TCustomCheckBox, AllowGrayed, "Boolean"),
      LAZ_PROP("TLazCustomCheckBox", TCustomCheckBox, State, "ELazCheckBoxState"),
      LAZ_EVENT("TLazCustomCheckBox", TCustomCheckBox, OnChange, "TLazNotifyEvent"),
      LAZ_PROP("TLazCustomCheckBox", TCustomCheckBox, Checked, "Boolean"),
      LazClass<TCheckBox>("TLazCheckBox", "TLazCustomCheckBox"),
      LAZ_CONSTRUCTOR("TLazCheckBox", "(TheOwner: TLazComponent)", TCheckBox),
      LazClass<TRadioButton>("TLazRadioButton", "TLazCustomCheckBox"),
      LAZ_CONSTRUCTOR("TLazRadioButton", "(AOwner: TLazComponent)", TRadioButton),

#define T "TLazLabel"
      LazClass<TLabel>(T, "TLazGraphicControl"),
      LAZ_CONSTRUCTOR(T, "(TheOwner: TLazComponent)", TLabel),
      GFunc<"function TLazLabel.AdjustFontForOptimalFill: Boolean;", [](TLabel* self) { return self->AdjustFontForOptimalFill(); }>(),
      GProperty<T, "Alignment", "ELazAlignment", [](TLabel* self) { return self->Alignment; },
                [](TLabel* self, int32_t v) {
                  // The enum arrives as its ordinal, following the ELazAlignment row: 0 is
                  // LeftJustify, 1 is RightJustify and 2 is Center. The value goes into a plain
                  // field, and storing it there does not by itself run any code in the label.
                  self->Alignment = v;
                  // Has to follow the store. ApplyAlignment takes no arguments, so it can only
                  // work from what the label already holds; called first, a change from 0 to 2
                  // would be applied as 0 again.
                  self->ApplyAlignment();
                }>(),
      GProperty<T, "Layout", "ELazTextLayout", [](TLabel* self) { return self->Layout; },
                [](TLabel* self, int32_t v) {
                  // The vertical counterpart of Alignment, also a plain field that holds an
                  // ordinal. Its enum, ELazTextLayout, is not among the types at the top of this
                  // table, so look for its order where that type is declared.
                  self->Layout = v;
                  // Alignment and Layout share this one apply step, so setting either one applies
                  // the pair. A script that sets both runs it twice, and the second run works with
                  // both new values.
                  self->ApplyAlignment();
                }>(),
      LAZ_FIELD(T, TLabel, Transparent, "Boolean"),
      LAZ_PROP(T, TLabel, WordWrap, "Boolean"),
      LAZ_FIELD(T, TLabel, OptimalFill, "Boolean"),
#undef T

#define S "TLazSpeedButton"
      LazClass<TSpeedButton>(S, "TLazGraphicControl"),
      LAZ_CONSTRUCTOR(S, "(AOwner: TLazComponent)", TSpeedButton),
      LAZ_EVENT(S, TSpeedButton, OnPaint, "TLazNotifyEvent"),
      GProperty<S, "Glyph", "TLazBitmap", [](TSpeedButton* self) { return &self->Glyph(); },
                [](TSpeedButton* self, TBitmap* b) { self->SetGlyph(*b); }>(),
      LAZ_PROP(S, TSpeedButton, Down, "Boolean"),
      LAZ_PROP(S, TSpeedButton, Flat, "Boolean"),
      LAZ_PROP(S, TSpeedButton, Layout, "ELazButtonLayout"),
      LAZ_FIELD(S, TSpeedButton, Margin, "Integer"),
      LAZ_PROP(S, TSpeedButton, ShowCaption, "Boolean"),
      LAZ_FIELD(S, TSpeedButton, Spacing, "Integer"),
      LAZ_FIELD(S, TSpeedButton, Transparent, "Boolean"),
#undef S
  };
  // The rows are handed over in one go and in the order written, which is why types and parent
  // classes stand ahead of the rows that name them.
  Declare(script, table);
}
