// The parameter hint: above the call being typed, the parameter lists of
// the routine called (every overload a line), the parameter the caret is in
// set in bold; after a property's "[" its index parameters. Follows the
// caret and hides when the caret leaves the brackets, and when its editor
// loses the focus or is hidden.
#pragma once

#include <QPoint>
#include <QWidget>

#include "ide/editor/codeinsight/codeinsight.h"
#include "ide/editor/editor_plugins.h"

class TTavikParamHintForm : public QWidget {
public:
  TTavikParamHintForm();

  codeinsight::TDeclarationArray Decls;
  int ParameterIndex = -1;
  int MaxWidth = 0;
  int TotalHeight = 0;
  bool Measuring = false;
  int LineHeight = 16;
  bool IsIndexHint = false;
  int HintFlags = 0;  // bit 0: lines without the routine's name (constructors)
  QColor FontColor = Qt::white;

  void SetParameterIndex(int Index);
  void ShowDecls(const QPoint& ScreenPos, const codeinsight::TDeclarationArray& NewDecls, bool IndexHint);

protected:
  void paintEvent(QPaintEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

private:
  void Draw(QPainter* Painter);
  int DrawCallLine(QPainter* Painter, const codeinsight::TDeclaration* Decl, int Y);
  int DrawIndexLine(QPainter* Painter, const codeinsight::TDeclaration* Decl, int Y, bool& Used);
  // Draws (or only measures) a fragment of text at X; returns X after it.
  int Fragment(QPainter* Painter, int X, int Y, const std::string& Text, bool Bold);
};

class TTavikParamHint : public TTavikEditorPlugin {
public:
  explicit TTavikParamHint(TTavikEditor* Editor);
  ~TTavikParamHint() override;

  TTavikParamHintForm* HintForm;  // owned
  QPoint BracketPos{-1, -1};
  QPoint NamePos{-1, -1};
  codeinsight::TCodeinsight Codeinsight;

  // The unmatched bracket before the caret (column, line; -1 -1 for none).
  QPoint FindOpenBracket(bool& IsSquare) const;
  int GetParameterIndex() const;

protected:
  // The hint belongs to its editor on screen: it goes when the editor loses
  // the focus or is hidden (its tab left for another).
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void CommandHook(bool After, bool& Handled, int Command, const std::string& Char);
  void Open();
};
