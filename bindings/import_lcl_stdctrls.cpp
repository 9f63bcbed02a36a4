#include "bindings/import_lcl.h"
#include "bindings/imports.h"
#include "ide/widgets/gui_stdctrls.h"

using namespace gui;

void ImportLCLStdCtrls(TTavikScript& script) {
  static const TDeclaration table[] = {
      Type("ELazAlignment", "enum(LeftJustify, RightJustify, Center)"),
      Type("ELazCheckBoxState", "enum(Unchecked, Checked, Grayed)"),

      LazClass<TCustomListBox>("TLazCustomListBox", "TLazWinControl"),
      GConstructor<"TLazCustomListBox", "(AOwner: TLazComponent)", [](void* o_) { auto* o = Nilable<TComponent>(o_); return new TCustomListBox(o); }>(),
      GProperty<"TLazCustomListBox", "Items", "TLazStrings", [](TCustomListBox* self) { return &self->Items(); },
                [](TCustomListBox* self, TStrings* s) { self->SetItems(*s); }>(),
      LAZ_PROP("TLazCustomListBox", TCustomListBox, ItemIndex, "Integer"),
      LAZ_PROP("TLazCustomListBox", TCustomListBox, MultiSelect, "Boolean"),
      LAZ_READ("TLazCustomListBox", TCustomListBox, SelCount, "Integer"),
      GIndexedProperty<"TLazCustomListBox", "Selected", "Index: Integer", "Boolean",
                       [](TCustomListBox* self, int32_t i) { return self->Selected(i); },
                       [](TCustomListBox* self, int32_t i, bool v) { self->SetSelected(i, v); }>(),
      GFunc<"procedure TLazCustomListBox.Clear;", [](TCustomListBox* self) { self->Clear(); }>(),
      LazClass<TListBox>("TLazListBox", "TLazCustomListBox"),
      GConstructor<"TLazListBox", "(AOwner: TLazComponent)", [](void* o_) { auto* o = Nilable<TComponent>(o_); return new TListBox(o); }>(),

      LazClass<TCustomEdit>("TLazCustomEdit", "TLazWinControl"),
      GConstructor<"TLazCustomEdit", "(AOwner: TLazComponent)", [](void* o_) { auto* o = Nilable<TComponent>(o_); return new TCustomEdit(o); }>(),
      LAZ_PROP("TLazCustomEdit", TCustomEdit, Text, "String"),
      LAZ_PROP("TLazCustomEdit", TCustomEdit, ReadOnly, "Boolean"),
      LAZ_PROP("TLazCustomEdit", TCustomEdit, MaxLength, "Integer"),
      LAZ_PROP("TLazCustomEdit", TCustomEdit, PasswordChar, "Char"),
      LAZ_EVENT("TLazCustomEdit", TCustomEdit, OnChange, "TLazNotifyEvent"),
      GFunc<"procedure TLazCustomEdit.Clear;", [](TCustomEdit* self) { self->Clear(); }>(),
      GFunc<"procedure TLazCustomEdit.SelectAll;", [](TCustomEdit* self) { self->SelectAll(); }>(),
      LazClass<TEdit>("TLazEdit", "TLazCustomEdit"),
      GConstructor<"TLazEdit", "(AOwner: TLazComponent)", [](void* o_) { auto* o = Nilable<TComponent>(o_); return new TEdit(o); }>(),

      LazClass<TButton>("TLazButton", "TLazWinControl"),
      GConstructor<"TLazButton", "(AOwner: TLazComponent)", [](void* o_) { auto* o = Nilable<TComponent>(o_); return new TButton(o); }>(),
      LAZ_FIELD("TLazButton", TButton, ModalResult, "Integer"),
      LAZ_FIELD("TLazButton", TButton, Default, "Boolean"),
      LAZ_FIELD("TLazButton", TButton, Cancel, "Boolean"),

      LazClass<TCustomCheckBox>("TLazCustomCheckBox", "TLazWinControl"),
      LAZ_PROP("TLazCustomCheckBox", TCustomCheckBox, Checked, "Boolean"),
      LAZ_EVENT("TLazCustomCheckBox", TCustomCheckBox, OnChange, "TLazNotifyEvent"),
      LazClass<TCheckBox>("TLazCheckBox", "TLazCustomCheckBox"),
      GConstructor<"TLazCheckBox", "(AOwner: TLazComponent)", [](void* o_) { auto* o = Nilable<TComponent>(o_); return new TCheckBox(o); }>(),

      LazClass<TLabel>("TLazLabel", "TLazGraphicControl"),
      GConstructor<"TLazLabel", "(AOwner: TLazComponent)", [](void* o_) { auto* o = Nilable<TComponent>(o_); return new TLabel(o); }>(),
      LAZ_PROP("TLazLabel", TLabel, WordWrap, "Boolean"),
      GProperty<"TLazLabel", "Alignment", "ELazAlignment", [](TLabel* self) { return self->Alignment; },
                [](TLabel* self, int32_t v) {
                  self->Alignment = v;
                  self->ApplyAlignment();
                }>(),
      GProperty<"TLazLabel", "Layout", "ELazTextLayout", [](TLabel* self) { return self->Layout; },
                [](TLabel* self, int32_t v) {
                  self->Layout = v;
                  self->ApplyAlignment();
                }>(),
  };
  Declare(script, table);
}
