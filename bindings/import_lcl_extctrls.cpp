/*
 * Makes the timer, image and panel widgets usable from Tavik scripts by describing them as rows of
 * a table: a class row with its script parent, then its constructor, methods, properties and
 * events. A member row pairs a script declaration with the native code that reads or changes the
 * widget. DeclareLCLExtCtrls builds the table and hands it to Declare in one call.
 */
#include "bindings/import_lcl.h"
#include "bindings/gui_units.h"
#include "ide/widgets/gui_extctrls.h"

using namespace gui;

void DeclareLCLExtCtrls(TTavikScript& script) {
  static const TDeclaration table[] = {
      Type("ELazPanelBevel", "enum(None, Lowered, Raised, Space)"),

      LazClass<TTimer>("TLazTimer", "TLazComponent"),
      LAZ_CONSTRUCTOR("TLazTimer", "(Owner: TLazComponent)", TTimer),
      LAZ_PROP("TLazTimer", TTimer, Enabled, "Boolean"),
      LAZ_PROP("TLazTimer", TTimer, Interval, "UInt32"),
      LAZ_PROP("TLazTimer", TTimer, OnTimer, "TLazNotifyEvent"),
      LAZ_EVENT("TLazTimer", TTimer, OnStartTimer, "TLazNotifyEvent"),
      LAZ_EVENT("TLazTimer", TTimer, OnStopTimer, "TLazNotifyEvent"),

#define I "TLazImage"
      LazClass<TImage>(I, "TLazGraphicControl"),
      LAZ_CONSTRUCTOR(I, "(Owner: TLazComponent)", TImage),
      GFunc<"function TLazImage.DestRect: TLazRect;", [](TImage* self) { return self->DestRect(); }>(),
      LAZ_FIELD(I, TImage, Center, "Boolean"),
      GProperty<I, "Picture", "TLazPicture", [](TImage* self) { return &self->Picture(); },
                [](TImage* self, TPicture* p) { self->SetPicture(p); }>(),
      LAZ_FIELD(I, TImage, Stretch, "Boolean"),
      LAZ_FIELD(I, TImage, Transparent, "Boolean"),
      LAZ_FIELD(I, TImage, Proportional, "Boolean"),
      LAZ_EVENT(I, TImage, OnPictureChanged, "TLazNotifyEvent"),
#undef I

#define P "TLazCustomPanel"
      LazClass<TCustomPanel>(P, "TLazCustomControl"),
      GProperty<P, "Alignment", "ELazAlignment", [](TCustomPanel* self) { return self->Alignment; },
                [](TCustomPanel* self, int32_t v) {
                  self->Alignment = v;
                  // Storing the alignment is a plain assignment that draws nothing; without this
                  // call the panel could show the old alignment until something else repainted it.
                  self->Invalidate();
                }>(),
      LAZ_FIELD(P, TCustomPanel, BevelInner, "ELazPanelBevel"),
      LAZ_FIELD(P, TCustomPanel, BevelOuter, "ELazPanelBevel"),
      LAZ_FIELD(P, TCustomPanel, BevelWidth, "Integer"),
      LAZ_CONSTRUCTOR(P, "(Owner: TLazComponent)", TCustomPanel),
#undef P
      LazClass<TPanel>("TLazPanel", "TLazCustomPanel"),
      LAZ_CONSTRUCTOR("TLazPanel", "(Owner: TLazComponent)", TPanel),
      LAZ_FIELD("TLazPanel", TPanel, WordWrap, "Boolean"),

      LazClass<TDragablePanel>("TLazDragablePanel", "TLazPanel"),
      LAZ_CONSTRUCTOR("TLazDragablePanel", "(Owner: TLazComponent)", TDragablePanel),
      LAZ_FIELD("TLazDragablePanel", TDragablePanel, MouseEdgeSize, "Integer"),
      LAZ_FIELD("TLazDragablePanel", TDragablePanel, AllowMoving, "Boolean"),
      LAZ_FIELD("TLazDragablePanel", TDragablePanel, AllowResizing, "Boolean"),
  };
  Declare(script, table);
}
