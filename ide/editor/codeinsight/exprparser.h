// What the text left of the caret denotes (Points[0].X, Form.Canvas^.Pen,
// GetImage().Width): a chain of names with their index and dereference
// marks, walked through a code insight's declarations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ide/editor/codeinsight/declarations.h"

namespace codeinsight {

class TCodeinsight;

struct TExpressionItem {
  std::string Text;  // the name, or "String" for a string literal
  bool HasSymbols = false;
  int32_t DimCount = 0;
  bool Deref = false;
  bool DerefArray = false;
  bool operator==(const TExpressionItem&) const = default;
};
using TExpressionItems = std::vector<TExpressionItem>;

TExpressionItems ParseExpressionItems(const std::string& text);
// Nil when a step cannot be resolved ("Failed resolving " and the name is
// logged); Declarations gets the candidates of the last step.
TDeclaration* ResolveExpression(const TCodeinsight& codeinsight, const std::string& text,
                                TDeclarationArray& declarations);

}  // namespace codeinsight
