// Memory layouts of the script's managed values, shared by the engine, the
// program's bindings and native plugins, which read and build these values
// directly. Header-only and dependent on nothing, so a plugin can include it
// alone.
//
// Dynamic arrays and object values: the value is a pointer to the first
// element (nil is the empty array), preceded by
//   -16  int64  reference count
//   -8   int64  highest index (length - 1)
//
// Strings (AnsiString 8-bit, WideString and UnicodeString 16-bit): the value
// is a pointer to the first character (nil is the empty string), preceded by
//   -24  uint16 code page
//   -22  uint16 element size (bytes per character)
//   -20  4 bytes unused
//   -16  int64  reference count
//   -8   int64  length in characters
// and followed by a terminating zero character, so native code can read an
// AnsiString as a C string.
//
// Reference counts change atomically: script threads share global values.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

struct TNoltArrayHeader {
  int64_t RefCount;
  int64_t High;
};
static_assert(sizeof(TNoltArrayHeader) == 16);

struct TNoltStringHeader {
  uint16_t CodePage;
  uint16_t ElementSize;
  uint32_t Unused;
  int64_t RefCount;
  int64_t Length;
};
static_assert(sizeof(TNoltStringHeader) == 24);
static_assert(offsetof(TNoltStringHeader, RefCount) == 24 - 16);
static_assert(offsetof(TNoltStringHeader, Length) == 24 - 8);

// Code pages a string header names.
constexpr uint16_t NoltCodePageUTF8 = 65001;
constexpr uint16_t NoltCodePageUTF16 = 1200;

// --- Reference counts, common to both layouts (both keep the count at -16).

inline int64_t* NoltRefCountPtr(const void* data) {
  return reinterpret_cast<int64_t*>(const_cast<char*>(static_cast<const char*>(data)) - 16);
}

// The reference count of a value; 0 for nil.
inline int64_t NoltRefCount(const void* data) {
  if (data == nullptr) return 0;
  return std::atomic_ref<int64_t>(*NoltRefCountPtr(data)).load(std::memory_order_relaxed);
}

// Adds a holder. Nil is left alone.
inline void NoltAddRef(const void* data) {
  if (data == nullptr) return;
  std::atomic_ref<int64_t>(*NoltRefCountPtr(data)).fetch_add(1, std::memory_order_relaxed);
}

// Drops a holder; true when that was the last one and the block must now be
// finalised and freed by the caller. Nil gives false.
inline bool NoltDecRef(const void* data) {
  if (data == nullptr) return false;
  return std::atomic_ref<int64_t>(*NoltRefCountPtr(data)).fetch_sub(1, std::memory_order_acq_rel) == 1;
}

// --- Dynamic arrays and objects.

inline TNoltArrayHeader* NoltArrayHeader(const void* data) {
  return reinterpret_cast<TNoltArrayHeader*>(const_cast<char*>(static_cast<const char*>(data)) -
                                             sizeof(TNoltArrayHeader));
}

// Highest index; -1 for nil.
inline int64_t NoltArrayHigh(const void* data) {
  return data == nullptr ? -1 : NoltArrayHeader(data)->High;
}
inline int64_t NoltArrayLength(const void* data) { return NoltArrayHigh(data) + 1; }

// Bytes of a block of a header and `count` elements; a count whose bytes do
// not fit in memory's address range fails like memory that runs out.
inline size_t NoltBlockBytes(size_t headerSize, int64_t count, size_t elementSize) {
  if (count < 0 || static_cast<uint64_t>(count) > (SIZE_MAX - headerSize) / elementSize) throw std::bad_alloc();
  return headerSize + static_cast<size_t>(count) * elementSize;
}

// A new zero-filled array of `length` elements with reference count 1; nil
// for a length of 0 or less. Raises std::bad_alloc when memory runs out.
inline void* NoltArrayAllocate(int64_t length, size_t elementSize) {
  if (length <= 0) return nullptr;
  size_t bytes = NoltBlockBytes(sizeof(TNoltArrayHeader), length, elementSize);
  auto* header = static_cast<TNoltArrayHeader*>(std::calloc(1, bytes));
  if (header == nullptr) throw std::bad_alloc();
  header->RefCount = 1;
  header->High = length - 1;
  return header + 1;
}

// Frees the block whatever its count; elements must have been finalised.
inline void NoltArrayFree(void* data) {
  if (data != nullptr) std::free(NoltArrayHeader(data));
}

// Drops one holder of an array whose elements need no finalisation and sets
// the value to nil; the block is freed with its last holder.
inline void NoltArrayRelease(void*& data) {
  if (NoltDecRef(data)) NoltArrayFree(data);
  data = nullptr;
}

