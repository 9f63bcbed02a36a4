#include "engine/foundation/nlbase.h"

#include <cstdio>

// Constant-initialised, so code running during static initialisation can use
// it. Clang (the fuzzer's compiler) cannot evaluate the standard library's
// string constructor at compile time and initialises it first thing instead.
#ifdef __clang__
const TDocPos EmptyDocPos{};
#else
constinit const TDocPos EmptyDocPos{};
#endif

const char* const NoltOperatorSymbols[NoltOperatorCount] = {
#define NOLT_SYMBOL(name, symbol, text) symbol,
    NOLT_OPERATORS(NOLT_SYMBOL)
#undef NOLT_SYMBOL
};

const char* const NoltOperatorNames[NoltOperatorCount] = {
#define NOLT_NAME(name, symbol, text) text,
    NOLT_OPERATORS(NOLT_NAME)
#undef NOLT_NAME
};

namespace {

const char* const BaseTypeTexts[NoltBaseTypeCount] = {
#define NOLT_TEXT(name) #name,
    NOLT_BASE_TYPES(NOLT_TEXT)
#undef NOLT_TEXT
};

const char* const OperatorTexts[NoltOperatorCount] = {
#define NOLT_TEXT(name, symbol, text) #name,
    NOLT_OPERATORS(NOLT_TEXT)
#undef NOLT_TEXT
};

}  // namespace

std::string NoltTypeToString(ENoltBaseType baseType) {
  if (baseType < 0 || baseType >= NoltBaseTypeCount) return "";
  return BaseTypeTexts[baseType];
}

std::string NoltOperatorToString(EOperator op) {
  if (op < 0 || op >= NoltOperatorCount) return "";
  return OperatorTexts[op];
}

std::string MethodDefToString(EMethodDef def) {
  switch (def) {
    case mdOperator: return "Operator";
    case mdProperty: return "Property";
    case mdUnspecified: break;
  }
  return "Method";
}

std::string PointerToString(const void* const* p) {
  if (p == nullptr || *p == nullptr) return "nil";
  char text[2 + 16 + 1];
  std::snprintf(text, sizeof text, "0x%llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(*p)));
  return text;
}
