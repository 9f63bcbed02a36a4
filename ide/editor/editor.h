// The script editor: one per script tab, and one each in the example,
// backups and editor settings windows. It drives the text through numbered
// commands (keys, menus and plug-ins alike, see editor_commands.h), wires
// itself to the editor settings, marks lines the IDE wants the user to look
// at, refuses edits visibly while read-only, and answers the caret and
// expression queries code insight asks. Main thread only.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/controls/queuedcalls.h"
#include "ide/editor/editor_commands.h"
#include "ide/editor/textcontrol.h"

class QFrame;
class QMenu;
class QTimer;
class TManagedTavikSetting;
class TTavikEditorHighlighter;
class TTavikEditorPlugin;
class TTavikEditorModifiedLinesGutter;
class TTavikEditor_Attributes;

// Bits of the constructor's UseSettings.
enum : int { UseColors = 1, UseKeystrokes = 2 };

// Bits of a status change.
enum : int {
  scCaretX = 1,
  scCaretY = 2,
  scTopLine = 4,
  scLeftChar = 8,
  scSelection = 16,
  scModified = 32,
};

class TTavikEditor : public TTavikTextControl {
public:
  // Room beside the line numbers' measured width: the component draws them
  // 3 pixels left of the text area, and a digit's ink reaches a pixel past
  // its measured width on the left; one more keeps it off the margin's edge.
  static constexpr int LineNumberGap = 5;
  explicit TTavikEditor(QWidget* Owner = nullptr, int UseSettings = 0);
  ~TTavikEditor() override;

  const int UseSettings;
  TTavikKeystrokes Keystrokes;

  // Runs a command through the hooks: pre-execution hooks (any may mark it
  // handled, which skips the rest), the command itself, post-execution
  // hooks. Char is the typed text of ecChar and ecString. True when the
  // command was handled or did something (an Escape nobody takes is not).
  bool ExecuteCommand(int Command, const std::string& Char = {});
  // ExecuteCommand with no text (the popup menu's way in).
  void RunCommand(int Command) { ExecuteCommand(Command); }

  // A hook sees (AfterExecution, Handled, Command, Char) and may change
  // them; it is removed by the key it was added with.
  using TCommandHook = std::function<void(bool AfterExecution, bool& Handled, int& Command, std::string& Char)>;
  void AddCommandHook(const void* Key, TCommandHook Hook);
  void RemoveCommandHook(const void* Key);
  // Runs before the editor's own key handling; true consumes the key
  // (popups that take keys while visible use it).
  using TKeyHandler = std::function<bool(QKeyEvent* Event)>;
  void AddKeyPreHandler(const void* Key, TKeyHandler Handler);
  void RemoveKeyPreHandler(const void* Key);
  // Runs before the editor's own mouse-press handling; true consumes it.
  using TMouseHandler = std::function<bool(QMouseEvent* Event)>;
  void AddMouseHandler(const void* Key, TMouseHandler Handler);
  void RemoveMouseHandler(const void* Key);
  // Called after the caret moved.
  void AddCaretHandler(const void* Key, std::function<void()> Handler);
  void RemoveCaretHandler(const void* Key);
  // Called with the scXxx bits of each status change.
  void AddStatusChangeHandler(const void* Key, std::function<void(int Changes)> Handler);
  void RemoveStatusChangeHandler(const void* Key);

  // Set by the owner.
  std::function<void()> OnModified;
  std::function<std::string()> OnGetFileName;
  // A Ctrl+click on a word (after the caret moved there).
  std::function<void()> OnClickLink;
  std::string GetFileName() const { return OnGetFileName ? OnGetFileName() : std::string(); }

  // Shown on a right click instead of the component's own menu (the script
  // tab's TTavikTabPopupMenu). Not owned.
  QPointer<QMenu> PopupMenu;
  // Popups that follow the editor (completion list, parameter hint): hidden
  // when the font changes. Not owned.
  QPointer<QWidget> CompletionPopup, ParamHintPopup;
  // Code insight's completion box and parameter hint, owned by the
  // editor's plug-in list.
  class TTavikCompletionBox* CompletionBox = nullptr;
  class TTavikParamHint* ParamHint = nullptr;

  void FocusLine(int Line, int Column, TColor Color);
  void ClearFocusedLines();
  int FocusedLineCount() const { return FFocusedLineCount; }
  // The colour the line is marked with, or none ($1FFFFFFF).
  TColor FocusedLineColor(int Line) const;

  std::string GetExpression(int Column, int Line) const;
  std::string GetExpressionAt(int X, int Y) const;
  // Bytes from the start of the text to the caret; with IgnoreWhiteSpace
  // moved back over blanks and control characters (not below 1).
  int GetCaretPos(bool IgnoreWhiteSpace) const;
  bool IsHighlighterAttribute(const std::vector<std::string>& Names);
  bool IsTextAfterCaret(const std::vector<std::string>& Values) const;

