#include "engine/foundation/nleval_runtime.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/foundation/nleval_numeric.h"
#include "engine/foundation/nlmanaged.h"
#include "engine/foundation/nlmessages.h"
#include "engine/foundation/nlstrings.h"
#include "engine/foundation/nlvariant.h"

namespace {

// ---- Parameter access --------------------------------------------------

template <class T> T Arg(void** Params, int I) { return LoadAs<T>(Params[I]); }
std::string_view AnsiArg(void** Params, int I) { return AnsiView(LoadManaged(Params[I])); }

// Result := Text as a managed AnsiString (the slot holds a valid value).
void ResultAnsi(void* Result, std::string_view Text) { MoveManaged(Result, NewAnsi(Text)); }

// ---- Float text --------------------------------------------------------

// Digits (no trailing zeros) and decimal exponent of the first digit.
std::string LayOutFloat(bool Negative, std::string Digits, int Exponent) {
  while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();
  std::string Out = Negative ? "-" : "";
  if (Digits == "0") return "0";
  if (Exponent >= -5 && Exponent <= 14) {
    if (Exponent >= 0) {
      const size_t IntDigits = static_cast<size_t>(Exponent) + 1;
      if (Digits.size() <= IntDigits) {
        Out += Digits + std::string(IntDigits - Digits.size(), '0');
      } else {
        Out += Digits.substr(0, IntDigits) + "." + Digits.substr(IntDigits);
      }
    } else {
      Out += "0." + std::string(static_cast<size_t>(-Exponent - 1), '0') + Digits;
    }
    return Out;
  }
  Out += Digits.substr(0, 1);
  if (Digits.size() > 1) Out += "." + Digits.substr(1);
  return Out + "E" + std::to_string(Exponent);
}

// Splits "d.ddde±x" into its digits and exponent.
std::string FromScientific(const char* Text, bool Negative) {
  std::string Digits;
  const char* P = Text;
  for (; *P && *P != 'e' && *P != 'E'; ++P)
    if (*P >= '0' && *P <= '9') Digits.push_back(*P);
  const int Exponent = *P ? std::atoi(P + 1) : 0;
  return LayOutFloat(Negative, Digits, Exponent);
}

std::string NonFiniteText(long double V) {
  if (std::isnan(V)) return "Nan";
  return V < 0 ? "-Inf" : "+Inf";
}

// ---- ToString table entries ---------------------------------------------

template <ENoltBaseType T> void IntToString(void** Params, void* Result) {
  using N = NativeOf<T>;
  ResultAnsi(Result, std::to_string(LoadAs<N>(Params[0])));
}
template <ENoltBaseType T> void BoolToString(void** Params, void* Result) {
  ResultAnsi(Result, LoadAs<NativeOf<T>>(Params[0]) != 0 ? "True" : "False");
}
void CurrencyToString(void** Params, void* Result) {
  ResultAnsi(Result, FloatToText(static_cast<long double>(Arg<int64_t>(Params, 0)) / 10000.0L));
}
void SingleToString(void** Params, void* Result) { ResultAnsi(Result, SingleToText(Arg<float>(Params, 0))); }
void DoubleToString(void** Params, void* Result) { ResultAnsi(Result, FloatToText(Arg<double>(Params, 0))); }
void AnsiCharToString(void** Params, void* Result) {
  const char C = Arg<char>(Params, 0);
  ResultAnsi(Result, std::string_view(&C, 1));
}
void WideCharToString(void** Params, void* Result) {
  const char16_t C = Arg<char16_t>(Params, 0);
  ResultAnsi(Result, UTF16ToUTF8(std::u16string_view(&C, 1)));
}
void ShortStringToString(void** Params, void* Result) { ResultAnsi(Result, ShortView(Params[0])); }
void AnsiStringToString(void** Params, void* Result) { AssignManaged(Result, LoadManaged(Params[0])); }
void UnicodeToString(void** Params, void* Result) {
  ResultAnsi(Result, UTF16ToUTF8(UnicodeView(LoadManaged(Params[0]))));
}
// A Null gives the empty text; a Variant without a text form gives the name
// of its type.
void VariantToString(void** Params, void* Result) {
  TNoltVariant V;
  std::memcpy(&V, Params[0], sizeof(V));
  if (V.VType == VarNull) {
    ResultAnsi(Result, "");
    return;
  }
  std::string Text;
  try {
    Text = VariantToUTF8(V);
  } catch (const std::exception&) {
    Text = VariantTypeName(V.VType);
  }
  ResultAnsi(Result, Text);
}
void PointerValueToString(void** Params, void* Result) {
  ResultAnsi(Result, PointerToString(static_cast<const void* const*>(Params[0])));
}

// ---- System routines ---------------------------------------------------

void _LocationToStr(void** Params, void* Result) {
  ResultAnsi(Result, LocationToText(Arg<const TDocPos*>(Params, 0)));
}
void _Write(void** Params) {
  const std::string_view S = AnsiArg(Params, 0);
  // An empty string has no buffer, and fwrite must not be given none.
  if (!S.empty()) std::fwrite(S.data(), 1, S.size(), stdout);
}
void _WriteLn(void**) {
  std::fputc('\n', stdout);
  std::fflush(stdout);
}
void Assigned(void** Params, void* Result) { StoreAs<int32_t>(Result, Arg<void*>(Params, 0) ? -1 : 0); }
void RaiseException(void** Params) { NoltException(std::string(AnsiArg(Params, 0))); }
void RaiseExceptionAt(void** Params) {
  const TDocPos* Pos = Arg<const TDocPos*>(Params, 1);
  if (Pos == nullptr) NoltException(std::string(AnsiArg(Params, 0)));
  NoltException(std::string(AnsiArg(Params, 0)), *Pos);
}
void _Assert(void** Params) {
  if (Arg<int32_t>(Params, 0) == 0) NoltException("Assertion failure");
}
void _AssertMsg(void** Params) {
  if (Arg<int32_t>(Params, 0) == 0) NoltExceptionFmt("Assertion failure: %s", {AnsiArg(Params, 1)});
}
void _RangeCheck(void** Params) {
  const int64_t Idx = Arg<int64_t>(Params, 0), Lo = Arg<int64_t>(Params, 1), Hi = Arg<int64_t>(Params, 2);
  if (Idx < Lo || Idx > Hi) NoltExceptionFmt("Index out of range (index:%d, low:%d, high:%d)", {Idx, Lo, Hi});
}
// The positions a slice reads, worked out as the slice routine does; a step
// of 0 or a position outside the array is refused before anything is read.
void _ArraySliceCheck(void** Params) {
  const int64_t Len = Arg<int64_t>(Params, 0), Step = Arg<int64_t>(Params, 3);
  int64_t Start = Arg<int64_t>(Params, 1), Stop = Arg<int64_t>(Params, 2);
  if (Len == 0) return;
  if (Step == 0) NoltException("Slice step cannot be 0");
  if (Step > 0 && Stop >= Len) Stop = Len;
  if (Step < 0 && Start >= Len) Start = Len - 1;
  if (Stop < 0 && (-Stop > (Start < 0 ? -Start : Start) || Step > 0)) Stop = Len + Stop;
  if (Start < 0) Start = Len + Start;
  const double Count = std::ceil(static_cast<double>(Stop - Start) / static_cast<double>(Step));
  if (Count <= 0) return;
  const int64_t Last = Start + (static_cast<int64_t>(Count) - 1) * Step;
  for (int64_t Idx : {Start, Last})
    if (Idx < 0 || Idx >= Len) NoltExceptionFmt("Index out of range (index:%d, low:%d, high:%d)", {Idx, 0, Len - 1});
}
void* CheckedAlloc(void* P, int64_t Size) {
  if (P == nullptr && Size > 0) throw std::bad_alloc();
  return P;
}
void GetMem(void** Params, void* Result) {
  const int64_t Size = Arg<int64_t>(Params, 0);
  StoreAs<void*>(Result, CheckedAlloc(std::malloc(Size > 0 ? static_cast<size_t>(Size) : 0), Size));
}
void AllocMem(void** Params, void* Result) {
  const int64_t Size = Arg<int64_t>(Params, 0);
  StoreAs<void*>(Result, CheckedAlloc(std::calloc(Size > 0 ? static_cast<size_t>(Size) : 0, 1), Size));
}
void FreeMem(void** Params) { std::free(Arg<void*>(Params, 0)); }
void ReallocMem(void** Params) {
  void* Old = Arg<void*>(Params, 0);
  const int64_t Size = Arg<int64_t>(Params, 1);
  void* New = nullptr;
  if (Size <= 0) std::free(Old);
  else New = CheckedAlloc(std::realloc(Old, static_cast<size_t>(Size)), Size);
  StoreAs<void*>(Params[0], New);
}
void FillMem(void** Params) {
  const int64_t Size = Arg<int64_t>(Params, 1);
  if (Size > 0) std::memset(Params[0], Arg<uint8_t>(Params, 2), static_cast<size_t>(Size));
}
void Move(void** Params) {
  const int64_t Size = Arg<int64_t>(Params, 2);
  if (Size > 0) std::memmove(Params[1], Params[0], static_cast<size_t>(Size));
}
void CompareMem(void** Params, void* Result) {
  const int64_t Size = Arg<int64_t>(Params, 2);
  const bool Equal = Params[0] == Params[1] || Size <= 0 ||
                     std::memcmp(Params[0], Params[1], static_cast<size_t>(Size)) == 0;
  StoreAs<int32_t>(Result, Equal ? -1 : 0);
}
void BitCount(void** Params, void* Result) {
  const uint8_t Size = Arg<uint8_t>(Params, 1);
  const void* V = Params[0];
  uint32_t Count = 0;
  switch (Size) {
    case 1: Count = std::popcount(LoadAs<uint8_t>(V)); break;
    case 2: Count = std::popcount(LoadAs<uint16_t>(V)); break;
    case 4: Count = std::popcount(LoadAs<uint32_t>(V)); break;
    case 8: Count = std::popcount(LoadAs<uint64_t>(V)); break;
    case 16: case 24: case 32:
      for (int I = 0; I < Size / 8; ++I) Count += std::popcount(LoadAs<uint64_t>(static_cast<const char*>(V) + 8 * I));
      break;
    default: NoltException("It's impossible!");
  }
  StoreAs<uint32_t>(Result, Count);
}

// Weighted quicksort: reorders the weights and the ElSize-byte elements of A
// together (not stable); recurses into the smaller side.
template <class W> struct TNoltSorter {
  static void SortRange(uint8_t* A, size_t ElSize, W* Weights, int64_t Lo0, int64_t Hi0, bool Up) {
    std::unique_ptr<uint8_t[]> Scratch(new uint8_t[ElSize ? ElSize : 1]);
    for (;;) {
      const W Pivot = Weights[(Lo0 + Hi0) / 2];
      int64_t Lo = Lo0, Hi = Hi0;
      do {
        if (Up) {
          while (Weights[Lo] < Pivot) ++Lo;
          while (Pivot < Weights[Hi]) --Hi;
        } else {
          while (Pivot < Weights[Lo]) ++Lo;
          while (Weights[Hi] < Pivot) --Hi;
        }
        if (Lo <= Hi) {
          if (Lo != Hi) {
            std::swap(Weights[Lo], Weights[Hi]);
            if (A) {
              std::memcpy(Scratch.get(), A + Lo * ElSize, ElSize);
              std::memcpy(A + Lo * ElSize, A + Hi * ElSize, ElSize);
              std::memcpy(A + Hi * ElSize, Scratch.get(), ElSize);
            }
          }
          ++Lo;
          --Hi;
        }
      } while (Lo <= Hi);
      if (Hi - Lo0 >= Hi0 - Lo) {
        if (Lo < Hi0) SortRange(A, ElSize, Weights, Lo, Hi0, Up);
        Hi0 = Hi;
      } else {
        if (Lo0 < Hi) SortRange(A, ElSize, Weights, Lo0, Hi, Up);
        Lo0 = Lo;
      }
      if (Lo0 >= Hi0) return;
    }
  }

  // Open-array weights arrive as the array value (pointer to the first
  // element, count from its header).
  static void SortWeighted(void** Params) {
    auto* A = Arg<uint8_t*>(Params, 0);
    const int64_t ElSize = Arg<int64_t>(Params, 1), Len = Arg<int64_t>(Params, 2);
    W* Weights = Arg<W*>(Params, 3);
    const bool Up = Arg<int32_t>(Params, 4) != 0;
    const int64_t Count = NoltArrayLength(Weights);
    if (Len != Count) NoltExceptionFmt("Length of arrays (%s) don't match", {NoltFormat("%d,%d", {Len, Count})});
    if (Count == 0) return;
    SortRange(A, static_cast<size_t>(ElSize), Weights, 0, Count - 1, Up);
  }
};

void _ArrayReverse(void** Params) {
  auto* A = Arg<uint8_t*>(Params, 0);
  const int64_t ElSize = Arg<int64_t>(Params, 1), Len = Arg<int64_t>(Params, 2);
  if (A == nullptr || ElSize <= 0) return;
  uint8_t* Low = A;
  uint8_t* High = A + Len * ElSize;
  std::unique_ptr<uint8_t[]> Scratch(new uint8_t[static_cast<size_t>(ElSize)]);
  while (Low < High) {
    std::memcpy(Scratch.get(), Low, static_cast<size_t>(ElSize));
    std::memcpy(Low, High, static_cast<size_t>(ElSize));
    std::memcpy(High, Scratch.get(), static_cast<size_t>(ElSize));
    Low += ElSize;
    High -= ElSize;
  }
}

// ---- String intrinsics ---------------------------------------------------

// Copy and Delete clamp their arguments against the length L.
struct TSpan {
  int64_t First = 0, Count = 0;  // 0-based first unit and unit count; Count 0 = nothing
};
TSpan CopySpan(int64_t L, int64_t Start, int64_t Count) {
  Count = Count < L ? Count : L;
  const int64_t First = Start > 1 ? Start : 1;
  if (Count <= 0 || First > L) return {};
  const int64_t Last = First + Count - 1 < L ? First + Count - 1 : L;
  return {First - 1, Last - First + 1};
}
TSpan DeleteSpan(int64_t L, int64_t Start, int64_t Count) {
  Count = Count < L ? Count : L;
  if (Start < 1 || Start > L || Count <= 0) return {};
  const int64_t N = Count < L - Start + 1 ? Count : L - Start + 1;
  return {Start - 1, N};
}

// The managed kinds: AnsiString (8-bit) and the UTF-16 kinds share one set
// of intrinsics over their unit type.
template <class C> struct TManagedKind;
template <> struct TManagedKind<char> {
  static constexpr uint16_t Size = 1, CodePage = NoltCodePageUTF8;
  static std::string_view View(const void* S) { return AnsiView(S); }
  static void* New(std::string_view T) { return NewAnsi(T); }
};
template <> struct TManagedKind<char16_t> {
  static constexpr uint16_t Size = 2, CodePage = NoltCodePageUTF16;
  static std::u16string_view View(const void* S) { return UnicodeView(S); }
  static void* New(std::u16string_view T) { return NewUnicode(T); }
};

template <class C> void StrSetLen(void** Params) {
  void* S = LoadManaged(Params[0]);
  NoltStringSetLength(S, Arg<int64_t>(Params, 1), TManagedKind<C>::Size, TManagedKind<C>::CodePage);
  StoreManaged(Params[0], S);
}
template <class C> void StrCopy(void** Params) {
  using K = TManagedKind<C>;
  const auto S = K::View(LoadManaged(Params[0]));
  const TSpan Span = CopySpan(static_cast<int64_t>(S.size()), Arg<int64_t>(Params, 1), Arg<int64_t>(Params, 2));
  MoveManaged(Params[3], K::New(S.substr(static_cast<size_t>(Span.First), static_cast<size_t>(Span.Count))));
}
template <class C> void DeleteInPlace(void* Slot, int64_t Start, int64_t Count) {
  using K = TManagedKind<C>;
  const auto S = K::View(LoadManaged(Slot));
  const TSpan Span = DeleteSpan(static_cast<int64_t>(S.size()), Start, Count);
  if (Span.Count == 0) return;
  std::basic_string<C> Rest(S);
  Rest.erase(static_cast<size_t>(Span.First), static_cast<size_t>(Span.Count));
  MoveManaged(Slot, K::New(Rest));
}
template <class C> void StrDelete(void** Params) {
  DeleteInPlace<C>(Params[0], Arg<int64_t>(Params, 1), Arg<int64_t>(Params, 2));
}
template <class C> void StrInsert(void** Params) {
  using K = TManagedKind<C>;
  int64_t Pos = Arg<int64_t>(Params, 2);
  const int64_t Count = Arg<int64_t>(Params, 3);
  if (Count > 0) DeleteInPlace<C>(Params[1], Pos, Count);
  const auto Src = K::View(LoadManaged(Params[0]));
  if (Src.empty()) return;
  const auto Dst = K::View(LoadManaged(Params[1]));
  const int64_t Len = static_cast<int64_t>(Dst.size());
  Pos = Pos < 1 ? 1 : (Pos > Len + 1 ? Len + 1 : Pos);
  std::basic_string<C> Joined(Dst.substr(0, static_cast<size_t>(Pos - 1)));
  Joined += Src;
  Joined += Dst.substr(static_cast<size_t>(Pos - 1));
  MoveManaged(Params[1], K::New(Joined));
}
void UniqueString(void** Params) {
  void* S = LoadManaged(Params[0]);
  NoltStringUnique(S);
  StoreManaged(Params[0], S);
}

void _SStr_SetLen(void** Params) {
  const uint8_t L = Arg<uint8_t>(Params, 1), M = Arg<uint8_t>(Params, 2);
  if (L > M) NoltExceptionFmt("Out of type range (value:%d, high:%d)", {L, M});
  StoreAs<uint8_t>(Params[0], L);
}
void _SStr_Copy(void** Params) {
  const std::string_view S = ShortView(Params[0]);
  const TSpan Span = CopySpan(static_cast<int64_t>(S.size()), Arg<uint8_t>(Params, 1), Arg<uint8_t>(Params, 2));
  MoveManaged(Params[3], NewAnsi(S.substr(static_cast<size_t>(Span.First), static_cast<size_t>(Span.Count))));
}
void _SStr_Delete(void** Params) {
  auto* P = static_cast<uint8_t*>(Params[0]);
  const TSpan Span = DeleteSpan(P[0], Arg<uint8_t>(Params, 1), Arg<uint8_t>(Params, 2));
  if (Span.Count == 0) return;
  std::memmove(P + 1 + Span.First, P + 1 + Span.First + Span.Count, static_cast<size_t>(P[0] - Span.First - Span.Count));
  P[0] = static_cast<uint8_t>(P[0] - Span.Count);
}

// ---- Number text -------------------------------------------------------

void IntToStrU(void** Params, void* Result) { ResultAnsi(Result, std::to_string(Arg<uint64_t>(Params, 0))); }
void IntToStrS(void** Params, void* Result) { ResultAnsi(Result, std::to_string(Arg<int64_t>(Params, 0))); }

}  // namespace

