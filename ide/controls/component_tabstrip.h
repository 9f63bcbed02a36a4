// A flat strip of tabs with variable widths: captions with optional
// images and close buttons, hover, click to activate (after a query), drag
// to reorder, double click on the empty area, and a hit test that tells a
// tab, its close button and the empty area apart.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "image/colormath.h"

class TTavikImageList;

struct TTavikStripTab {
  std::string Caption;
  void* Object = nullptr;  // what the tab stands for; not owned
  int ImageIndex = -1;
};

class TTavikTabStrip : public QWidget {
public:
  // What the hit test answers for the strip area right of the last tab.
  static constexpr int EmptySpace = -20;

  explicit TTavikTabStrip(QWidget* Parent = nullptr);

  int TabCount() const { return int(FTabs.size()); }
  const TTavikStripTab& Tab(int Index) const { return FTabs[Index]; }
  TTavikStripTab& Tab(int Index) { return FTabs[Index]; }
  void AddTab(const TTavikStripTab& Tab);
  // Runs the close events; false when the tab stays.
  bool DeleteTab(int Index);
  int FindObject(const void* Object) const;
  int TabIndex() const { return FTabIndex; }
  // Out of range and unchanged indexes do nothing; else OnTabChanged.
  void SetTabIndex(int Index);
  void MoveTab(int From, int To);
  void SetCaption(int Index, const std::string& Caption);
  void SetImageIndex(int Index, int ImageIndex);

  // A tab index, EmptySpace right of the tabs, -1 outside the strip.
  int HitTest(const QPoint& P) const;
  bool IsOverCloseButton(int Index, const QPoint& P) const;
  QRect TabRect(int Index) const;
  // How far the tabs are scrolled left: when they overflow the strip, the
  // active one is kept in view.
  int ScrollOffset() const { return FScroll; }
  // The press in progress started on a close button.
  bool IsClickingCloseButton() const { return FClickingClose; }

  TTavikImageList* Images = nullptr;  // not owned
  int TabHeight = 24;
  int SpaceBeforeText = 12, SpaceAfterText = 12, SpaceBetweenIconCaption = 2;
  bool ShowCloseButtons = true;
  bool DoubleClickAddsTab = true;
  bool MouseDragEnabled = true;
  TColor ColorBg, ColorFont, ColorTabActive, ColorTabOver, ColorCloseX, ColorSeparator;

  std::function<void(TTavikTabStrip*)> OnTabChanged;
  std::function<void(TTavikTabStrip*)> OnTabPlusClick;
  std::function<void(TTavikTabStrip*, int Index, bool& CanClose, bool& CanContinue)> OnTabClose;
  std::function<void(TTavikTabStrip*, int NewIndex, bool& CanChange)> OnTabChangeQuery;
  std::function<void(TTavikTabStrip*, int From, int To)> OnTabMove;
  std::function<void(TTavikTabStrip*, QMouseEvent*)> OnTabMouseDown, OnTabMouseUp, OnTabMouseMove;
  std::function<void(TTavikTabStrip*)> OnTabMouseLeave;
  // Handled false lets the strip's own menu (none) show.
  std::function<void(TTavikTabStrip*, const QPoint& At, bool& Handled)> OnContextPopup;

  QSize sizeHint() const override { return {100, TabHeight}; }

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  // Scrolls as little as brings the active tab into view (when asked), and
  // never further than the last tab's right edge.
  void ScrollToActive(bool KeepActiveInView = true);
  int TabWidth(int Index) const;
  int ImageWidth() const;
  QRect CloseRect(int Index) const;

  std::vector<TTavikStripTab> FTabs;
  int FTabIndex = -1;
  int FScroll = 0;
  int FHotIndex = -1;
  int FDragIndex = -1;
  bool FClickingClose = false;
};
