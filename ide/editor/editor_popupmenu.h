// The context menu of a script tab's editor: the declaration look-up for
// the word at the caret, the editing actions, two file actions, search,
// the documentation comment and two code-insight views. It is made with the
// script tab as its owner and reaches the tab only through that owner.
#pragma once

#include <QMenu>
#include <functional>

class TTavikEditor;
class TTavikEditorTab;

class TTavikTabPopupMenu : public QMenu {
public:
  explicit TTavikTabPopupMenu(QWidget* Owner);

  // The owner as a script tab; raises "TTavikTabPopupMenu.ScriptTab:
  // Invalid owner" when it is none.
  TTavikEditorTab* ScriptTab() const;
  // Captions and enabling from the editor's state (run before showing).
  void UpdateItems();

  // What the tabs window and code insight offer; nothing until set.
  std::function<void()> OnFind, OnReplace;

  QAction *FindDeclaration, *Undo, *Redo, *Cut, *Copy, *Paste, *Delete, *SelectAll, *CopyFileName, *OpenDirectory,
      *Find, *Replace, *AddDocumentation, *CodetoolsSymbols, *CodetoolsCache;

private:
  TTavikEditor* Editor() const;
  // ImageIndex indexes the IDE image list; -1 for none.
  QAction* Item(const char* Caption, int ImageIndex, const QKeySequence& Shortcut, std::function<void()> Action);
};
