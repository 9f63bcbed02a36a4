// The main window's seven menus on the owner-drawn menu bar, driven from the
// keyboard, with the File, Edit and Script items kept in step with the tool
// bar and the current editor.
#pragma once

#include <QObject>
#include <memory>
#include <vector>

class QKeyEvent;
class TManagedEvent;
class TTavikMenuBar;

// What a key does to the bar's hot title (-1: none) of Count titles: the
// new hot index, and whether the key is swallowed. Enter on a hot title
// opens its menu (Open set).
struct TMenuBarKeyResult {
  int HotIndex;
  bool Swallow;
  bool Open;
};
TMenuBarKeyResult MenuBarKey(int Key, int HotIndex, int Count);

class TTavikMainMenuBar : public QObject {
public:
  TTavikMainMenuBar();
  ~TTavikMainMenuBar() override;

  TTavikMenuBar* MenuBar;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void UpdateItems(bool ScriptItems, bool FileItems);
  std::vector<std::unique_ptr<TManagedEvent>> FEvents;
};

extern TTavikMainMenuBar* TavikMainMenuBar;
void RegisterTavikMainMenuBar();
