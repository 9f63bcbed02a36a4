// The four string kinds as the run time handles them: ShortString (length
// byte and up to 255 bytes), AnsiString (managed, 8-bit UTF-8 text) and
// WideString/UnicodeString (one managed UTF-16 representation). The managed
// layout itself is nlmanaged.h's; this unit adds assignment with reference
// counting, views and the conversions between the kinds. The process's code
// page is UTF-8, so every 8-bit/UTF-16 conversion is UTF-8 <-> UTF-16.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/foundation/nlmanaged.h"

constexpr int ShortStringMax = 255;
constexpr int ShortStringSize = 256;

// --- Views of script values (a value is the managed pointer, nil = empty).

inline std::string_view AnsiView(const void* S) {
  return S ? std::string_view(static_cast<const char*>(S), static_cast<size_t>(NoltStringLength(S)))
           : std::string_view();
}
inline std::u16string_view UnicodeView(const void* S) {
  return S ? std::u16string_view(static_cast<const char16_t*>(S), static_cast<size_t>(NoltStringLength(S)))
           : std::u16string_view();
}
inline std::string_view ShortView(const void* S) {
  const auto* P = static_cast<const uint8_t*>(S);
  return std::string_view(reinterpret_cast<const char*>(P + 1), P[0]);
}

// --- Building values: each returns a new value with one reference.

inline void* NewAnsi(std::string_view Text) {
  return NoltAnsiStringFrom(Text.data(), static_cast<int64_t>(Text.size()));
}
inline void* NewUnicode(std::u16string_view Text) {
  return NoltUnicodeStringFrom(Text.data(), static_cast<int64_t>(Text.size()));
}
// Writes at most 255 bytes of Text as a ShortString at Dest.
inline void StoreShort(void* Dest, std::string_view Text) {
  const size_t N = Text.size() < ShortStringMax ? Text.size() : ShortStringMax;
  auto* P = static_cast<uint8_t*>(Dest);
  std::memmove(P + 1, Text.data(), N);
  P[0] = static_cast<uint8_t>(N);
}

// --- Managed variables (the 8-byte slot, possibly unaligned).

inline void* LoadManaged(const void* Slot) {
  void* P;
  std::memcpy(&P, Slot, sizeof(P));
  return P;
}
inline void StoreManaged(void* Slot, void* P) { std::memcpy(Slot, &P, sizeof(P)); }

// Slot := Value, taking a reference to Value and releasing the old one.
inline void AssignManaged(void* Slot, void* Value) {
  void* Old = LoadManaged(Slot);
  if (Old == Value) return;
  NoltAddRef(Value);
  StoreManaged(Slot, Value);
  NoltStringRelease(Old);
}
// Slot := Value, handing over Value's own reference.
inline void MoveManaged(void* Slot, void* Value) {
  void* Old = LoadManaged(Slot);
  StoreManaged(Slot, Value);
  NoltStringRelease(Old);
}

// A managed string value held by C++ code; releases its reference.
class TManagedString {
public:
  TManagedString() = default;
  explicit TManagedString(void* Owned) : P(Owned) {}
  TManagedString(const TManagedString&) = delete;
  TManagedString& operator=(const TManagedString&) = delete;
  ~TManagedString() { NoltStringRelease(P); }
  void* Get() const { return P; }
  void* Release() {
    void* R = P;
    P = nullptr;
    return R;
  }

private:
  void* P = nullptr;
};

// Appends Count characters at Text (of the string's own element size) to the
// string held in Data, which must be the value's only holder. The block grows
// with room to spare, so a loop of appends copies each character a bounded
// number of times; Text may point into the string itself.
void AppendToUniqueString(void*& Data, const void* Text, int64_t Count);

// --- Conversions.

std::u16string UTF8ToUTF16(std::string_view Text);
std::string UTF16ToUTF8(std::u16string_view Text);

// UTF-8 / UTF-16 order and equality of two texts, as unsigned units.
int CompareUnits(std::string_view A, std::string_view B);
int CompareUnits(std::u16string_view A, std::u16string_view B);
