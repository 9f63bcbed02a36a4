// Script layouts of the finders' records that are not plain bytes.
#pragma once

#include "bindings/binding.h"
#include "target/finders/dtm.h"
#include "target/finders/pixelocr.h"

// "record Points: TDTMPointArray; end;": one array reference.
template <>
struct TScriptValue<TDTM> : TRecordValue<TDTM, sizeof(void*), TField<&TDTM::Points, 0>> {};

static_assert(sizeof(TDTMPoint) == 20 && offsetof(TDTMPoint, Color) == 8 && offsetof(TDTMPoint, Tolerance) == 12 &&
              offsetof(TDTMPoint, AreaSize) == 16);

// Records the finders keep in the scripts' own layout (their arrays and
// strings are the engine's counted references): read by copy, stored by
// assignment, so the counts stay right.
template <class T>
struct TScriptLayoutValue {
  static constexpr bool Managed = true;
  static constexpr size_t Size = sizeof(T);
  static T Read(const void* slot) { return *static_cast<const T*>(slot); }
  static void Store(void* slot, const T& value) { *static_cast<T*>(slot) = value; }
  static void Finalize(void* slot) { *static_cast<T*>(slot) = T{}; }
};
template <>
struct TScriptValue<TPixelFontGlyph> : TScriptLayoutValue<TPixelFontGlyph> {};
template <>
struct TScriptValue<TPixelFont> : TScriptLayoutValue<TPixelFont> {};
template <>
struct TScriptValue<TPixelOCRMatch> : TScriptLayoutValue<TPixelOCRMatch> {};
template <>
struct TScriptValue<TPixelOCR> : TScriptLayoutValue<TPixelOCR> {};