std::string SingleToText(float V) {
  if (!std::isfinite(V)) return NonFiniteText(V);
  char Buf[64];
  auto R = std::to_chars(Buf, Buf + sizeof(Buf) - 1, std::fabs(V), std::chars_format::scientific);
  *R.ptr = 0;
  return FromScientific(Buf, std::signbit(V) && V != 0);
}

std::string FloatToText(long double Value, int Precision) {
  if (!std::isfinite(Value)) return NonFiniteText(Value);
  char Buf[80];
  std::snprintf(Buf, sizeof(Buf), "%.*Le", Precision - 1, std::fabs(Value));
  return FromScientific(Buf, std::signbit(Value) && Value != 0);
}

std::string LocationToText(const TDocPos* DocPos) {
  if (DocPos == nullptr) return "Unknown";
  std::string Text;
  if (DocPos->Line != 0 && DocPos->Col != 0)
    Text = "Line " + std::to_string(DocPos->Line) + ", Column " + std::to_string(DocPos->Col);
  if (!DocPos->FileName.empty()) Text += " in file \"" + DocPos->FileName + "\"";
  return Text;
}

void UnknownToString(void**, void* Result) { ResultAnsi(Result, "*UNKNOWN*"); }

void LoadToStringProcs() {
  ToStringProcs[ntUInt8] = &IntToString<ntUInt8>;
  ToStringProcs[ntInt8] = &IntToString<ntInt8>;
  ToStringProcs[ntUInt16] = &IntToString<ntUInt16>;
  ToStringProcs[ntInt16] = &IntToString<ntInt16>;
  ToStringProcs[ntUInt32] = &IntToString<ntUInt32>;
  ToStringProcs[ntInt32] = &IntToString<ntInt32>;
  ToStringProcs[ntUInt64] = &IntToString<ntUInt64>;
  ToStringProcs[ntInt64] = &IntToString<ntInt64>;
  ToStringProcs[ntCurrency] = &CurrencyToString;
  ToStringProcs[ntSingle] = &SingleToString;
  ToStringProcs[ntDouble] = &DoubleToString;
  ToStringProcs[ntBoolean] = &BoolToString<ntBoolean>;
  ToStringProcs[ntByteBool] = &BoolToString<ntByteBool>;
  ToStringProcs[ntWordBool] = &BoolToString<ntWordBool>;
  ToStringProcs[ntLongBool] = &BoolToString<ntLongBool>;
  ToStringProcs[ntAnsiChar] = &AnsiCharToString;
  ToStringProcs[ntWideChar] = &WideCharToString;
  ToStringProcs[ntShortString] = &ShortStringToString;
  ToStringProcs[ntAnsiString] = &AnsiStringToString;
  ToStringProcs[ntWideString] = &UnicodeToString;
  ToStringProcs[ntUnicodeString] = &UnicodeToString;
  ToStringProcs[ntVariant] = &VariantToString;
  ToStringProcs[ntPointer] = &PointerValueToString;
}

