#include "bindings/import_lcl.h"
#include "bindings/gui_units.h"
#include "ide/widgets/gui_comctrls.h"

using namespace gui;

void DeclareLCLComCtrls(TTavikScript& script) {
  static const TDeclaration table[] = {
      Type("ELazTickMark", "enum(BottomRight, TopLeft, Both)"),
      Type("ELazStickStyle", "enum(None, Auto, Manual)"),
      Type("ELazTabPosition", "enum(Top, Bottom, Left, Right)"),
      Type("ELazTrackBarOrientation", "enum(Horizontal, Vertical)"),
      Callback("TLazTabChangingEvent", "procedure(Sender: TLazObject; var AllowChange: Boolean) of object"),

#define P "TLazProgressBar"
      LazClass<TProgressBar>(P, "TLazWinControl"),
      LAZ_CONSTRUCTOR(P, "(AOwner: TLazComponent)", TProgressBar),
      GFunc<"procedure TLazProgressBar.StepIt;", [](TProgressBar* self) { self->StepIt(); }>(),
      GFunc<"procedure TLazProgressBar.StepBy(Delta: Integer);", [](TProgressBar* self, int32_t d) { self->StepBy(d); }>(),
      LAZ_PROP(P, TProgressBar, Max, "Integer"),
      LAZ_PROP(P, TProgressBar, Min, "Integer"),
      LAZ_PROP(P, TProgressBar, Position, "Integer"),
      LAZ_FIELD(P, TProgressBar, Smooth, "Boolean"),
      LAZ_FIELD(P, TProgressBar, Step, "Integer"),
      LAZ_PROP(P, TProgressBar, BarShowText, "Boolean"),
#undef P

#define T "TLazTrackBar"
      LazClass<TTrackBar>(T, "TLazWinControl"),
      LAZ_CONSTRUCTOR(T, "(AOwner: TLazComponent)", TTrackBar),
      GFunc<"procedure TLazTrackBar.SetTick(Value: Integer);", [](TTrackBar* self, int32_t v) { self->SetTick(v); }>(),
      LAZ_PROP(T, TTrackBar, Frequency, "Integer"),
      LAZ_PROP(T, TTrackBar, LineSize, "Integer"),
      LAZ_PROP(T, TTrackBar, Max, "Integer"),
      LAZ_PROP(T, TTrackBar, Min, "Integer"),
      LAZ_EVENT(T, TTrackBar, OnChange, "TLazNotifyEvent"),
      LAZ_PROP(T, TTrackBar, Orientation, "ELazTrackBarOrientation"),
      LAZ_PROP(T, TTrackBar, PageSize, "Integer"),
      LAZ_PROP(T, TTrackBar, Position, "Integer"),
      LAZ_PROP(T, TTrackBar, Reversed, "Boolean"),
      LAZ_FIELD(T, TTrackBar, SelEnd, "Integer"),
      LAZ_FIELD(T, TTrackBar, SelStart, "Integer"),
      LAZ_FIELD(T, TTrackBar, ShowSelRange, "Boolean"),
      LAZ_PROP(T, TTrackBar, TickMarks, "ELazTickMark"),
      LAZ_PROP(T, TTrackBar, TickStyle, "ELazStickStyle"),
#undef T

#define C "TLazCheckListBox"
      LazClass<TCheckListBox>(C, "TLazCustomListBox"),
      LAZ_CONSTRUCTOR(C, "(AOwner: TLazComponent)", TCheckListBox),
      GFunc<"procedure TLazCheckListBox.Toggle(AIndex: Integer);", [](TCheckListBox* self, int32_t i) { self->Toggle(i); }>(),
      GFunc<"procedure TLazCheckListBox.CheckAll(AState: ELazCheckBoxState; aAllowGrayed: Boolean = True; "
            "aAllowDisabled: Boolean = True);",
            [](TCheckListBox* self, ECheckBoxState s, bool grayed, bool disabled) { self->CheckAll(s, grayed, disabled); }>(),
      LAZ_FIELD(C, TCheckListBox, AllowGrayed, "Boolean"),
      GIndexedProperty<C, "Checked", "Index: Integer", "Boolean", [](TCheckListBox* self, int32_t i) { return self->Checked(i); },
                       [](TCheckListBox* self, int32_t i, bool v) { self->SetChecked(i, v); }>(),
      GIndexedProperty<C, "ItemEnabled", "Index: Integer", "Boolean",
                       [](TCheckListBox* self, int32_t i) { return self->ItemEnabled(i); },
                       [](TCheckListBox* self, int32_t i, bool v) { self->SetItemEnabled(i, v); }>(),
      GIndexedProperty<C, "State", "Index: Integer", "ELazCheckBoxState",
                       [](TCheckListBox* self, int32_t i) { return self->State(i); },
                       [](TCheckListBox* self, int32_t i, ECheckBoxState v) { self->SetState(i, v); }>(),
      LAZ_EVENT(C, TCheckListBox, OnClickCheck, "TLazNotifyEvent"),
#undef C

      LazClass<TTabSheet>("TLazTabSheet", "TLazWinControl"),
      LAZ_CONSTRUCTOR("TLazTabSheet", "(TheOwner: TLazComponent)", TTabSheet),
      LAZ_READ("TLazTabSheet", TTabSheet, TabIndex, "Integer"),
      LAZ_EVENT("TLazTabSheet", TTabSheet, OnHide, "TLazNotifyEvent"),
      LAZ_EVENT("TLazTabSheet", TTabSheet, OnShow, "TLazNotifyEvent"),

#define G "TLazPageControl"
      LazClass<TPageControl>(G, "TLazWinControl"),
      LAZ_CONSTRUCTOR(G, "(TheOwner: TLazComponent)", TPageControl),
      GFunc<"function TLazPageControl.TabRect(AIndex: Integer): TLazRect;", [](TPageControl* self, int32_t i) { return self->TabRect(i); }>(),
      GFunc<"function TLazPageControl.AddTab: TLazTabSheet;", [](TPageControl* self) { return self->AddTab(); }>(),
      GFunc<"function TLazPageControl.IndexOfTabAt(X, Y: Integer): Integer;",
            [](TPageControl* self, int32_t x, int32_t y) { return self->IndexOfTabAt(x, y); }>(),
      LAZ_EVENT(G, TPageControl, OnChange, "TLazNotifyEvent"),
      LAZ_EVENT(G, TPageControl, OnChanging, "TLazTabChangingEvent"),
      GProperty<G, "ActiveTab", "TLazTabSheet", [](TPageControl* self) { return self->ActiveTab(); },
                [](TPageControl* self, void* s) { self->SetActiveTab(Nilable<TTabSheet>(s)); }>(),
      LAZ_PROP(G, TPageControl, ActiveTabIndex, "Integer"),
      GIndexedProperty<G, "Tab", "Index: Integer", "TLazTabSheet", [](TPageControl* self, int32_t i) { return self->Tab(i); },
                       nullptr>(),
      LAZ_READ(G, TPageControl, TabCount, "Integer"),
      LAZ_PROP(G, TPageControl, ShowTabs, "Boolean"),
      LAZ_PROP(G, TPageControl, TabPosition, "ELazTabPosition"),
      LAZ_FIELD(G, TPageControl, MultiLine, "Boolean"),
      LAZ_FIELD(G, TPageControl, TabWidth, "Integer"),
      LAZ_FIELD(G, TPageControl, TabHeight, "Integer"),
#undef G

      LazClass<TStatusBar>("TLazStatusBar", "TLazWinControl"),
      LazClass<TStatusPanel>("TLazStatusPanel", "TLazObject"),
      GFunc<"function TLazStatusPanel.StatusBar: TLazStatusBar;", [](TStatusPanel* self) { return self->StatusBar(); }>(),
      GProperty<"TLazStatusPanel", "Alignment", "ELazAlignment", [](TStatusPanel* self) { return self->Alignment; },
                [](TStatusPanel* self, int32_t v) {
                  self->Alignment = v;
                  self->Changed();
                }>(),
      GProperty<"TLazStatusPanel", "Text", "String", [](TStatusPanel* self) { return self->Text; },
                [](TStatusPanel* self, const std::string& v) {
                  self->Text = v;
                  self->Changed();
                }>(),
      GProperty<"TLazStatusPanel", "Width", "Integer", [](TStatusPanel* self) { return self->Width; },
                [](TStatusPanel* self, int32_t v) {
                  self->Width = v;
                  self->Changed();
                }>(),
      LazClass<TStatusPanels>("TLazStatusPanels", "TLazObject"),
      GConstructor<"TLazStatusPanels", "(AStatusBar: TLazStatusBar)",
                   [](void* bar) { return new TStatusPanels(Nilable<TStatusBar>(bar)); }>(),
      GFunc<"function TLazStatusPanels.Add: TLazStatusPanel;", [](TStatusPanels* self) { return self->Add(); }>(),
      GIndexedProperty<"TLazStatusPanels", "Items", "Index: Integer", "TLazStatusPanel",
                       [](TStatusPanels* self, int32_t i) { return self->Item(i); },
                       [](TStatusPanels* self, int32_t i, TStatusPanel* p) { self->SetItem(i, *p); }>(),
      GProperty<"TLazStatusPanels", "StatusBar", "TLazStatusBar", [](TStatusPanels* self) { return self->StatusBar(); },
                nullptr>(),
#define S "TLazStatusBar"
      LAZ_CONSTRUCTOR(S, "(TheOwner: TLazComponent)", TStatusBar),
      GFunc<"function TLazStatusBar.GetPanelIndexAt(X, Y: Integer): Integer;",
            [](TStatusBar* self, int32_t x, int32_t y) { return self->GetPanelIndexAt(x, y); }>(),
      GProperty<S, "Canvas", "TLazCanvas", [](TStatusBar* self) { return &self->Canvas(); }, nullptr>(),
      LAZ_FIELD(S, TStatusBar, AutoHint, "Boolean"),
      GProperty<S, "Panels", "TLazStatusPanels", [](TStatusBar* self) { return &self->Panels(); },
                [](TStatusBar* self, TStatusPanels* p) { self->Panels().Assign(*p); }>(),
      LAZ_PROP(S, TStatusBar, SimpleText, "String"),
      LAZ_PROP(S, TStatusBar, SimplePanel, "Boolean"),
      LAZ_FIELD(S, TStatusBar, SizeGrip, "Boolean"),
      LAZ_EVENT(S, TStatusBar, OnHint, "TLazNotifyEvent"),
#undef S
  };
  Declare(script, table);
}