  TTavikEditorHighlighter* Highlighter() const { return FHighlighter; }
  TTavikEditor_Attributes* Attributes() const { return FAttributes.get(); }
  TTavikEditorModifiedLinesGutter* ModifiedLinesGutter() const { return FModifiedLines; }
  // Changed lines: the text as it is now counts as saved (modified marks
  // become saved marks), or carries no marks at all (a fresh load).
  void MarkTextSaved();
  void ResetChangedLines();
  // "This file is read only!" over the text for a few seconds.
  void ShowReadOnlyNotice();
  void SetModifiedColor(TColor Color);
  void SetSavedColor(TColor Color);
  // The visible caret's colour (the attribute's colour, painted solid).
  void SetCaretColor(TColor Color);
  TColor CaretColor() const { return FCaretColor; }
  // The indicators find matches and the occurrences of the selected word
  // are painted with.
  static constexpr int FindIndicator = 8;
  static constexpr int CaretSelectionIndicator = 9;
  // Underlines the word a Ctrl+click would look up.
  static constexpr int LinkIndicator = 10;
  // The word shown as a link, [start, end) as 0-based text positions;
  // both -1 while none is shown.
  int LinkStart() const { return FLinkStart; }
  int LinkEnd() const { return FLinkEnd; }
  // The plug-in of that class, null when there is none.
  template <class T>
  T* Plugin() const {
    for (const auto& p : FPlugins)
      if (auto* t = dynamic_cast<T*>(p.get())) return t;
    return nullptr;
  }
  // Takes ownership; plug-ins go before the rest of the editor.
  void AddPlugin(std::unique_ptr<TTavikEditorPlugin> Plugin);
  TQueuedCalls& QueuedCalls() { return FQueuedCalls; }
  // The panel and timer of the read-only notice; null before the first
  // refused edit (the timer: while the notice is hidden).
  QFrame* ReadOnlyNotice() const { return FReadOnlyNotice; }
  QTimer* ReadOnlyNoticeTimer() const { return FReadOnlyTimer; }
  uint64_t ChangeStamp() const { return FChangeStamp; }

  void SetEditorFont(const QFont& Font) override;
  void SetEditorColor(TColor Color) override;
  // A drop from a tree view (the function list) inserts the text of its
  // selected node at the viewport point; false for other sources.
  bool DropFrom(QObject* Source, const QPoint& At);

protected:
  bool event(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void ApplyFont() override;

  // The command itself; false when it did nothing.
  virtual bool DoCommand(int Command, const std::string& Char);

private:
  void HandleKey(QKeyEvent* Event);
  // The command bound to the key event, 0 when none.
  int CommandOfKey(const QKeyEvent* Event) const;
  // The word under a viewport point, as 0-based text positions; false when
  // the point is on no word.
  bool WordRangeAt(const QPoint& At, int& Start, int& End) const;
  // Shows the word under the point as a link while Ctrl is held and a
  // link handler is set; hides it otherwise.
  void UpdateLink(const QPoint& At, bool Ctrl);
  void UpdateLinkAtCursor(bool Ctrl);
  void HideLink();
  void PlaceReadOnlyNotice();
  void TextChanged();
  void UpdateUI(int Updated);
  void FitLineNumbers();
  // While a word is selected, its other occurrences are highlighted.
  void HighlightSelectedWord();
  void InsertTyped(const std::string& Text);
  void BlockIndent(bool Indent);
  void FoldToLevel(int Level);
  void RegisterSettings();
  void ApplyColorFile(const std::string& FileName);
  int MarkerForColor(TColor Color);

  template <class F>
  struct TKeyed {
    const void* Key;
    F Call;
  };
  template <class F>
  static void AddKeyed(std::vector<TKeyed<F>>& List, const void* Key, F Call);
  template <class F>
  static void RemoveKeyed(std::vector<TKeyed<F>>& List, const void* Key);

  std::vector<TKeyed<TCommandHook>> FCommandHooks;
  std::vector<TKeyed<TKeyHandler>> FKeyHandlers;
  std::vector<TKeyed<TMouseHandler>> FMouseHandlers;
  std::vector<TKeyed<std::function<void()>>> FCaretHandlers;
  std::vector<TKeyed<std::function<void(int)>>> FStatusHandlers;

  struct TFocusedLine {
    int Line;
    TColor Color;
  };
  std::vector<TFocusedLine> FFocusedLines;  // a free entry has Line -1
  std::vector<TColor> FMarkerColors;        // marker FirstFocusMarker + i shows colour i
  int FFocusedLineCount = 0;
  int FLinkStart = -1, FLinkEnd = -1;
  int FLineNumberDigits = 0;
  bool FFocusing = false;

  uint64_t FChangeStamp = 0, FLastChangeStamp = 0;
  int FLastCaretLine = 0, FLastCaretColumn = 0, FLastTopLine = 0, FLastLeftColumn = 0;

  TTavikEditorHighlighter* FHighlighter = nullptr;  // owned through Qt
  TTavikEditorModifiedLinesGutter* FModifiedLines = nullptr;  // owned through Qt
  std::unique_ptr<TTavikEditor_Attributes> FAttributes;
  TColor FCaretColor = 0;
  QFrame* FReadOnlyNotice = nullptr;
  QTimer* FReadOnlyTimer = nullptr;
  std::vector<std::unique_ptr<TManagedTavikSetting>> FSettingHandlers;
  std::vector<std::unique_ptr<TTavikEditorPlugin>> FPlugins;
  TQueuedCalls FQueuedCalls;
};
