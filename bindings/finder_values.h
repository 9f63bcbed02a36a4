// Script layouts of the finders' records that are not plain bytes.
#pragma once

#include "bindings/binding.h"
#include "target/finders/dtm.h"

// "record Points: TDTMPointArray; end;": one array reference.
template <>
struct TScriptValue<TDTM> : TRecordValue<TDTM, sizeof(void*), TField<&TDTM::Points, 0>> {};

static_assert(sizeof(TDTMPoint) == 20 && offsetof(TDTMPoint, Color) == 8 && offsetof(TDTMPoint, Tolerance) == 12 &&
              offsetof(TDTMPoint, AreaSize) == 16);
