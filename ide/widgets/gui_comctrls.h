// Common controls: progress bar, track bar, check list box, page control
// with its tab sheets, and status bar with its panels.
#pragma once

#include <QProgressBar>
#include <QSlider>
#include <QTabBar>

#include "ide/widgets/gui_stdctrls.h"

namespace gui {

class TProgressBar : public TWinControl {
  GUI_CLASS(TProgressBar, TWinControl)
public:
  explicit TProgressBar(TComponent* owner);
  int32_t Min() const { return FMin; }
  void SetMin(int32_t v);
  int32_t Max() const { return FMax; }
  void SetMax(int32_t v);
  int32_t Position() const { return FPosition; }
  // Kept within Min .. Max.
  void SetPosition(int32_t v);
  bool Smooth = false;
  int32_t Step = 10;
  bool BarShowText() const;
  void SetBarShowText(bool v);
  // Past Max the bar starts again at Min.
  void StepIt();
  void StepBy(int32_t delta);

private:
  int32_t FMin = 0, FMax = 100, FPosition = 0;
  QProgressBar* Bar() const { return static_cast<QProgressBar*>(FWidget); }
  void Apply();
};

enum class ETickMark : int32_t { BottomRight, TopLeft, Both };
enum class ETickStyle : int32_t { None, Auto, Manual };
enum class ETrackBarOrientation : int32_t { Horizontal, Vertical };

class TTrackBar : public TWinControl {
  GUI_CLASS(TTrackBar, TWinControl)
public:
  explicit TTrackBar(TComponent* owner);
  int32_t Frequency() const;
  void SetFrequency(int32_t v);
  int32_t LineSize() const;
  void SetLineSize(int32_t v);
  int32_t PageSize() const;
  void SetPageSize(int32_t v);
  int32_t Min() const;
  void SetMin(int32_t v);
  int32_t Max() const;
  void SetMax(int32_t v);
  int32_t Position() const;
  void SetPosition(int32_t v);
  bool Reversed() const;
  void SetReversed(bool v);
  ETrackBarOrientation Orientation() const;
  void SetOrientation(ETrackBarOrientation o);
  ETickMark TickMarks() const { return FTickMarks; }
  void SetTickMarks(ETickMark m);
  ETickStyle TickStyle() const { return FTickStyle; }
  void SetTickStyle(ETickStyle s);
  int32_t SelStart = 0, SelEnd = 0;
  bool ShowSelRange = true;
  // A tick of its own at value (manual tick style).
  void SetTick(int32_t value);
  const std::vector<int32_t>& Ticks() const { return FTicks; }
  TNotifyEvent OnChange;

private:
  ETickMark FTickMarks = ETickMark::BottomRight;
  ETickStyle FTickStyle = ETickStyle::Auto;
  std::vector<int32_t> FTicks;
  QSlider* Slider() const { return static_cast<QSlider*>(FWidget); }
  void ApplyTicks();
};

class TCheckListBox : public TCustomListBox {
  GUI_CLASS(TCheckListBox, TCustomListBox)
public:
  explicit TCheckListBox(TComponent* owner);
  bool AllowGrayed = false;
  ECheckBoxState State(int32_t index) const;
  void SetState(int32_t index, ECheckBoxState state);
  bool Checked(int32_t index) const { return State(index) == ECheckBoxState::Checked; }
  void SetChecked(int32_t index, bool value) { SetState(index, value ? ECheckBoxState::Checked : ECheckBoxState::Unchecked); }
  bool ItemEnabled(int32_t index) const;
  void SetItemEnabled(int32_t index, bool value);
  // Unchecked -> checked -> grayed (when allowed) -> unchecked.
  void Toggle(int32_t index);
  // Every item, except grayed ones unless allowGrayed and disabled ones
  // unless allowDisabled.
  void CheckAll(ECheckBoxState state, bool allowGrayed, bool allowDisabled);
  TNotifyEvent OnClickCheck;

protected:
  void Decorate() override;

private:
  struct TMark {
    ECheckBoxState State = ECheckBoxState::Unchecked;
    bool Enabled = true;
  };
  std::vector<TMark> FMarks;  // by item index
  bool FDecorating = false;
  TMark& Mark(int32_t index);
  const TMark& Mark(int32_t index) const;
};

class TPageControl;

class TTabSheet : public TWinControl {
  GUI_CLASS(TTabSheet, TWinControl)
public:
  explicit TTabSheet(TComponent* owner);
  ~TTabSheet() override;
  TPageControl* PageControl() const { return FPageControl; }
  void SetPageControl(TPageControl* control);
  // A sheet put on a page control becomes one of its pages.
  void SetParent(TWinControl* parent) override;
  void SetCaption(const std::string& caption) override;
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool value);
  // The sheet's place among the visible tabs; -1 while its tab is hidden.
  int32_t TabIndex() const;
  TNotifyEvent OnHide, OnShow;

private:
  friend class TPageControl;
  TPageControl* FPageControl = nullptr;
  bool FTabVisible = true;
};

