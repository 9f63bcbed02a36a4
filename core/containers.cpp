#include "core/containers.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

std::string ClassNameOf(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string result = status == 0 && name ? std::string(name.get()) : std::string(type.name());
  // File-local classes are shown by their own name.
  static constexpr std::string_view ANONYMOUS = "(anonymous namespace)::";
  for (size_t at; (at = result.find(ANONYMOUS)) != std::string::npos;) result.erase(at, ANONYMOUS.size());
  return result;
}
