// Pages that point a setting at a file they have just written: the file's
// content changed even when its name did not, so the setting's followers
// must hear of it either way (once).
#pragma once

#include <string>

#include "core/settings.h"

inline void SetValueAndNotify(TTavikSetting* Setting, const std::string& Value) {
  if (Setting->Value() == TTavikSettingValue(Value)) Setting->CallChangeHandlers();
  else Setting->SetValue(Value);
}
