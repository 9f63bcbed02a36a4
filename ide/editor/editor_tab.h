// What the editor's plug-ins and menus need of the page that holds a script
// editor. The script tab implements it; the caret history and the popup
// menu reach the tab only through it.
#pragma once

#include <string>

class TTavikEditor;

class TTavikEditorTab {
public:
  virtual ~TTavikEditorTab() = default;

  virtual TTavikEditor* GetEditor() const = 0;
  // The script's file, '' while it has none.
  virtual std::string GetFileName() const = 0;
  // Looks up the declaration of the expression that ends at the caret
  // (the tab queues the look-up itself).
  virtual void ShowDeclarationAtCaret() = 0;
  // Makes this the current tab of the tabs window.
  virtual void MakeCurrent() = 0;
  // The text as it is now counts as saved: the changed-line marks of the
  // editor become saved marks.
  virtual void MarkSaved() = 0;
};

// The sender of the tab events (TAB_CARETMOVED, TAB_CLOSED, ...) is the tab
// as this interface: fire them with TabSender(this), read them with
// SenderTab(Sender).
inline void* TabSender(TTavikEditorTab* Tab) { return Tab; }
inline TTavikEditorTab* SenderTab(void* Sender) { return static_cast<TTavikEditorTab*>(Sender); }
