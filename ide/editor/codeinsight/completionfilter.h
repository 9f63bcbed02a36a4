// What the completion list shows and in which order: the candidates of one
// opening (locals and the rest), narrowed and ranked by the typed text, and
// the kind column and detail text of each row. Headless, so the ranking is
// tested and measured without a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ide/editor/codeinsight/declarations.h"

namespace codeinsight {

struct TColumnFormat {
  std::string Text;
  uint32_t Color;  // $00BBGGRR
};

// The kind column of a row.
const TColumnFormat& KindColumnFormat(const TDeclaration* decl);
// The text after a row's name; the hint variant adds a variable's default.
std::string DeclarationDetail(const TDeclaration* decl, bool forHint);

class TCompletionFilter {
public:
  TDeclarationArray Decls;
  TDeclarationArray LocalDecls;

  // Rebuilds the rows for the typed text; returns the proposed position
  // (0, or -1 when nothing matched).
  int32_t Filter(const std::string& currentString);
  int32_t ItemCount() const { return FCount; }
  // Nil outside 0..ItemCount-1.
  TDeclaration* GetDecl(int32_t index) const {
    return index >= 0 && index < FCount ? FFilteredDecls[index] : nullptr;
  }
  int32_t Weight(int32_t index) const { return FWeights[index]; }

private:
  void AddRows(const TDeclarationArray& decls, const std::string& filter);
  template <class Key>
  void SortBy(const std::vector<Key>& Keys, int32_t lo, int32_t hi);
  void SwapRows(int32_t i, int32_t j);

  // Rows only grow, to the largest opening so far.
  TDeclarationArray FFilteredDecls;
  std::vector<int32_t> FWeights;
  std::vector<std::string> FKeys;  // upper-cased names, for the name sort
  int32_t FCount = 0;
};

}  // namespace codeinsight
