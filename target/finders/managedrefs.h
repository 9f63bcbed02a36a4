// Fields of records that scripts share with native code field for field: a
// dynamic array or an AnsiString is one pointer laid out as the engine lays
// out its managed values, so the script's own variable is the native record.
// Copies share the block and count the reference, as script assignment does;
// the last holder finalises the elements and frees it. Blocks are built
// whole (from a vector) and not resized in place.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/foundation/nlmanaged.h"

template <class T>
class TNoltArrayRef {
public:
  TNoltArrayRef() = default;
  TNoltArrayRef(const std::vector<T>& Items) {
    if (Items.empty()) return;
    FData = static_cast<T*>(NoltArrayAllocate(static_cast<int64_t>(Items.size()), sizeof(T)));
    for (size_t I = 0; I < Items.size(); ++I) new (FData + I) T(Items[I]);
  }
  TNoltArrayRef(const TNoltArrayRef& Other) : FData(Other.FData) { NoltAddRef(FData); }
  TNoltArrayRef(TNoltArrayRef&& Other) noexcept : FData(std::exchange(Other.FData, nullptr)) {}
  TNoltArrayRef& operator=(TNoltArrayRef Other) noexcept {
    std::swap(FData, Other.FData);
    return *this;
  }
  ~TNoltArrayRef() {
    if (!NoltDecRef(FData)) return;
    for (size_t I = 0; I < size(); ++I) FData[I].~T();
    NoltArrayFree(FData);
  }

  size_t size() const { return static_cast<size_t>(NoltArrayLength(FData)); }
  bool empty() const { return FData == nullptr; }
  T* begin() const { return FData; }
  T* end() const { return FData + size(); }
  T& operator[](size_t I) const { return FData[I]; }
  std::vector<T> ToVector() const { return std::vector<T>(begin(), end()); }

private:
  T* FData = nullptr;
};

class TNoltStringRef {
public:
  TNoltStringRef() = default;
  TNoltStringRef(std::string_view Text)
      : FData(static_cast<char*>(NoltAnsiStringFrom(Text.data(), static_cast<int64_t>(Text.size())))) {}
  TNoltStringRef(const TNoltStringRef& Other) : FData(Other.FData) { NoltAddRef(FData); }
  TNoltStringRef(TNoltStringRef&& Other) noexcept : FData(std::exchange(Other.FData, nullptr)) {}
  TNoltStringRef& operator=(TNoltStringRef Other) noexcept {
    std::swap(FData, Other.FData);
    return *this;
  }
  ~TNoltStringRef() {
    void* P = FData;
    NoltStringRelease(P);
  }

  std::string_view View() const {
    return FData ? std::string_view(FData, static_cast<size_t>(NoltStringLength(FData))) : std::string_view();
  }
  std::string Str() const { return std::string(View()); }

private:
  char* FData = nullptr;
};

static_assert(sizeof(TNoltArrayRef<int32_t>) == 8 && sizeof(TNoltStringRef) == 8);
