#include "bindings/import_lcl.h"
#include "bindings/imports.h"
#include "ide/widgets/gui_stdctrls.h"

using namespace gui;

void ImportLCLExtCtrls(TTavikScript& script) {
  static const TDeclaration table[] = {
      Type("ELazBevelCut", "enum(None, Lowered, Raised, Space)"),
      LazClass<TCustomPanel>("TLazCustomPanel", "TLazCustomControl"),
      GConstructor<"TLazCustomPanel", "(AOwner: TLazComponent)", [](void* o_) { auto* o = Nilable<TComponent>(o_); return new TCustomPanel(o); }>(),
      LAZ_FIELD("TLazCustomPanel", TCustomPanel, BevelOuter, "ELazBevelCut"),
      LAZ_FIELD("TLazCustomPanel", TCustomPanel, BevelInner, "ELazBevelCut"),
      LAZ_FIELD("TLazCustomPanel", TCustomPanel, BevelWidth, "Integer"),
      LazClass<TPanel>("TLazPanel", "TLazCustomPanel"),
      GConstructor<"TLazPanel", "(AOwner: TLazComponent)", [](void* o_) { auto* o = Nilable<TComponent>(o_); return new TPanel(o); }>(),
  };
  Declare(script, table);
}
