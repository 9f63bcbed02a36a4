// A bar of titles, each dropping an ordinary popup menu, with hot tracking:
// while a menu is open, pointing at another title closes it and opens that
// title's menu.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "ide/controls/queuedcalls.h"

class QMenu;
class QTimer;

struct TTavikMenuBarItem {
  std::string Text;
  // Both edges belong to the title.
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  QMenu* Menu = nullptr;  // not owned
};

class TTavikMenuBar : public QWidget {
public:
  explicit TTavikMenuBar(QWidget* Parent = nullptr);
  ~TTavikMenuBar() override;

  // A menu already on the bar is not added again.
  void AddMenu(const std::string& Title, QMenu* Menu);
  std::vector<QMenu*> GetMenus() const;
  int MenuCount() const { return int(FMenuItems.size()); }
  const std::vector<TTavikMenuBarItem>& MenuItems() const { return FMenuItems; }

  int HotIndex() const { return FHotIndex; }
  int PopupIndex() const { return FPopupIndex; }
  // -1 keeps the open menu's title hot.
  void SetHotIndex(int Index);
  void OpenMenu(int Index);
  // OpenMenu from the main loop's queue, after the current event.
  void OpenMenuAsync(int Index);
  // Runs now what the bar queued for earlier events (the reset after a
  // menu closed, a switch by the pointer), so that a key comes after them.
  void RunQueued() { FQueued.RunAll(); }
  // The first title whose columns hold X, with Y inside the bar; -1 if none.
  int IndexAt(int X, int Y) const;

  // One tracking step with the pointer at P (client coordinates); the
  // timer takes the pointer's position.
  void TrackAt(const QPoint& P);
  QTimer* TrackTimer;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void changeEvent(QEvent* Event) override;

private:
  void MeasureTitles();
  void DoMenuClosed();
  void ResetMenuState();

  std::vector<TTavikMenuBarItem> FMenuItems;
  TQueuedCalls FQueued;
  int FHotIndex = -1;
  int FPopupIndex = -1;
};
