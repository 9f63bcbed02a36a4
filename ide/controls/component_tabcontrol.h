// Pages under a tab strip, kept in step with it: adding, activating,
// closing and moving tabs, captions and images. Each strip tab carries its
// page; a page finds its tab by searching the strip for itself.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "ide/controls/queuedcalls.h"

class QMenu;
class TManagedTavikSetting;
class TTavikImageList;
class TTavikTabControl;
class TTavikTabStrip;

class TTavikTab : public QWidget {
public:
  explicit TTavikTab(TTavikTabControl* TabControl);
  TTavikTabControl* GetTabControl() const { return FTabControl; }
  // Both go to the page's strip tab, when it has one.
  void SetImageIndex(int Index);
  void SetCaption(const std::string& Caption);

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  TTavikTabControl* FTabControl;
};

class TTavikTabControl : public QWidget {
public:
  // Makes the pages AddTab adds (script tabs, output tabs); null makes
  // plain TTavikTab pages.
  using TTabClass = std::function<TTavikTab*(TTavikTabControl*)>;

  // Images (not owned, may be null) are the strip's.
  TTavikTabControl(QWidget* Parent, TTabClass TabClass, const std::string& NewTabCaption,
                   TTavikImageList* Images = nullptr);
  ~TTavikTabControl() override;

  // '' takes NewTabCaption. The new tab becomes the active one.
  TTavikTab* AddTab(const std::string& Caption = "");
  // Through the strip, with its close events.
  void DeleteTab(TTavikTab* Tab);
  TTavikTab* GetTab(int Index) const;
  TTavikTab* GetActiveTab() const;
  void SetActiveTab(TTavikTab* Tab);
  int GetTabCount() const;
  int IndexOf(const TTavikTab* Tab) const;
  // Points in the strip's coordinates.
  TTavikTab* GetTabAt(int X, int Y) const;
  bool IsEmptySpaceAt(int X, int Y) const;
  void MoveTab(int FromIndex, int ToIndex);
  void SetDoubleClickAddsTab(bool Value);
  void SetMouseDragEnabled(bool Value);
  void SetShowCloseButtons(bool Value);
  bool IsClickingCloseButton() const;
  // Hides every other page, shows Tab and activates its strip tab.
  void ShowControl(TTavikTab* Tab);

  // max(image width, text height of "Tay") + 8 at 96 PPI.
  int CalculateTabHeight() const;

  TTavikTabStrip* Tabs;
  // Shown over tabs only; not owned.
  QMenu* PopupMenu = nullptr;
  std::string NewTabCaption;

  std::function<void(TTavikTabControl*, int FromIndex, int ToIndex)> OnTabMoved;
  std::function<void(TTavikTabControl*, TTavikTab* Tab, bool& CanClose, bool& CanContinue)> OnTabClose;
  std::function<void(TTavikTabControl*, TTavikTab* OldTab, TTavikTab* NewTab, bool& CanChange)> OnTabCanChange;
  std::function<void(TTavikTabControl*, TTavikTab* Tab)> OnTabChange;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;

private:
  friend class TTavikTab;
  static constexpr int BandHeight = 5;  // joins the active tab to the page
  void DoTabChanged();
  void DoTabClose(int Index, bool& CanClose, bool& CanContinue);
  void DoTabChangeQuery(int NewIndex, bool& CanChange);
  void DoTabMove(int FromIndex, int ToIndex);
  void DoContextPopup(const QPoint& MousePos, bool& Handled);
  void UpdateTabHeight();
  void PlacePage(TTavikTab* Page);

  TTabClass FTabClass;
  std::unique_ptr<TManagedTavikSetting> FImageSizeHandler;
  TQueuedCalls FQueued;
};
