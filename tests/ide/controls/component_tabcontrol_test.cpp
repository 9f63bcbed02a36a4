/*
 * Drives the tab control and the notebook from outside, with synthetic mouse events and direct
 * calls, and checks what they report back through their callbacks. The tab tests share a fixture
 * that hosts one control in a shown window and logs the caption of the tab each change reports.
 * Clicks go to the control's strip, whose TabRect gives the coordinates to aim at, while pages are
 * checked by their visibility. Closing the active tab queues the next activation, so a test must
 * run the event loop before it looks at the result. The notebook test needs no fixture and covers
 * pages that join or leave by a change of Qt parent.
 */
#include "ide/controls/component_tabcontrol.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

#include "core/settings.h"
#include "ide/controls/component_notebook.h"
#include "ide/controls/component_tabstrip.h"
#include "ide/controls/fonthelpers.h"
#include "ide/widgets/gui_application.h"

namespace {

// sendEvent delivers before it returns, so a test can check the effect on its next line. A release
// carries no held button, because Qt reports the button state after the event.
void Mouse(QWidget* W, QEvent::Type Type, QPoint At, Qt::MouseButton Button = Qt::LeftButton) {
  QMouseEvent e(Type, At, W->mapToGlobal(At), Button, Type == QEvent::MouseButtonRelease ? Qt::NoButton : Button,
                Qt::NoModifier);
  QApplication::sendEvent(W, &e);
}

void ClickAt(QWidget* W, QPoint At) {
  Mouse(W, QEvent::MouseButtonPress, At);
  Mouse(W, QEvent::MouseButtonRelease, At);
}

// The strip lays tabs out anew when they move or scroll, so take the centre just before each use
// instead of keeping it.
QPoint TabCentre(TTavikTabControl& C, int Index) { return C.Tabs->TabRect(Index).center(); }

struct TabControlTest : ::testing::Test {
  QWidget Window;
  // Window is the Qt parent and deletes the control, so the fixture has no teardown of its own.
  TTavikTabControl* Control = new TTavikTabControl(&Window, nullptr, "Untitled");
  std::vector<std::string> Changes;
  void SetUp() override {
    Control->OnTabChange = [this](TTavikTabControl*, TTavikTab* Tab) {
      // A change to no tab is logged as "-", which keeps it apart from a tab with an empty
      // caption.
      Changes.push_back(Tab == nullptr ? "-" : Tab->windowTitle().toStdString());
    };
    Control->SetShowCloseButtons(false);
    Window.resize(600, 300);
    Control->resize(600, 300);
    Window.show();
  }
};

TEST_F(TabControlTest, AddActivateAndClose) {
  // An empty caption falls back to the default given to the constructor, here "Untitled".
  TTavikTab* a = Control->AddTab("");
  EXPECT_EQ(Changes, std::vector<std::string>{"Untitled"});  // the first tab reports too
  TTavikTab* b = Control->AddTab("B");
  TTavikTab* c = Control->AddTab("C");
  EXPECT_EQ(Control->GetActiveTab(), c);
  EXPECT_TRUE(c->isVisible());
  EXPECT_FALSE(a->isVisible());
  // With three tabs the valid indexes are 0 to 2; the neighbours on both sides give null instead
  // of failing.
  EXPECT_EQ(Control->GetTab(-1), nullptr);
  EXPECT_EQ(Control->GetTab(3), nullptr);
  Control->SetActiveTab(nullptr);
  EXPECT_EQ(Control->GetActiveTab(), c);
  EXPECT_EQ(Control->GetTabAt(TabCentre(*Control, 1).x(), 5), b);

  // A tab that refuses stays, with its page; one that agrees goes.
  bool allow = false;
  // The handler reads allow by reference, so flipping the variable later changes its answer
  // without installing a new handler.
  Control->OnTabClose = [&](TTavikTabControl*, TTavikTab*, bool& CanClose, bool&) { CanClose = allow; };
  Control->DeleteTab(b);
  EXPECT_EQ(Control->GetTabCount(), 3);
  allow = true;
  // b is made active first, so that deleting it forces the control to choose a successor; c, which
  // followed it, takes over.
  Control->SetActiveTab(b);
  Control->DeleteTab(b);
  ASSERT_EQ(Control->GetTabCount(), 2);
  QApplication::processEvents();  // the queued re-activation
  EXPECT_EQ(Control->GetActiveTab(), c);
  EXPECT_TRUE(c->isVisible());
  EXPECT_EQ(Changes.back(), "C");

  // A query can refuse a change; clicking a tab otherwise activates it.
  bool canChange = false;
  // Both clicks below ask the same question, from c to a, because the refused first one leaves c
  // active.
  Control->OnTabCanChange = [&](TTavikTabControl*, TTavikTab* Old, TTavikTab* New, bool& CanChange) {
    EXPECT_EQ(Old, c);
    EXPECT_EQ(New, a);
    CanChange = canChange;
  };
  ClickAt(Control->Tabs, TabCentre(*Control, 0));
  EXPECT_EQ(Control->GetActiveTab(), c);
  canChange = true;
  ClickAt(Control->Tabs, TabCentre(*Control, 0));
  EXPECT_EQ(Control->GetActiveTab(), a);
  EXPECT_TRUE(a->isVisible() && !c->isVisible());

  // Dragging a tab onto another moves it there.
  Control->OnTabCanChange = nullptr;
  // The order is now a, c. The press activates c and the release over tab 0 moves it there. The
  // query handler had to go first, since its expectations name c as the old tab and a as the new
  // one.
  Mouse(Control->Tabs, QEvent::MouseButtonPress, TabCentre(*Control, 1));
  Mouse(Control->Tabs, QEvent::MouseButtonRelease, TabCentre(*Control, 0));
  EXPECT_EQ(Control->GetTab(0), c);
  EXPECT_EQ(Control->GetActiveTab(), c);
  // Turns c, a back into a, c, so that index 0 means a in the checks below.
  Control->MoveTab(1, 0);
  Control->SetActiveTab(a);

  a->SetCaption("Renamed");
  EXPECT_EQ(Control->Tabs->Tab(0).Caption, "Renamed");
  // No tab has index -1, so a handler that did not run would show up in the comparison.
  std::pair<int, int> moved{-1, -1};
  Control->OnTabMoved = [&](TTavikTabControl*, int From, int To) { moved = {From, To}; };
  // The active tab is followed as a tab and not as a position: a goes from index 0 to 1 and stays
  // active.
  Control->MoveTab(0, 1);
  EXPECT_EQ(moved, std::make_pair(0, 1));
  EXPECT_EQ(Control->GetTab(1), a);
  EXPECT_EQ(Control->GetActiveTab(), a);
}

TEST_F(TabControlTest, EmptyAreaAndMenus) {
  Control->AddTab("One");
  const int end = Control->Tabs->TabRect(0).right() + 10;
  EXPECT_TRUE(Control->IsEmptySpaceAt(end, 5));
  EXPECT_FALSE(Control->IsEmptySpaceAt(2, 5));
  // The free area answers with -20, a negative value that cannot be mistaken for a tab index.
  EXPECT_EQ(Control->Tabs->HitTest(QPoint(end, 5)), -20);
  Mouse(Control->Tabs, QEvent::MouseButtonDblClick, QPoint(end, 5));
  EXPECT_EQ(Control->GetTabCount(), 2);
  EXPECT_EQ(Control->GetTab(1)->windowTitle(), "Untitled");
  Control->SetDoubleClickAddsTab(false);
  // The second tab may now cover the earlier point, so this one is taken near the right edge, 5
  // pixels from the end.
  Mouse(Control->Tabs, QEvent::MouseButtonDblClick, QPoint(Control->width() - 5, 5));
  EXPECT_EQ(Control->GetTabCount(), 2);

  QMenu menu;
  menu.addAction("Close");
  Control->PopupMenu = &menu;
  auto rightClick = [&](QPoint At) {
    QContextMenuEvent e(QContextMenuEvent::Mouse, At, Control->Tabs->mapToGlobal(At));
    QApplication::sendEvent(Control->Tabs, &e);
    return e.isAccepted();
  };
  EXPECT_TRUE(rightClick(QPoint(Control->width() - 5, 5)));  // handled, but no menu
  EXPECT_FALSE(menu.isVisible());
  // The event returns while the menu is still open, which is why its visibility can be checked
  // here.
  EXPECT_TRUE(rightClick(TabCentre(*Control, 0)));
  EXPECT_TRUE(menu.isVisible());
  menu.hide();

  // Close buttons close through the same events.
  Control->SetShowCloseButtons(true);
  // Read after the close buttons are switched on, so that the rectangle belongs to the layout that
  // includes them.
  const QRect tab = Control->Tabs->TabRect(1);
  QPoint cross;
  // Walks the middle pixel row of the tab and keeps the last hit. A null QPoint is (0, 0), which
  // tab 1 cannot contain because tab 0 lies to its left, so it can stand for "not found".
  for (int x = tab.left(); x <= tab.right(); ++x)
    if (Control->Tabs->IsOverCloseButton(1, QPoint(x, tab.center().y()))) cross = QPoint(x, tab.center().y());
  ASSERT_FALSE(cross.isNull());
  ClickAt(Control->Tabs, cross);
  EXPECT_EQ(Control->GetTabCount(), 1);
}

// Tabs that overflow the strip scroll so that the active one is in view,
// and a click reaches the tab drawn under it.
TEST_F(TabControlTest, TheActiveTabStaysInViewWhenTabsOverflow) {
  Control->resize(200, 300);
  for (int i = 0; i < 12; i++) Control->AddTab("Tab " + std::to_string(i));
  TTavikTabStrip* strip = Control->Tabs;
  ASSERT_GT(strip->ScrollOffset(), 0);  // they do not fit
  // Goes from the right end to the middle, to the left end and back, so the strip has to scroll in
  // both directions.
  for (const int active : {11, 5, 0, 11}) {
    Control->SetActiveTab(Control->GetTab(active));
    const QRect tab = strip->TabRect(active);
    EXPECT_GE(tab.left(), 0) << active;
    EXPECT_LE(tab.right(), strip->width() - 1) << active;
    EXPECT_EQ(strip->HitTest(tab.center()), active) << active;
  }
  // While tabs overflow, the last one ends flush with the strip, leaving no gap behind it.
  EXPECT_EQ(strip->TabRect(11).right(), strip->width() - 1);
  // Widened until all fit, the strip shows them from the first.
  Control->resize(2000, 300);
  EXPECT_EQ(strip->ScrollOffset(), 0);
  EXPECT_EQ(strip->TabRect(0).left(), 0);
}

TEST_F(TabControlTest, TabHeight) {
  QFont font = Control->font();
  font.setPointSize(GetFontSize(Control, 0));
  const int text = QFontMetrics(font).height();
  // The taller of image and text counts, plus 8: with a text height of 15 this is max(16, 15) + 8
  // = 24.
  EXPECT_EQ(Control->CalculateTabHeight(), std::max(16, text) + 8);
  CreateTavikSettings();
  {
    // Built once the settings exist, so that it follows the change below, and scoped so that it is
    // gone before they are freed. A size of 40 with text of 15 gives 48.
    TTavikTabControl watched(nullptr, nullptr, "");
    TavikSettings().General.CustomImageSize->SetValue(int64_t(40));
    EXPECT_EQ(watched.Tabs->TabHeight, std::max(40, text) + 8);
  }
  FreeTavikSettings();
}

TEST(Notebook, PagesComeAndGo) {
  TTavikNotebook book;
  book.resize(200, 100);
  book.show();
  TTavikPage* a = book.AddPage();
  TTavikPage* b = book.AddPage();
  TTavikPage* c = book.AddPage();
  EXPECT_EQ(book.PageIndex(), 2);
  EXPECT_TRUE(c->isVisible());
  EXPECT_EQ(c->geometry(), book.rect());
  book.SetActivePage(b);
  EXPECT_TRUE(b->isVisible() && !c->isVisible());
  for (int index : {5, -2, 1}) {  // out of range and the current index do nothing
    book.SetPageIndex(index);
    EXPECT_EQ(book.PageIndex(), 1);
  }
  // A page that belongs to no notebook cannot become the active one; the call leaves b shown.
  TTavikPage stranger;
  book.SetActivePage(&stranger);
  EXPECT_EQ(book.GetActivePage(), b);

  b->setParent(nullptr);  // the shown page leaves: the one before shows
  EXPECT_EQ(book.GetPageCount(), 2);
  EXPECT_EQ(book.GetActivePage(), a);
  EXPECT_TRUE(a->isVisible());
  // b has had no parent since it left the book, so the test must delete it itself.
  delete b;
  delete c;  // a page that is not shown goes: the shown one stays
  EXPECT_EQ(book.GetActivePage(), a);
  // Unlike -2 above, -1 is accepted and means that no page is shown.
  book.SetPageIndex(-1);
  EXPECT_EQ(book.GetActivePage(), nullptr);
  EXPECT_FALSE(a->isVisible());
  // a alone is left at index 0. GetPage throws for an index that SetPageIndex would ignore.
  EXPECT_THROW(book.GetPage(1), ETavikException);

  TTavikNotebook other;
  // Changing the parent is enough to move a page: one book drops it and the other lists it.
  a->setParent(&other);
  EXPECT_EQ(book.GetPageCount(), 0);
  EXPECT_EQ(other.IndexOf(a), 0);
}

}  // namespace
