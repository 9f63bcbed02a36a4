// A stack of pages without a strip, of which one (or none) is shown.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

class TTavikNotebook;

// Hidden until its notebook shows it; fills the notebook.
class TTavikPage : public QWidget {
public:
  TTavikPage();
};

class TTavikNotebook : public QWidget {
public:
  // Makes the pages AddPage adds; null makes plain TTavikPage pages.
  using TPageClass = std::function<TTavikPage*()>;
  explicit TTavikNotebook(QWidget* Parent = nullptr, TPageClass PageClass = nullptr);

  TTavikPage* AddPage();
  // Raises the list's index error out of range.
  TTavikPage* GetPage(int Index) const;
  int GetPageCount() const { return int(FPages.size()); }
  // Null when PageIndex is out of range.
  TTavikPage* GetActivePage() const;
  int PageIndex() const { return FPageIndex; }
  // -1 shows none; other indexes out of range and the current one do nothing.
  void SetPageIndex(int Index);
  // Pages of other notebooks do nothing.
  void SetActivePage(TTavikPage* Page);
  int IndexOf(const TTavikPage* Page) const;

protected:
  // A page joins when its parent becomes the notebook and leaves when it
  // gets another parent or goes.
  bool event(QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  void PageRemoved(int Index);

  TPageClass FPageClass;
  std::vector<TTavikPage*> FPages;
  int FPageIndex = -1;
};
