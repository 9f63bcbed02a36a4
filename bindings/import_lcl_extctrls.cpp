#include "bindings/import_lcl.h"
#include "bindings/imports.h"
#include "ide/widgets/gui_stdctrls.h"

using namespace gui;

void ImportLCLExtCtrls(TTavikScript& script) {
  static const TDeclaration table[] = {
      Type("ELazBevelCut", "enum(None, Lowered, Raised, Space)"),
      LazClass<TCustomPanel>("TLazCustomPanel", "TLazCustomControl"),
      LAZ_CONSTRUCTOR("TLazCustomPanel", "(AOwner: TLazComponent)", TCustomPanel),
      LAZ_FIELD("TLazCustomPanel", TCustomPanel, BevelOuter, "ELazBevelCut"),
      LAZ_FIELD("TLazCustomPanel", TCustomPanel, BevelInner, "ELazBevelCut"),
      LAZ_FIELD("TLazCustomPanel", TCustomPanel, BevelWidth, "Integer"),
      LazClass<TPanel>("TLazPanel", "TLazCustomPanel"),
      LAZ_CONSTRUCTOR("TLazPanel", "(AOwner: TLazComponent)", TPanel),
  };
  Declare(script, table);
}
