// The script editor's code-completion popup: asks its own code insight what
// is visible at the caret (or what a type before a "." offers), lists it
// under the caret, narrows and orders it as the user types, and on
// acceptance writes the chosen name with the character that ended the
// choice, queueing the member list or the parameter hint after "." "(" ",".
#pragma once

#include <memory>

#include "ide/editor/codeinsight/codeinsight.h"
#include "ide/editor/codeinsight/completionfilter.h"
#include "ide/editor/completionlist.h"

class TTavikCompletionBox;

class TTavikCompletionBox_Form : public TTavikCompletionForm {
public:
  explicit TTavikCompletionBox_Form(TTavikCompletionBox* Box);
  bool KeyDown(QKeyEvent* Event) override;
  int KindColumnWidth = 0;

protected:
  void PaintRows(QPainter& Painter) override;
  void FontChanged() override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

private:
  TTavikCompletionBox* const FBox;
};

class TTavikCompletionBox_Hint : public TTavikCompletionItemHint {
public:
  TTavikCompletionBox_Hint(TTavikCompletionForm* Form, TTavikCompletionBox* Box);
  QRect GetItemRect(int Index) override;

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  TTavikCompletionBox* const FBox;
};

class TTavikCompletionBox : public TTavikCompletion {
public:
  explicit TTavikCompletionBox(TTavikEditor* Editor);
  ~TTavikCompletionBox() override;

  codeinsight::TCodeinsight Codeinsight;
  codeinsight::TCompletionFilter Filter;
  codeinsight::TDeclaration* GetDecl(int Index) const { return Filter.GetDecl(Index); }

  // Paints a row's name (bold, the filter match underlined) and detail text
  // from the pen position; returns the pen position after it.
  int PaintNameAndDetail(QPainter& Painter, const QRect& Row, int X, codeinsight::TDeclaration* Decl, bool ForHint);
  int NameAndDetailWidth(codeinsight::TDeclaration* Decl, bool ForHint) const;

protected:
  TTavikCompletionForm* GetCompletionForm() override;
  TTavikCompletionItemHint* GetCompletionHint(TTavikCompletionForm* Form) override;

private:
  void CommandHook(bool After, bool& Handled, int Command, const std::string& Char);
  void Open();
  void Accept(std::string& Value, const std::string& SourceValue, QPoint& SourceStart, const std::string& KeyChar);
};
