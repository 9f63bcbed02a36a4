// Two windows to look into code insight: the symbol table it builds for a
// script, and the contents of the include and plugin cache. Built in code,
// shown modally, freed when closed.
#pragma once

#include <QDialog>
#include <string>

class TTavikImageList;
class TTavikTreeView;

// The window of either kind, for tests and for showing.
class TCodetoolsDebugForm : public QDialog {
public:
  TCodetoolsDebugForm(const std::string& Caption, TTavikImageList* Images);
  TTavikTreeView* Tree;
};

// "Symbol Table": the global symbols code insight has for the script.
void FillSymbolTable(TTavikTreeView& Tree, const std::string& Script, const std::string& FileName);
// "Cache": one node per cached include or plugin with its figures.
void FillCache(TTavikTreeView& Tree);

// Images: the main window's list (null: no pictures).
void ShowSymbolTable(const std::string& Script, const std::string& FileName, TTavikImageList* Images = nullptr);
void ShowCache(TTavikImageList* Images = nullptr);
