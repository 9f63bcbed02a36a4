#include "bindings/geometry_values.h"
#include "bindings/import_imagebox.h"
#include "bindings/import_lcl.h"
#include "bindings/gui_units.h"

// The shape record in its script layout: Name 0, Index 8, UserData 16, the
// four kind flags 24 to 27, Box 28, Point 44, Path 56, Poly 64.
template <>
struct TScriptValue<TShapeBoxShapeRecord>
    : TRecordValue<TShapeBoxShapeRecord, 72, TField<&TShapeBoxShapeRecord::Name, 0>, TField<&TShapeBoxShapeRecord::Index, 8>,
                   TField<&TShapeBoxShapeRecord::UserData, 16>, TField<&TShapeBoxShapeRecord::IsBox, 24>,
                   TField<&TShapeBoxShapeRecord::IsPoint, 25>, TField<&TShapeBoxShapeRecord::IsPoly, 26>,
                   TField<&TShapeBoxShapeRecord::IsPath, 27>, TField<&TShapeBoxShapeRecord::Box, 28>,
                   TField<&TShapeBoxShapeRecord::Point, 44>, TField<&TShapeBoxShapeRecord::Path, 56>,
                   TField<&TShapeBoxShapeRecord::Poly, 64>> {};

using namespace gui;

namespace {

TTavikShapeBox& Native(TShapeBoxControl* self) { return self->Shapes(); }

}  // namespace