enum class ETabPosition : int32_t { Top, Bottom, Left, Right };
using TTabChangingEvent = TEvent<TObject*, bool*>;

// Pages under a tab bar: the active page fills the rest of the control.
class TPageControl : public TWinControl {
  GUI_CLASS(TPageControl, TWinControl)
public:
  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;
  int32_t TabCount() const { return static_cast<int32_t>(FPages.size()); }
  TTabSheet* Tab(int32_t index) const;
  int32_t IndexOfPage(const TTabSheet* sheet) const;
  TTabSheet* AddTab();
  TTabSheet* ActiveTab() const { return FActive; }
  void SetActiveTab(TTabSheet* sheet);
  // The active page's place among the visible tabs.
  int32_t ActiveTabIndex() const { return FActive == nullptr ? -1 : FActive->TabIndex(); }
  void SetActiveTabIndex(int32_t tabIndex);
  TRect TabRect(int32_t tabIndex) const;
  int32_t IndexOfTabAt(int32_t x, int32_t y) const;
  bool ShowTabs() const { return FShowTabs; }
  void SetShowTabs(bool value);
  ETabPosition TabPosition() const { return FTabPosition; }
  void SetTabPosition(ETabPosition p);
  bool MultiLine = false;
  int32_t TabWidth = 0, TabHeight = 0;
  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;

  TRect ChildArea(int32_t width, int32_t height) override;

private:
  friend class TTabSheet;
  std::vector<TTabSheet*> FPages;
  TTabSheet* FActive = nullptr;
  QTabBar* FBar;
  bool FShowTabs = true;
  bool FSyncing = false;
  ETabPosition FTabPosition = ETabPosition::Top;
  void Insert(TTabSheet* sheet);
  void Remove(TTabSheet* sheet);
  void SyncTabs();
  TTabSheet* PageOfTab(int32_t tabIndex) const;
};

class TStatusBar;

class TStatusPanel : public TObject {
  GUI_CLASS(TStatusPanel, TObject)
public:
  explicit TStatusPanel(TStatusBar* bar) : FBar(bar) {}
  TStatusBar* StatusBar() const { return FBar; }
  int32_t Alignment = 0;  // left, right, centre
  std::string Text;
  int32_t Width = 50;
  void Assign(const TStatusPanel& other);
  void Changed();

private:
  TStatusBar* FBar;
};

class TStatusPanels : public TObject {
  GUI_CLASS(TStatusPanels, TObject)
public:
  explicit TStatusPanels(TStatusBar* bar) : FBar(bar) {}
  ~TStatusPanels() override;
  TStatusBar* StatusBar() const { return FBar; }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TStatusPanel* Add();
  TStatusPanel* Item(int32_t index) const;
  void SetItem(int32_t index, const TStatusPanel& panel) { Item(index)->Assign(panel); }
  void Assign(const TStatusPanels& other);
  void Clear();

private:
  TStatusBar* FBar;
  std::vector<TStatusPanel*> FItems;
};

class TStatusBar : public TWinControl {
  GUI_CLASS(TStatusBar, TWinControl)
public:
  explicit TStatusBar(TComponent* owner);
  ~TStatusBar() override;
  TStatusPanels& Panels() { return *FPanels; }
  TCanvas& Canvas() { return *FCanvas; }
  bool AutoHint = false, SizeGrip = true;
  std::string SimpleText() const { return FSimpleText; }
  void SetSimpleText(const std::string& text);
  bool SimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool value);
  // The panel at x (any y within the bar); -1 past the last.
  int32_t GetPanelIndexAt(int32_t x, int32_t y);
  TNotifyEvent OnHint;
  bool HandleEvent(QEvent* event) override;

private:
  TStatusPanels* FPanels;
  TCanvas* FCanvas;
  std::string FSimpleText;
  bool FSimplePanel = false;
};

}  // namespace gui
