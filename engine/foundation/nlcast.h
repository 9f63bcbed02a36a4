// A dynamic_cast that remembers its answers. The compiler asks the class of
// declarations, types and syntax-tree nodes many thousand times per compile,
// and a library dynamic_cast walks the class hierarchy every time (a few
// hundred instructions in the engine's deep hierarchies). Whether an object
// of a given dynamic class converts, and by which pointer adjustment, never
// changes, so each cast remembers it per dynamic class in a small table of
// its own thread. A thread makes a cast's table at the cast's first use: the
// loader clears every thread's static storage when it starts the thread, and
// most threads never cast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace nolt_cast_detail {

constexpr std::ptrdiff_t NoConversion = PTRDIFF_MIN;
constexpr uint32_t CacheSize = 64;

struct TCastEntry {
  const std::type_info* Type;
  std::ptrdiff_t Top;    // the source subobject's distance from the whole object
  std::ptrdiff_t Delta;  // the adjustment to the target, or NoConversion
};

// A zeroed table of CacheSize entries, freed when the calling thread ends.
TCastEntry* NewCastTable();

}  // namespace nolt_cast_detail

// dynamic_cast<T*>(p) for a polymorphic source S: nil for nil and for
// objects that are no T.
template <class T, class S>
inline T* NoltCast(S* p) {
  static_assert(std::is_polymorphic_v<S>);
  using namespace nolt_cast_detail;
  if (p == nullptr) return nullptr;
  // The dynamic class and which of its subobjects p points at (an interface
  // base may occur at several places) together fix the answer.
  const std::type_info* type = &typeid(*p);
  const char* const from = reinterpret_cast<const char*>(p);
  const std::ptrdiff_t top = from - static_cast<const char*>(dynamic_cast<const void*>(p));
  static thread_local TCastEntry* cache = nullptr;
  if (cache == nullptr) [[unlikely]]
    cache = NewCastTable();
  TCastEntry& entry =
      cache[((reinterpret_cast<uintptr_t>(type) >> 4) ^ static_cast<uintptr_t>(top)) % CacheSize];
  if (entry.Type == type && entry.Top == top) {
    if (entry.Delta == NoConversion) return nullptr;
    return reinterpret_cast<T*>(const_cast<char*>(from) + entry.Delta);
  }
  T* const result = dynamic_cast<T*>(p);
  entry = TCastEntry{type, top, result ? reinterpret_cast<const char*>(result) - from : NoConversion};
  return result;
}
