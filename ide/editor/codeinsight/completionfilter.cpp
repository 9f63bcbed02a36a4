#include "ide/editor/codeinsight/completionfilter.h"

#include <cmath>

#include "ide/editor/codeinsight/symboltable.h"

namespace codeinsight {

const TColumnFormat& KindColumnFormat(const TDeclaration* decl) {
  static const TColumnFormat formats[] = {
      {"property", 0x00FF944D}, {"function", 0x00FFE119}, {"procedure", 0x00E632F0}, {"type", 0x0045EFBF},
      {"const", 0x00B1D8FF},    {"var", 0x003CB44B},      {"enum", 0x003182F5},      {"keyword", 0x00BB7DC7},
      {"", 0x00000000}};
  static const char* const kinds[] = {"property", "function", "procedure", "type", "const", "var", "enumelement",
                                      "keyword"};
  const std::string kind = DeclarationKindText(decl);
  for (size_t i = 0; i < std::size(kinds); ++i)
    if (kind == kinds[i]) return formats[i];
  return formats[std::size(kinds)];
}

std::string DeclarationDetail(const TDeclaration* decl, bool forHint) {
  if (const auto* property = dynamic_cast<const TDeclaration_Property*>(decl)) return PropertyHeader(property, false);
  if (const auto* method = dynamic_cast<const TDeclaration_Method*>(decl))
    return method->ParamString() + method->ResultString();
  if (Is<TDeclaration_EnumElement>(decl)) {
    const TDeclaration* owner = decl->GetOwnerByClass<TDeclaration_TypeSet>();
    if (!owner) owner = decl->Owner;
    const std::string name = owner ? owner->Name() : std::string();
    return name.empty() ? std::string() : ": " + name;
  }
  if (const auto* var = dynamic_cast<const TDeclaration_Var*>(decl))
    return forHint ? var->VarTypeString() + var->VarDefaultString() : var->VarTypeString();
  if (const auto* alias = dynamic_cast<const TDeclaration_TypeAlias*>(decl)) {
    const TDeclaration* type = alias->VarType();
    if (type && type->Text() == alias->Name()) return {};
    return " = " + alias->TextNoCommentsSingleLine();
  }
  if (Is<TDeclaration_Type>(decl)) return " = " + decl->TextNoCommentsSingleLine();
  return {};
}

void TCompletionFilter::AddRows(const TDeclarationArray& decls, const std::string& filter) {
  for (TDeclaration* x : decls) {
    const std::string name = x->Name();
    if (name.empty()) continue;
    if (const auto* method = dynamic_cast<const TDeclaration_Method*>(x); method && (method->IsOverride() || method->IsOperator()))
      continue;
    std::string upper = SymbolKey(name);
    int32_t weight = 0;
    if (!filter.empty()) {
      const size_t at = upper.find(filter);
      if (at == std::string::npos) continue;
      // Halves round to the even neighbour (the default rounding mode).
      const double covered = static_cast<double>(filter.size()) / static_cast<double>(upper.size());
      weight = static_cast<int32_t>(at + 1) * 100 + 100 - static_cast<int32_t>(std::nearbyint(covered * 100));
    }
    FFilteredDecls[FCount] = x;
    FWeights[FCount] = weight;
    FKeys[FCount] = std::move(upper);
    ++FCount;
  }
}

int32_t TCompletionFilter::Filter(const std::string& currentString) {
  const size_t n = Decls.size() + LocalDecls.size();
  if (FFilteredDecls.size() < n) {
    FFilteredDecls.resize(n);
    FWeights.resize(n);
    FKeys.resize(n);
  }
  FCount = 0;
  const std::string filter = SymbolKey(currentString);
  for (const TDeclarationArray* list : {&LocalDecls, &Decls}) {
    const int32_t first = FCount;
    AddRows(*list, filter);
    if (filter.empty())
      SortBy(FKeys, first, FCount - 1);
    else
      SortBy(FWeights, first, FCount - 1);
  }
  return FCount > 0 ? 0 : -1;
}

void TCompletionFilter::SwapRows(int32_t i, int32_t j) {
  std::swap(FFilteredDecls[i], FFilteredDecls[j]);
  std::swap(FWeights[i], FWeights[j]);
  std::swap(FKeys[i], FKeys[j]);
}

// In-place quicksort over one of the rows' keys that recurses into the
// smaller side: the rows' order for equal keys is the one this procedure
// leaves.
template <class Key>
void TCompletionFilter::SortBy(const std::vector<Key>& Keys, int32_t lo, int32_t hi) {
  while (lo < hi) {
    const Key pivot = Keys[lo + (hi - lo) / 2];
    int32_t i = lo, j = hi;
    do {
      while (Keys[i] < pivot) ++i;
      while (Keys[j] > pivot) --j;
      if (i <= j) {
        if (i != j) SwapRows(i, j);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - lo >= hi - i) {
      if (i < hi) SortBy(Keys, i, hi);
      hi = j;
    } else {
      if (lo < j) SortBy(Keys, lo, j);
      lo = i;
    }
  }
}

}  // namespace codeinsight