// Sets the length of an array whose elements are plain bytes (no managed
// values inside): a shared block is copied first, new elements are zero,
// length 0 releases the value. Element types with managed content go through
// the type system, which finalises and copies element by element.
inline void NoltArraySetLength(void*& data, int64_t length, size_t elementSize) {
  if (length <= 0) {
    NoltArrayRelease(data);
    return;
  }
  int64_t oldLength = NoltArrayLength(data);
  if (data != nullptr && NoltRefCount(data) == 1) {
    if (oldLength == length) return;
    size_t bytes = NoltBlockBytes(sizeof(TNoltArrayHeader), length, elementSize);
    auto* header = static_cast<TNoltArrayHeader*>(std::realloc(NoltArrayHeader(data), bytes));
    if (header == nullptr) throw std::bad_alloc();
    header->High = length - 1;
    data = header + 1;
    if (length > oldLength)
      std::memset(static_cast<char*>(data) + oldLength * elementSize, 0,
                  static_cast<size_t>(length - oldLength) * elementSize);
    return;
  }
  void* fresh = NoltArrayAllocate(length, elementSize);
  if (data != nullptr) {
    std::memcpy(fresh, data, static_cast<size_t>(oldLength < length ? oldLength : length) * elementSize);
    NoltArrayRelease(data);
  }
  data = fresh;
}

// --- Strings.

inline TNoltStringHeader* NoltStringHeader(const void* data) {
  return reinterpret_cast<TNoltStringHeader*>(const_cast<char*>(static_cast<const char*>(data)) -
                                              sizeof(TNoltStringHeader));
}

// Length in characters; 0 for nil.
inline int64_t NoltStringLength(const void* data) {
  return data == nullptr ? 0 : NoltStringHeader(data)->Length;
}

// Bytes of a string block: the header, `length` characters and the
// terminating zero character, which a length of High(Int64) has no room for.
inline size_t NoltStringBlockBytes(int64_t length, size_t elementSize) {
  if (length == INT64_MAX) throw std::bad_alloc();
  return NoltBlockBytes(sizeof(TNoltStringHeader), length + 1, elementSize);
}

// A new string of `length` characters of `elementSize` bytes with reference
// count 1, zero-filled including its terminating zero character; nil for a
// length of 0 or less. Raises std::bad_alloc when memory runs out.
inline void* NoltStringAllocate(int64_t length, uint16_t elementSize, uint16_t codePage) {
  if (length <= 0) return nullptr;
  size_t bytes = NoltStringBlockBytes(length, elementSize);
  auto* header = static_cast<TNoltStringHeader*>(std::calloc(1, bytes));
  if (header == nullptr) throw std::bad_alloc();
  header->CodePage = codePage;
  header->ElementSize = elementSize;
  header->RefCount = 1;
  header->Length = length;
  return header + 1;
}

// A new AnsiString holding a copy of `length` bytes.
inline void* NoltAnsiStringFrom(const char* text, int64_t length) {
  void* data = NoltStringAllocate(length, 1, NoltCodePageUTF8);
  if (data != nullptr) std::memcpy(data, text, static_cast<size_t>(length));
  return data;
}

// A new UnicodeString holding a copy of `length` UTF-16 code units.
inline void* NoltUnicodeStringFrom(const char16_t* text, int64_t length) {
  void* data = NoltStringAllocate(length, 2, NoltCodePageUTF16);
  if (data != nullptr) std::memcpy(data, text, static_cast<size_t>(length) * 2);
  return data;
}

// Drops one holder and sets the value to nil; the block is freed with its
// last holder.
inline void NoltStringRelease(void*& data) {
  if (NoltDecRef(data)) std::free(NoltStringHeader(data));
  data = nullptr;
}

// Makes the string the value's only holder (copy on write) before it is
// changed in place.
inline void NoltStringUnique(void*& data) {
  if (data == nullptr || NoltRefCount(data) == 1) return;
  const TNoltStringHeader* header = NoltStringHeader(data);
  void* copy = NoltStringAllocate(header->Length, header->ElementSize, header->CodePage);
  std::memcpy(copy, data, static_cast<size_t>(header->Length) * header->ElementSize);
  NoltStringRelease(data);
  data = copy;
}

// Sets the length in characters: the value becomes unique, kept characters
// stay, new ones are zero, the terminating zero follows the new end; length 0
// releases the value. A nil value takes the element size and code page given.
inline void NoltStringSetLength(void*& data, int64_t length, uint16_t elementSize, uint16_t codePage) {
  if (length <= 0) {
    NoltStringRelease(data);
    return;
  }
  if (data == nullptr) {
    data = NoltStringAllocate(length, elementSize, codePage);
    return;
  }
  const TNoltStringHeader* old = NoltStringHeader(data);
  if (old->Length == length) {
    NoltStringUnique(data);
    return;
  }
  elementSize = old->ElementSize;
  if (NoltRefCount(data) == 1) {
    int64_t oldLength = old->Length;
    size_t bytes = NoltStringBlockBytes(length, elementSize);
    auto* header = static_cast<TNoltStringHeader*>(std::realloc(NoltStringHeader(data), bytes));
    if (header == nullptr) throw std::bad_alloc();
    header->Length = length;
    data = header + 1;
    int64_t from = oldLength < length ? oldLength : length;
    std::memset(static_cast<char*>(data) + from * elementSize, 0,
                static_cast<size_t>(length + 1 - from) * elementSize);
    return;
  }
  void* fresh = NoltStringAllocate(length, elementSize, old->CodePage);
  std::memcpy(fresh, data, static_cast<size_t>(old->Length < length ? old->Length : length) * elementSize);
  NoltStringRelease(data);
  data = fresh;
}
