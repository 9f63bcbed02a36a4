// Forms (top-level windows with modal display and close handling), the
// scroll box and the common dialogs over Qt's file and colour dialogs.
#pragma once

// Declares the scrolling control, the form built on it, and the dialogs that share one abstract
// Execute. A form adds showing, modal running, close handling, border settings and focus tracking
// to the two scroll bars it inherits. Its menu bar is borrowed: a main menu hands its QMenuBar to
// the form and takes it off again when it moves to another form or is destroyed. The dialogs keep
// their settings and results in public fields and string lists that callers read around Execute.
class QEventLoop;

#include "ide/widgets/gui_controls.h"
#include "ide/widgets/gui_strings.h"

namespace gui {

enum class EFormBorderStyle : int32_t { None, Single, Sizeable, Dialog, ToolWindow, SizeToolWin };
enum class ECloseAction : int32_t { None, Hide, Free, Minimize };
enum class EShowInTaskbar : int32_t { Default, Always, Never };
enum class EFormPosition : int32_t {
  Designed, Default, DefaultPosOnly, DefaultSizeOnly, ScreenCenter, DesktopCenter, MainFormCenter, OwnerFormCenter,
  WorkAreaCenter
};
using TCloseEvent = TEvent<TObject*, ECloseAction*>;
using TCloseQueryEvent = TEvent<TObject*, bool*>;

class TScrollingWinControl : public TCustomControl {
  GUI_CLASS(TScrollingWinControl, TCustomControl)
public:
  explicit TScrollingWinControl(TComponent* owner);
  ~TScrollingWinControl() override;
  bool AutoScroll = false;
  TControlScrollBar& HorzScrollBar() { return *FHorz; }
  TControlScrollBar& VertScrollBar() { return *FVert; }
  // Hands out the same two objects as the accessors above, but as a pointer chosen by kind; a kind
  // other than Horizontal gives the vertical bar.
  TControlScrollBar* ScrollBar(EScrollBarKind kind) override { return kind == EScrollBarKind::Horizontal ? FHorz : FVert; }
  // With AutoScroll, each range reaches the children's far edge.
  void UpdateScrollbars();

private:
  // Neither pointer has an initialiser, so the constructor must set both before HorzScrollBar or
  // VertScrollBar runs, as those dereference without a test.
  TControlScrollBar* FHorz;
  TControlScrollBar* FVert;
};

class TCustomForm : public TScrollingWinControl {
  GUI_CLASS(TCustomForm, TScrollingWinControl)
public:
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;

  void Show();
  void ShowOnTop();
  // Runs a modal loop until the form closes; returns ModalResult.
  int32_t ShowModal();
  void Close();
  bool CloseQuery();
  void EnsureVisible(bool moveToTop);
  int32_t ModalResult = 0;

  EFormBorderStyle BorderStyle = EFormBorderStyle::Sizeable;
  void SetBorderStyle(EFormBorderStyle style);
  uint32_t BorderIcons = 7;
  EShowInTaskbar ShowInTaskBar = EShowInTaskbar::Default;
  EFormPosition Position = EFormPosition::Designed;
  bool StayOnTop() const;
  void SetStayOnTop(bool value);
  bool Active() const;
  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* control);
  TControl* DefaultControl = nullptr;
  bool KeyPreview = false;
  bool AllowDropFiles = false;
  bool AlphaBlend = false;
  uint8_t AlphaBlendValue = 255;
  int32_t PixelsPerInch = 96;
  void SetRestoredBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  // Returns a copy, and an all-zero rectangle until restored bounds have been stored.
  TRect RestoredBounds() const { return FRestored; }
  // The session list, "Width;Height;" for those two.
  std::string SessionProperties;

  TNotifyEvent OnActivate, OnDeactivate, OnCreate, OnDestroy, OnHide, OnShow, OnWindowStateChange;
  // The handler gets a pointer to the close action, so it answers by writing through it rather
  // than by returning a value.
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TEvent<TObject*, const void*> OnDropFiles;

  bool HandleEvent(QEvent* event) override;
  // A menu bar across the top of the form (nil: none); not owned.
  void SetMenuBar(QWidget* bar);
  // TMainMenu compares this with its own bar before it detaches, so that it does not take off a
  // bar another menu has put here since.
  QWidget* MenuBar() const { return FMenuBar; }
  TRect ChildArea(int32_t width, int32_t height) override;

private:
  QWidget* FMenuBar = nullptr;
  // Starts null, so callers of ActiveControl must expect null on a form where no control has
  // become active.
  TWinControl* FActiveControl = nullptr;
  TRect FRestored{};
  QEventLoop* FModalLoop = nullptr;
  bool FClosing = false;
  void ApplyFlags();
};

class TForm : public TCustomForm {
  GUI_CLASS(TForm, TCustomForm)
public:
  using TCustomForm::TCustomForm;
};

class TScrollBox : public TScrollingWinControl {
  GUI_CLASS(TScrollBox, TScrollingWinControl)
public:
  using TScrollingWinControl::TScrollingWinControl;
};

class TCommonDialog : public TComponent {
  GUI_CLASS(TCommonDialog, TComponent)
public:
  using TComponent::TComponent;
  // Pure virtual, so this class cannot be created by itself and each concrete dialog brings its
  // own Execute.
  virtual bool Execute() = 0;
  void Close();
  int32_t UserChoice = 0;
  int32_t Width = 0, Height = 0;
  TNotifyEvent OnClose, OnShow;
  TCloseQueryEvent OnCanClose;

protected:
  QWidget* FShowing = nullptr;
};

class TFileDialog : public TCommonDialog {
  GUI_CLASS(TFileDialog, TCommonDialog)
public:
  explicit TFileDialog(TComponent* owner);
  ~TFileDialog() override;
  bool Execute() override;
  TStrings& Files() { return *FFiles; }
  TStrings& HistoryList() { return *FHistory; }
  std::string DefaultExt, FileName, Filter, InitialDir, Title;
  int32_t FilterIndex = 1;
  TNotifyEvent OnHelpClicked, OnTypeChange, OnFolderChange, OnSelectionChange;
  // The platform's open options (25 bits, the no-resolve-links one at 18).
  uint32_t Options = 0;

protected:
  // Virtual so that a descendant can turn the same file dialog into a saving one; here and in
  // TOpenDialog the answer is false.
  virtual bool Saving() const { return false; }

private:
  TStringList* FFiles;
  TStringList* FHistory;
};

class TOpenDialog : public TFileDialog {
  GUI_CLASS(TOpenDialog, TFileDialog)
public:
  using TFileDialog::TFileDialog;
  // Masks to be combined with or tested against Options: bit 6 is the value 64 and bit 18 is
  // 262144.
  static constexpr uint32_t ofAllowMultiSelect = 1u << 6, ofNoResolveLinks = 1u << 18;
};

class TColorDialog : public TCommonDialog {
  GUI_CLASS(TColorDialog, TCommonDialog)
public:
  explicit TColorDialog(TComponent* owner);
  ~TColorDialog() override;
  bool Execute() override;
  TColor Color = 0;
  TStrings& CustomColors() { return *FCustomColors; }

private:
  TStringList* FCustomColors;
};

}  // namespace gui