void DeclareShapeBox(TTavikScript& script) {
#define S "TShapeBox"
  static const TDeclaration table[] = {
      LazClass<TShapeBoxControl>(S, "TImageBox"),
      Type<TShapeBoxShapeRecord>("TShapeBoxShape",
                                 "record\nName: String;\nIndex: Integer;\nUserData: Pointer;\n\nIsBox: Boolean;\nIsPoint: "
                                 "Boolean;\nIsPoly: Boolean;\nIsPath: Boolean;\n\nBox: TBox;\nPoint: TPoint;\nPath: "
                                 "TPointArray;\nPoly: TPointArray;\nend;"),
      GConstructor<S, "(Owner: TLazComponent; UserDataSize: Integer = 0)", [](void* owner, int32_t size) {
        auto* box = new TShapeBoxControl(Nilable<TComponent>(owner), size);
        box->Shapes().OnSelectionChange = [box](TTavikShapeBox*) { Dispatch([box] { box->OnSelectionChange(box); }); };
        return box;
      }>(),
      LAZ_EVENT(S, TShapeBoxControl, OnSelectionChange, "TLazNotifyEvent"),
      GProperty<S, "QueryName", "Boolean", [](TShapeBoxControl* self) { return Native(self).QueryName; },
                [](TShapeBoxControl* self, bool v) { Native(self).QueryName = v; }>(),
      GProperty<S, "SelectedIndex", "Integer", [](TShapeBoxControl* self) { return Native(self).SelectedIndex(); },
                [](TShapeBoxControl* self, int32_t v) { Native(self).SetSelectedIndex(v); }>(),
      GProperty<S, "HasSelection", "Boolean", [](TShapeBoxControl* self) { return Native(self).GetHasSelection(); }, nullptr>(),
      GProperty<S, "Selected", "TShapeBoxShape", [](TShapeBoxControl* self) { return Native(self).GetSelected(); }, nullptr>(),
      GIndexedProperty<S, "Shape", "Index: Integer", "TShapeBoxShape",
                       [](TShapeBoxControl* self, int32_t i) { return Native(self).GetShape(i); }, nullptr>(),
      GProperty<S, "Count", "Integer", [](TShapeBoxControl* self) { return Native(self).GetCount(); }, nullptr>(),
      GFunc<"function TShapeBox.Copy(Index: Integer): Integer;", [](TShapeBoxControl* self, int32_t i) { return Native(self).Copy(i); }>(),
      GFunc<"procedure TShapeBox.Delete(Index: Integer);", [](TShapeBoxControl* self, int32_t i) { Native(self).Delete(i); }>(),
      GFunc<"procedure TShapeBox.Clear;", [](TShapeBoxControl* self) { Native(self).Clear(); }>(),
      GFunc<"procedure TShapeBox.BeginUpdate;", [](TShapeBoxControl* self) { Native(self).BeginUpdate(); }>(),
      GFunc<"procedure TShapeBox.EndUpdate;", [](TShapeBoxControl* self) { Native(self).EndUpdate(); }>(),
      GFunc<"procedure TShapeBox.SaveToFile(FileName: String);",
            [](TShapeBoxControl* self, const std::string& f) { Native(self).SaveToFile(f); }>(),
      GFunc<"procedure TShapeBox.LoadFromFile(FileName: String);",
            [](TShapeBoxControl* self, const std::string& f) { Native(self).LoadFromFile(f); }>(),
      GProperty<S, "NewButton", "TLazButton", [](TShapeBoxControl* self) { return self->NewButton(); }, nullptr>(),
      GProperty<S, "PrintButton", "TLazButton", [](TShapeBoxControl* self) { return self->PrintButton(); }, nullptr>(),
      GProperty<S, "ClearButton", "TLazButton", [](TShapeBoxControl* self) { return self->ClearButton(); }, nullptr>(),
      GProperty<S, "Panel", "TLazPanel", [](TShapeBoxControl* self) { return self->Panel(); }, nullptr>(),
      GProperty<S, "ListBox", "TLazListBox", [](TShapeBoxControl* self) { return self->ListBox(); }, nullptr>(),
      GFunc<"procedure TShapeBox.ManualAddPoint(Point: TPoint; AName: String = \"\"); overload",
            [](TShapeBoxControl* self, ::TPoint p, const std::string& n) { Native(self).ManualAddPoint(p, n); }>(),
      GFunc<"procedure TShapeBox.ManualAddPoint(Point: TPoint; AName: String; constref UserData); overload; ",
            [](TShapeBoxControl* self, ::TPoint p, const std::string& n, TSlot d) { Native(self).ManualAddPoint(p, n, d.Address); }>(),
      GFunc<"procedure TShapeBox.ManualAddBox(Box: TBox; AName: String = \"\");",
            [](TShapeBoxControl* self, TBox b, const std::string& n) { Native(self).ManualAddBox(b, n); }>(),
      GFunc<"procedure TShapeBox.ManualAddBox(Point: TBox; AName: String; constref UserData); overload; ",
            [](TShapeBoxControl* self, TBox b, const std::string& n, TSlot d) { Native(self).ManualAddBox(b, n, d.Address); }>(),
      GFunc<"procedure TShapeBox.ManualAddPoly(Poly: TPointArray; AName: String = \"\");",
            [](TShapeBoxControl* self, const TPointArray& p, const std::string& n) { Native(self).ManualAddPoly(p, n); }>(),
      GFunc<"procedure TShapeBox.ManualAddPoly(Point: TPointArray; AName: String; constref UserData); overload; ",
            [](TShapeBoxControl* self, const TPointArray& p, const std::string& n, TSlot d) {
              Native(self).ManualAddPoly(p, n, d.Address);
            }>(),
      GFunc<"procedure TShapeBox.ManualAddPath(Path: TPointArray; AName: String = \"\");",
            [](TShapeBoxControl* self, const TPointArray& p, const std::string& n) { Native(self).ManualAddPath(p, n); }>(),
      GFunc<"procedure TShapeBox.ManualAddPath(Point: TPointArray; AName: String; constref UserData); overload; ",
            [](TShapeBoxControl* self, const TPointArray& p, const std::string& n, TSlot d) {
              Native(self).ManualAddPath(p, n, d.Address);
            }>(),
  };
#undef S
  Declare(script, table);
}