#define NOLT_PROC(header, routine) {header, reinterpret_cast<void*>(static_cast<TNoltImportedProc>(&routine))}
#define NOLT_FUNC(header, routine) {header, reinterpret_cast<void*>(static_cast<TNoltImportedFunc>(&routine))}

const TNoltRuntimeRoutine NoltSystemRoutines[] = {
    NOLT_FUNC("function _LocationToStr(DocPos: Pointer): string;", _LocationToStr),
    NOLT_PROC("procedure _Write(s: string);", _Write),
    NOLT_PROC("procedure _WriteLn();", _WriteLn),
    NOLT_FUNC("function Assigned(constref p): EvalBool;", Assigned),
    NOLT_PROC("procedure RaiseException(Message: string); overload;", RaiseException),
    NOLT_PROC("procedure RaiseException(Message: String; DocPos: Pointer); overload;", RaiseExceptionAt),
    NOLT_PROC("procedure _Assert(Expr: EvalBool); overload;", _Assert),
    NOLT_PROC("procedure _Assert(Expr: EvalBool; Msg: string); overload;", _AssertMsg),
    NOLT_PROC("procedure _RangeCheck(Idx, Lo, Hi: SizeInt);", _RangeCheck),
    NOLT_PROC("procedure _ArraySliceCheck(Len, Start, Stop, Step: SizeInt);", _ArraySliceCheck),
    NOLT_FUNC("function GetMem(i: SizeInt): Pointer;", GetMem),
    NOLT_FUNC("function AllocMem(i: SizeInt): Pointer;", AllocMem),
    NOLT_PROC("procedure FreeMem(p: Pointer);", FreeMem),
    NOLT_PROC("procedure ReallocMem(var p: Pointer; s: SizeInt);", ReallocMem),
    NOLT_PROC("procedure FillMem(var p; s: SizeInt; b: UInt8 = 0);", FillMem),
    NOLT_PROC("procedure Move(constref Src; var Dst; s: SizeInt);", Move),
    NOLT_FUNC("function CompareMem(constref p1, p2; Length: SizeInt): EvalBool;", CompareMem),
    NOLT_FUNC("function BitCount(constref Value; Size: UInt8): UInt32;", BitCount),
    NOLT_PROC("procedure _ArraySortWeighted(A: Pointer; ElSize, Len: SizeInt; Weights: array of Int32; SortUp: EvalBool); overload;",
              TNoltSorter<int32_t>::SortWeighted),
    NOLT_PROC("procedure _ArraySortWeighted(A: Pointer; ElSize, Len: SizeInt; Weights: array of UInt32; SortUp: EvalBool); overload;",
              TNoltSorter<uint32_t>::SortWeighted),
    NOLT_PROC("procedure _ArraySortWeighted(A: Pointer; ElSize, Len: SizeInt; Weights: array of Int64; SortUp: EvalBool); overload;",
              TNoltSorter<int64_t>::SortWeighted),
    NOLT_PROC("procedure _ArraySortWeighted(A: Pointer; ElSize, Len: SizeInt; Weights: array of UInt64; SortUp: EvalBool); overload;",
              TNoltSorter<uint64_t>::SortWeighted),
    NOLT_PROC("procedure _ArraySortWeighted(A: Pointer; ElSize, Len: SizeInt; Weights: array of Single; SortUp: EvalBool); overload;",
              TNoltSorter<float>::SortWeighted),
    NOLT_PROC("procedure _ArraySortWeighted(A: Pointer; ElSize, Len: SizeInt; Weights: array of Double; SortUp: EvalBool); overload;",
              TNoltSorter<double>::SortWeighted),
    NOLT_PROC("procedure _ArrayReverse(A: Pointer; ElSize, Len: SizeInt); overload;", _ArrayReverse),
    NOLT_PROC("procedure _SStr_SetLen(var s; l, m: UInt8);", _SStr_SetLen),
    NOLT_PROC("procedure _AStr_SetLen(var s: AnsiString; l: SizeInt);", StrSetLen<char>),
    NOLT_PROC("procedure _WStr_SetLen(var s: WideString; l: SizeInt);", StrSetLen<char16_t>),
    NOLT_PROC("procedure _UStr_SetLen(var s: UnicodeString; l: SizeInt);", StrSetLen<char16_t>),
    NOLT_PROC("procedure _SStr_Copy(s: ShortString; Start: UInt8 = 1; Count: UInt8 = High(UInt8); out Result: AnsiString);",
              _SStr_Copy),
    NOLT_PROC("procedure _AStr_Copy(s: AnsiString; Start: SizeInt = 1; Count: SizeInt = High(SizeInt); out Result: AnsiString);",
              StrCopy<char>),
    NOLT_PROC("procedure _WStr_Copy(s: WideString; Start: SizeInt = 1; Count: SizeInt = High(SizeInt); out Result: WideString);",
              StrCopy<char16_t>),
    NOLT_PROC("procedure _UStr_Copy(s: UnicodeString; Start: SizeInt = 1; Count: SizeInt = High(SizeInt); out Result: UnicodeString);",
              StrCopy<char16_t>),
    NOLT_PROC("procedure _SStr_Delete(var s; Start: UInt8; Count: UInt8 = High(UInt8));", _SStr_Delete),
    NOLT_PROC("procedure _AStr_Delete(var s: AnsiString; Start: SizeInt; Count: SizeInt = High(SizeInt));", StrDelete<char>),
    NOLT_PROC("procedure _WStr_Delete(var s: WideString; Start: SizeInt; Count: SizeInt = High(SizeInt));", StrDelete<char16_t>),
    NOLT_PROC("procedure _UStr_Delete(var s: UnicodeString; Start: SizeInt; Count: SizeInt = High(SizeInt));", StrDelete<char16_t>),
    NOLT_PROC("procedure _AStr_Insert(Src: AnsiString; var Dst: AnsiString; Pos: SizeInt = 1; Count: SizeInt = 0);", StrInsert<char>),
    NOLT_PROC("procedure _WStr_Insert(Src: WideString; var Dst: WideString; Pos: SizeInt = 1; Count: SizeInt = 0);", StrInsert<char16_t>),
    NOLT_PROC("procedure _UStr_Insert(Src: UnicodeString; var Dst: UnicodeString; Pos: SizeInt = 1; Count: SizeInt = 0);",
              StrInsert<char16_t>),
    NOLT_PROC("procedure UniqueString(var Str: AnsiString); overload;", UniqueString),
    NOLT_PROC("procedure UniqueString(var Str: WideString); overload;", UniqueString),
    NOLT_PROC("procedure UniqueString(var Str: UnicodeString); overload;", UniqueString),
};
const int NoltSystemRoutineCount = sizeof(NoltSystemRoutines) / sizeof(NoltSystemRoutines[0]);

const TNoltRuntimeRoutine NoltNumberTextRoutines[] = {
    NOLT_FUNC("function IntToStr(i: UInt64): string; overload;", IntToStrU),
    NOLT_FUNC("function IntToStr(i: Int64): string; overload;", IntToStrS),
    NOLT_FUNC("function FloatToStr(f: Double): string;", DoubleToString),
    NOLT_FUNC("function CurrToStr(Value: Currency): string;", CurrencyToString),
};
const int NoltNumberTextRoutineCount = sizeof(NoltNumberTextRoutines) / sizeof(NoltNumberTextRoutines[0]);

#undef NOLT_PROC
#undef NOLT_FUNC
