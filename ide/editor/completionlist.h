// The machinery of a completion popup for the script editor: a list form
// under the caret that keeps the text typed since it opened, moves a
// selection, shows a hint over one item, can be resized with a grip, and on
// acceptance replaces the word at the caret. It knows nothing of what it
// lists: its owner filters (OnSearchPosition) and paints (a form subclass).
// The form never takes the focus: the editor forwards its keys while the
// form shows, and losing the editor's focus, the application's activation
// or a vertical scroll closes it.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "image/colormath.h"
#include "ide/editor/editor_plugins.h"

class QKeyEvent;
class TTavikScrollBar;
class TTavikCompletionCore;
class TTavikCompletionForm;

// The single value of the before-execute flags (the name is the type's own).
enum TOnBeforeExeucteFlag : int { befAbort = 1 };
using TOnBeforeExeucteFlags = int;

class TTavikCompletionItemHint : public QWidget {
public:
  explicit TTavikCompletionItemHint(TTavikCompletionForm* Form);
  // The screen rectangle for an item; empty (no hint) here.
  virtual QRect GetItemRect(int Index);
  int Index = -1;

protected:
  TTavikCompletionForm* const FForm;
};

class TTavikCompletionSizeGrip : public QWidget {
public:
  explicit TTavikCompletionSizeGrip(TTavikCompletionForm* Form);
  std::function<void(QPainter&, const QRect&)> OnPaint;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

private:
  TTavikCompletionForm* const FForm;
  QPoint FPress{0, -1}, FLast;
  int FWidthAtPress = 0, FHeightAtPress = 0;
};

class TTavikCompletionForm : public QWidget {
public:
  TTavikCompletionForm(TTavikCompletionCore* Completion);
  ~TTavikCompletionForm() override;

  TTavikCompletionCore* const Completion;
  TTavikCompletionItemHint* Hint = nullptr;  // owned through Qt
  TTavikCompletionSizeGrip* SizeDrag = nullptr;
  TTavikScrollBar* ScrollBar = nullptr;
  TTavikEditor* CurrentEditor = nullptr;

  const std::string& CurrentString() const { return FCurrentString; }
  void SetCurrentString(const std::string& Value);
  // Without the search (an opening starts from an empty filter).
  void SetCurrentStringSilently(const std::string& Value) { FCurrentString = Value; }
  int Position() const { return FPosition; }
  void SetPosition(int Value);
  int ItemCount() const { return FItemCount; }
  void SetItemCount(int Value);
  int NbLinesInWindow() const { return FNbLinesInWindow; }
  void SetNbLinesInWindow(int Value);
  int FontHeight() const { return FFontHeight; }
  void SetFontHeight(int Value) { FFontHeight = std::max(1, Value); }
  int DrawBorderWidth() const { return FDrawBorderWidth; }
  void SetDrawBorderWidth(int Value);
  bool ShowSizeDrag() const { return FShowSizeDrag; }
  void SetShowSizeDrag(bool Value);
  TColor BackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(TColor Value);

  TColor TextColor = 0x000000, TextSelectedColor = 0xFFFFFF, SelectedColor = 0xD77800, DrawBorderColor = 0x000000;
  bool DoubleClickSelects = true;

  std::function<void(int& Position)> OnSearchPosition;
  std::function<void(const std::string& KeyChar, Qt::KeyboardModifiers Shift)> OnValidate;
  std::function<void()> OnCancel, OnKeyDelete, OnKeyCompletePrefix, OnKeyNextChar, OnKeyPrevChar, OnPositionChanged,
      OnDragResized;

  // A key the editor forwards while the form shows; true when it is taken.
  virtual bool KeyDown(QKeyEvent* Event);
  virtual void InsertChar(const std::string& Char);
  virtual void DeleteCharRight();
  virtual void DeleteCharLeft();

  // Shows (or hides) the item hint for an item.
  void ShowItemHint(int Index);
  void Open(int X, int Y);
  void Close();
  int ScrollPosition() const;
  void SetScrollPosition(int Value);
  // While the grip drags, the hint stays hidden.
  void LockHint(bool Lock);

protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  // The rows; the base form paints none.
  virtual void PaintRows(QPainter& Painter);
  virtual void FontChanged();
  void LayoutChildren();
  void Repaint() { update(); }
  int ItemAtY(int Y) const;

private:
  void HookEditor(bool Hook);
  void UpdateScrollRange();
  void ScrollChanged();

  std::string FCurrentString;
  int FPosition = 0;
  int FItemCount = 0;
  int FNbLinesInWindow = 6;
  int FFontHeight = 16;
  int FDrawBorderWidth = 1;
  bool FShowSizeDrag = false;
  TColor FBackgroundColor = 0xFFFFFF;
  int FResizeLock = 0;
  int FHintLock = 0;
  int FWheelRemainder = 0;
  QMetaObject::Connection FAppState;
  std::unique_ptr<QObject> FFocusWatch;
};

// The plug-in: owns the form and opens it.
class TTavikCompletionCore : public TTavikEditorPlugin {
public:
  explicit TTavikCompletionCore(TTavikEditor* Editor);
  ~TTavikCompletionCore() override;
  // Makes the form and its hint of the classes a subclass chooses; called
  // by the most derived constructor.
  virtual void CreateForm();

  TTavikCompletionForm* Form() const { return FForm; }
  int ItemCount() const { return FForm->ItemCount(); }
  int Width = 262;
  bool AutoUseSingleIdent = true;

  std::function<void(TTavikCompletionCore* Sender, std::string& CurrentString, int& Position, int& X, int& Y,
                     TOnBeforeExeucteFlags& Result)>
      OnBeforeExecute;
  std::function<void()> OnExecute;

  // Opens the list at the screen point with the filter S.
  void Execute(const std::string& S, int X, int Y);

protected:
  virtual TTavikCompletionForm* GetCompletionForm();
  virtual TTavikCompletionItemHint* GetCompletionHint(TTavikCompletionForm* Form);

private:
  TTavikCompletionForm* FForm = nullptr;
};

// The editor side: accepting replaces the word at the caret.
class TTavikCompletion : public TTavikCompletionCore {
public:
  explicit TTavikCompletion(TTavikEditor* Editor);
  ~TTavikCompletion() override;
  void CreateForm() override;

  std::string EndOfTokenChr = "()[].";
  bool ToggleReplaceWhole = false;
  // The editor command that opens the list with the token before the caret;
  // 0 switches it off.
  int ExecCommandID = 19000;
  std::function<void(std::string& Value, const std::string& SourceValue, QPoint& SourceStart, QPoint& SourceEnd,
                     const std::string& KeyChar, Qt::KeyboardModifiers Shift)>
      OnCodeCompletion;

  void Validate(const std::string& KeyChar, Qt::KeyboardModifiers Shift);
  void Cancel();
  // The text left of the caret up to a blank or an end-of-token character.
  std::string GetPreviousToken() const;
};
