// Plug-ins change how typing and the mouse behave in the script editor.
// Each is made with its editor (which owns it and frees it first in its
// destructor) and hooks it through the
// command hooks (keyed by the plug-in), or watches the editor's viewport
// for mouse presses; it unhooks itself when destroyed.
#pragma once

#include <QObject>
#include <string>

class TTavikEditor;

class TTavikEditorPlugin : public QObject {
public:
  explicit TTavikEditorPlugin(TTavikEditor* Editor);
  ~TTavikEditorPlugin() override;
  TTavikEditor* const Editor;
};

// Closes begin blocks on Enter, and (by setting) "(" and "[" as typed.
class TTavikEditorPlugin_BlockCompletion : public TTavikEditorPlugin {
public:
  explicit TTavikEditorPlugin_BlockCompletion(TTavikEditor* Editor);
  // Whether the begin ending at the caret already has an end aligned with it.
  bool BeginIsClosed() const;

private:
  void Hook(bool& Handled, int Command, const std::string& Char);
};

// ecCommentSelection toggles "//" on the selected lines (or the caret line).
class TTavikEditorPlugin_CommentBlock : public TTavikEditorPlugin {
public:
  explicit TTavikEditorPlugin_CommentBlock(TTavikEditor* Editor);
  void Toggle();
};

// Extra carets on the component's multiple selection: Escape clears them
// (only when there are some), Ctrl+Shift+click toggles a caret (with a
// selection: a caret at the end of each selected line), the middle button
// drags a column selection.
class TTavikEditorPlugin_MultiCaret : public TTavikEditorPlugin {
public:
  explicit TTavikEditorPlugin_MultiCaret(TTavikEditor* Editor);
  int CaretCount() const;
  void ClearExtraCarets();
  void CaretsAtSelectedLineEnds();

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  bool FColumnSelecting = false;
};
