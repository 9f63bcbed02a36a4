/*
 * Shows one page at a time out of those whose parent is the notebook. Qt's child events keep
 * FPages, so setting a page's parent is what adds or removes it. SetPageIndex does the switching,
 * and only the shown page follows a resize, since the others get their geometry when shown.
 */
#include "ide/controls/component_notebook.h"

#include <QChildEvent>
#include <algorithm>

#include "core/base.h"

TTavikPage::TTavikPage() {
  setFocusPolicy(Qt::NoFocus);
  hide();
}

TTavikNotebook::TTavikNotebook(QWidget* Parent, TPageClass PageClass)
    : QWidget(Parent), FPageClass(std::move(PageClass)) {}

TTavikPage* TTavikNotebook::AddPage() {
  TTavikPage* page = FPageClass ? FPageClass() : new TTavikPage();
  page->setParent(this);  // joins FPages
  page->hide();
  // event() appended the page during setParent, so it is the last one, and adding a page also
  // shows it.
  SetPageIndex(GetPageCount() - 1);
  return page;
}

TTavikPage* TTavikNotebook::GetPage(int Index) const {
  if (Index < 0 || Index >= GetPageCount())
    RaiseTavikException("List index (%d) out of bounds", Index);
  return FPages[Index];
}

TTavikPage* TTavikNotebook::GetActivePage() const {
  return FPageIndex >= 0 && FPageIndex < GetPageCount() ? FPages[FPageIndex] : nullptr;
}

void TTavikNotebook::SetPageIndex(int Index) {
  if (Index < -1 || Index >= GetPageCount() || Index == FPageIndex) return;
  // Must come before FPageIndex changes, as GetActivePage reads it.
  if (TTavikPage* current = GetActivePage()) current->hide();
  FPageIndex = Index;
  if (TTavikPage* page = GetActivePage()) {
    page->setGeometry(rect());
    page->show();
  }
}

void TTavikNotebook::SetActivePage(TTavikPage* Page) {
  if (const int index = IndexOf(Page); index >= 0) SetPageIndex(index);
}

int TTavikNotebook::IndexOf(const TTavikPage* Page) const {
  auto found = std::find(FPages.begin(), FPages.end(), Page);
  return found == FPages.end() ? -1 : int(found - FPages.begin());
}

// With A, B and C and C shown at 2, removing A leaves C shown at 1. Removing a shown B shows A,
// and removing a shown first page shows none, even if others remain.
void TTavikNotebook::PageRemoved(int Index) {
  FPages.erase(FPages.begin() + Index);
  // The shown page stays shown when another goes; when the shown page goes,
  // the one before it is shown.
  if (Index < FPageIndex) {
    --FPageIndex;
  } else if (Index == FPageIndex) {
    FPageIndex = -1;
    SetPageIndex(Index - 1);
  }
}

bool TTavikNotebook::event(QEvent* Event) {
  if (Event->type() == QEvent::ChildAdded) {
    // The cast needs a finished page. TTavikPage takes no parent in its constructor, since a child
    // added during base construction would not yet be a TTavikPage.
    if (auto* page = dynamic_cast<TTavikPage*>(static_cast<QChildEvent*>(Event)->child());
        page != nullptr && IndexOf(page) < 0)
      FPages.push_back(page);
  } else if (Event->type() == QEvent::ChildRemoved) {
    // The child may be half destroyed: compare addresses only.
    const QObject* child = static_cast<QChildEvent*>(Event)->child();
    for (int i = 0; i < GetPageCount(); ++i)
      if (static_cast<QObject*>(FPages[i]) == child) {
        PageRemoved(i);
        break;
      }
  }
  return QWidget::event(Event);
}

void TTavikNotebook::resizeEvent(QResizeEvent*) {
  if (TTavikPage* page = GetActivePage()) page->setGeometry(rect());
}
