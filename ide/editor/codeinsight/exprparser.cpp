/*
 * Splits an expression into a chain of items and walks that chain through the declarations a
 * TCodeinsight knows. ParseExpressionItems records each name with its index count and dereference
 * marks; ResolveExpression turns every item but the last into a type and looks for the next name
 * among that type's members. FindTypeOfItem has to run before ApplySymbols, because it may clear
 * an item's marks.
 */
#include "ide/editor/codeinsight/exprparser.h"

#include <cctype>

#include "ide/editor/codeinsight/codeinsight.h"

namespace codeinsight {

namespace {

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // The casts keep bytes above 127 from reaching tolower as negative values, which is undefined.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

TDeclaration* FindTypeOfItem(const TCodeinsight& ci, const TDeclarationArray& decls, TExpressionItem& item) {
  for (TDeclaration* d : decls) {
    if (!d->IsName(item.Text)) continue;
    if (Is<TDeclaration_Type>(d)) return d;
    // A method without a result type is passed over, so a later declaration of the same name can
    // still supply the type.
    if (auto* method = dynamic_cast<TDeclaration_Method*>(d); method && method->ResultType()) {
      // For Pixels[X, Y] the parser counted DimCount 2; a property that takes parameters uses
      // those up itself, so its result type must not be indexed again.
      if (Is<TDeclaration_Property>(method) && method->ParamCount() > 0) {
        // The brackets were the property's parameters, not an index.
        item.DimCount = 0;
        item.HasSymbols = item.Deref || item.DerefArray;
      }
      return ci.ResolveVarType(method->ResultType());
    }
    if (auto* var = dynamic_cast<TDeclaration_Var*>(d)) return ci.ResolveVarType(var->VarType());
  }
  return nullptr;
}

TDeclaration* Dereference(const TCodeinsight& ci, TDeclaration* type) {
  if (auto* pointer = dynamic_cast<TDeclaration_TypePointer*>(type)) return ci.ResolveVarType(pointer->VarType());
  return type;
}

// Each array level uses up its own number of dimensions. For an array of String indexed as
// S[0][1], count starts at 2, the array takes 1, and the 1 left over selects a character of the
// string. Returns null when nothing could be indexed.
TDeclaration* IndexType(const TCodeinsight& ci, TDeclaration* type, int32_t count) {
  TDeclaration* last = nullptr;
  while (auto* array = dynamic_cast<TDeclaration_TypeArray*>(type)) {
    if (count <= 0) break;
    TDeclaration* element = ci.ResolveVarType(array->VarType());
    // An array that resolves to itself as element would otherwise be walked again for each
    // remaining index.
    if (element == array) break;
    count -= array->Dimensions();
    last = element;
    type = element;
  }
  if (count == 1 && Is<TDeclaration_TypeAlias>(type)) {
    const std::string name = type->Name();
    const char* charType = SameText(name, "String")                                         ? "Char"
                           : SameText(name, "UnicodeString") || SameText(name, "WideString") ? "WideChar"
                                                                                           : nullptr;
    if (charType) {
      for (TDeclaration* d : ci.GetSymbols(charType))
        if (Is<TDeclaration_Type>(d)) return ci.ResolveVarType(d);
      return nullptr;
    }
  }
  return last;
}

TDeclaration* ApplySymbols(const TCodeinsight& ci, TDeclaration* type, const TExpressionItem& item) {
  if (!item.HasSymbols) return type;
  // The order follows the source, as in P^[0]^: Deref is the mark before the brackets, DerefArray
  // the one after them.
  if (item.Deref) type = Dereference(ci, type);
  if (item.DimCount > 0) type = IndexType(ci, type, item.DimCount);
  if (item.DerefArray) type = Dereference(ci, type);
  return type;
}

}  // namespace

TExpressionItems ParseExpressionItems(const std::string& text) {
  TExpressionItems items;
  TPasLexer lexer(text, "");
  lexer.NextNoJunk();
  if (lexer.Token() != tokIdentifier && lexer.Token() != tokStringConst && lexer.Token() != tokAsciiChar) return items;
  int32_t brackets = 0, parens = 0;
  ELexerToken previous = tokUnknown;
  for (; lexer.Token() != tokNull; previous = lexer.Token(), lexer.NextNoJunk()) {
    // Only names at depth zero belong to the chain; those within an index or an argument list are
    // skipped.
    const bool outside = brackets == 0 && parens == 0;
    switch (lexer.Token()) {
      case tokIdentifier:
        if (outside) items.push_back({lexer.TokenText()});
        break;
      case tokStringConst:
      case tokAsciiChar:
        if (outside) items.push_back({"String"});
        break;
      case tokPointerSymbol:
        // The token just before the caret sign decides: A[0]^ dereferences the element, P^ the
        // variable itself.
        if (outside && !items.empty()) (previous == tokSquareClose ? items.back().DerefArray : items.back().Deref) = true;
        break;
      case tokComma:
        // Commas and closing brackets both count, so A[1, 2] and A[1][2] each give DimCount 2.
        // Commas between call arguments are left out by the parens test.
        if (brackets > 0 && parens == 0 && !items.empty()) ++items.back().DimCount;
        break;
      case tokSquareClose:
        if (brackets > 0 && parens == 0 && !items.empty()) ++items.back().DimCount;
        --brackets;
        break;
      case tokSquareOpen: ++brackets; break;
      case tokRoundOpen: ++parens; break;
      case tokRoundClose: --parens; break;
      default: break;
    }
  }
  for (TExpressionItem& item : items) item.HasSymbols = item.DimCount > 0 || item.Deref || item.DerefArray;
  return items;
}

TDeclaration* ResolveExpression(const TCodeinsight& ci, const std::string& text, TDeclarationArray& declarations) {
  TExpressionItems items = ParseExpressionItems(text);
  if (items.empty()) return nullptr;
  declarations = ci.GetSymbols(items[0].Text);
  // For Points[0].X, item 0 yields the array type, its index yields the element type, and the
  // members of that type become the candidates for X.
  for (size_t i = 0; i + 1 < items.size(); ++i) {
    TDeclaration* type = FindTypeOfItem(ci, declarations, items[i]);
    if (!type) {
      CodetoolsLog("Failed resolving " + items[i].Text);
      return nullptr;
    }
    type = ApplySymbols(ci, type, items[i]);
    if (!type) {
      CodetoolsLog("Failed resolving symbols " + items[i].Text);
      return nullptr;
    }
    declarations = Is<TDeclaration_Type>(type) ? ci.GetMembersOfType(type, true) : ci.GetSymbols(type->Name());
  }
  TExpressionItem& last = items.back();
  // With marks the answer is the resulting type; without them it is the declaration of the name
  // itself.
  if (last.HasSymbols) {
    TDeclaration* type = FindTypeOfItem(ci, declarations, last);
    return type ? ApplySymbols(ci, type, last) : nullptr;
  }
  for (TDeclaration* d : declarations)
    if (d->IsName(last.Text)) return d;
  return nullptr;
}

}  // namespace codeinsight
