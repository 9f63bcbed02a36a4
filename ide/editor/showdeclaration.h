// "Find Declaration": resolves the expression at the caret and brings the
// user to where it is declared (a file opened in a tab, the declaration
// selected in the middle of the view), reports declarations without a file
// of their own (the engine's, generated ones, plugins') in the output, and
// lets the user choose among overloads.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "ide/editor/codeinsight/declarations.h"

class QTreeWidget;
class TTavikEditor;
class TTavikEditorTab;
class TTavikImageList;

// What the IDE lends this unit: opening a file in a tab (an existing tab
// holding it is activated), the current tab, and the main window's images.
struct TShowDeclarationHost {
  std::function<TTavikEditorTab*(const std::string& FileName)> OpenFile;
  std::function<TTavikEditorTab*()> CurrentTab;
  const TTavikImageList* Images = nullptr;
};
TShowDeclarationHost& ShowDeclarationHost();

void FindDeclaration(const std::string& Script, const std::string& FileName, int32_t CaretPos,
                     const std::string& Expression);
void GoToDeclaration(codeinsight::TDeclaration* Decl);
void GoToPosition(int32_t StartPos, int32_t EndPos, int32_t Line, const std::string& FileName);
void ShowInternalDeclaration(const std::string& Header, const std::string& FileName);
void ShowPluginDeclaration(const std::string& Header, const std::string& FileName);
void ShowDeclarationForm(const codeinsight::TDeclarationArray& Decls);

// The chooser "Open Declaration": one row per candidate (picture, header,
// 1-based line, file relative to the program folder).
class TShowDeclarationForm : public QDialog {
public:
  explicit TShowDeclarationForm(const codeinsight::TDeclarationArray& Decls, QWidget* Parent = nullptr);
  QTreeWidget* List() const { return FList; }
  void OpenClick(bool FromList);

private:
  codeinsight::TDeclarationArray FDecls;
  QTreeWidget* FList;
};
