#include "engine/foundation/nlstrings.h"

#include <malloc.h>

#include <new>

void AppendToUniqueString(void*& Data, const void* Text, int64_t Count) {
  if (Count <= 0) return;
  TNoltStringHeader* Header = NoltStringHeader(Data);
  const size_t Size = Header->ElementSize;
  const size_t Length = static_cast<size_t>(Header->Length);
  const size_t Needed = sizeof(TNoltStringHeader) + (Length + static_cast<size_t>(Count) + 1) * Size;
  // The allocator's own rounding is the spare room: the layout has no field
  // for a capacity, and native code sees an exact string either way.
  const auto TextAt = reinterpret_cast<uintptr_t>(Text), CharsAt = reinterpret_cast<uintptr_t>(Data);
  const bool TextInside = TextAt >= CharsAt && TextAt < CharsAt + Length * Size;
  if (malloc_usable_size(Header) < Needed) {
    auto* Grown = static_cast<TNoltStringHeader*>(std::realloc(Header, Needed + Needed / 2));
    if (Grown == nullptr) throw std::bad_alloc();
    Header = Grown;
    Data = Grown + 1;
    if (TextInside) Text = static_cast<char*>(Data) + (TextAt - CharsAt);
  }
  char* End = static_cast<char*>(Data) + Length * Size;
  std::memmove(End, Text, static_cast<size_t>(Count) * Size);
  std::memset(End + static_cast<size_t>(Count) * Size, 0, Size);
  Header->Length = static_cast<int64_t>(Length) + Count;
}

std::u16string UTF8ToUTF16(std::string_view Text) {
  std::u16string Out;
  Out.reserve(Text.size());
  const auto* P = reinterpret_cast<const uint8_t*>(Text.data());
  const size_t N = Text.size();
  size_t I = 0;
  while (I < N) {
    const uint8_t B = P[I];
    if (B < 0x80) {
      Out.push_back(B);
      ++I;
      continue;
    }
    // Sequence length and the smallest code point it may encode (rejects
    // overlong forms); an invalid byte becomes U+FFFD and the scan moves on.
    int Len = 0;
    uint32_t Min = 0, Cp = 0;
    if ((B & 0xE0) == 0xC0) { Len = 2; Min = 0x80; Cp = B & 0x1F; }
    else if ((B & 0xF0) == 0xE0) { Len = 3; Min = 0x800; Cp = B & 0x0F; }
    else if ((B & 0xF8) == 0xF0) { Len = 4; Min = 0x10000; Cp = B & 0x07; }
    bool Valid = Len > 0 && I + Len <= N;
    for (int K = 1; Valid && K < Len; ++K) {
      if ((P[I + K] & 0xC0) != 0x80) Valid = false;
      else Cp = (Cp << 6) | (P[I + K] & 0x3F);
    }
    if (!Valid || Cp < Min || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) {
      Out.push_back(0xFFFD);
      ++I;
      continue;
    }
    if (Cp >= 0x10000) {
      Cp -= 0x10000;
      Out.push_back(static_cast<char16_t>(0xD800 + (Cp >> 10)));
      Out.push_back(static_cast<char16_t>(0xDC00 + (Cp & 0x3FF)));
    } else {
      Out.push_back(static_cast<char16_t>(Cp));
    }
    I += Len;
  }
  return Out;
}

std::string UTF16ToUTF8(std::u16string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    uint32_t Cp = Text[I];
    if (Cp >= 0xD800 && Cp <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 && Text[I + 1] <= 0xDFFF) {
      Cp = 0x10000 + ((Cp - 0xD800) << 10) + (Text[I + 1] - 0xDC00);
      ++I;
    } else if (Cp >= 0xD800 && Cp <= 0xDFFF) {
      Cp = 0xFFFD;  // a lone surrogate has no UTF-8 form
    }
    if (Cp < 0x80) {
      Out.push_back(static_cast<char>(Cp));
    } else if (Cp < 0x800) {
      Out.push_back(static_cast<char>(0xC0 | (Cp >> 6)));
      Out.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
    } else if (Cp < 0x10000) {
      Out.push_back(static_cast<char>(0xE0 | (Cp >> 12)));
      Out.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
      Out.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
    } else {
      Out.push_back(static_cast<char>(0xF0 | (Cp >> 18)));
      Out.push_back(static_cast<char>(0x80 | ((Cp >> 12) & 0x3F)));
      Out.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
      Out.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
    }
  }
  return Out;
}

namespace {
template <class C> int CompareUnitsOf(std::basic_string_view<C> A, std::basic_string_view<C> B) {
  using U = std::make_unsigned_t<C>;
  const size_t N = A.size() < B.size() ? A.size() : B.size();
  for (size_t I = 0; I < N; ++I) {
    const U X = static_cast<U>(A[I]), Y = static_cast<U>(B[I]);
    if (X != Y) return X < Y ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}
}  // namespace

int CompareUnits(std::string_view A, std::string_view B) { return CompareUnitsOf(A, B); }
int CompareUnits(std::u16string_view A, std::u16string_view B) { return CompareUnitsOf(A, B); }
