// The KOVA kind: pixels and input from an external-input library exporting
// the KOVA_ functions. The library keeps one image buffer up to date on
// request; every export but the request is optional, and an operation whose
// export is missing does nothing or answers a neutral value.
#pragma once

#include <cstdint>
#include <string>

#include "image/colormath.h"

// OP(name, result, parameters): the exports, each named "KOVA_" + name, in
// the order of the record; C calling convention.
#define TAVIK_KOVA_EXPORTS(OP)                                                                      \
  OP(RequestTarget, void*, const char* InitArgs)                                                    \
  OP(ReleaseTarget, void, void* Target)                                                             \
  OP(GetTargetDimensions, void, void* Target, int32_t* Width, int32_t* Height)                      \
  OP(GetTargetPosition, void, void* Target)                                                         \
  OP(GetImageBuffer, TColorBGRA*, void* Target)                                                     \
  OP(UpdateImageBuffer, void, void* Target)                                                         \
  OP(UpdateImageBufferEx, TColorBGRA*, void* Target)                                                \
  OP(UpdateImageBufferBounds, void, void* Target, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)   \
  OP(GetMousePosition, void, void* Target, int32_t* X, int32_t* Y)                                  \
  OP(MoveMouse, void, void* Target, int32_t X, int32_t Y)                                           \
  OP(ScrollMouse, void, void* Target, int32_t X, int32_t Y, int32_t Lines)                          \
  OP(HoldMouse, void, void* Target, int32_t X, int32_t Y, int32_t Button)                           \
  OP(ReleaseMouse, void, void* Target, int32_t X, int32_t Y, int32_t Button)                        \
  OP(IsMouseButtonHeld, bool, void* Target, int32_t Button)                                         \
  OP(SendString, void, void* Target, const char* Text, int32_t KeyWait, int32_t KeyModWait)         \
  OP(HoldKey, void, void* Target, int32_t Key)                                                      \
  OP(ReleaseKey, void, void* Target, int32_t Key)                                                   \
  OP(IsKeyHeld, bool, void* Target, int32_t Key)                                                    \
  OP(GetKeyCode, int32_t, void* Target, char C)

struct TKOVATarget {
  void* Lib = nullptr;
  // The library's path as found, relative to the program folder.
  std::string FileName;
  // The library's image buffer; it stays the library's.
  TColorBGRA* Buffer = nullptr;
  void* Target = nullptr;
#define TAVIK_KOVA_FIELD(name, result, ...) result (*name)(__VA_ARGS__) = nullptr;
  TAVIK_KOVA_EXPORTS(TAVIK_KOVA_FIELD)
#undef TAVIK_KOVA_FIELD
};

// Loads the library, resolves the exports and requests the target (an empty
// Args is passed as an empty text). Raises "SetTargetKOVA: " with the
// loader's message, "KOVA: RequestTarget not exported" and "KOVA:
// RequestTarget returned nil", all plain exceptions.
TKOVATarget SetTargetKOVA(const std::string& Plugin, const std::string& Args);
