// Controls over widgets they do not own: they never free the widget, follow
// what its owner does to it, and keep working on a stand-in once it is gone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <cstdlib>

#include "ide/widgets/gui_application.h"
#include "ide/widgets/gui_borrowed.h"

using namespace gui;

namespace {

class GuiBorrowed : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EnsureApplication();
  }
};

TEST_F(GuiBorrowed, ListFollowsItsOwnerAndIsNeverFreed) {
  QWidget owner;
  auto* list = new QListWidget(&owner);
  list->setGeometry(3, 4, 50, 60);
  list->addItem("one");
  QPointer<QListWidget> alive(list);
  {
    TBorrowedListBox borrowed(nullptr, list);
    EXPECT_TRUE(borrowed.Borrowing());
    EXPECT_EQ(borrowed.Items().Count(), 1);
    list->addItem("two");  // the owner changes its rows
    EXPECT_EQ(borrowed.Items().ToStringArray(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(borrowed.Left(), 3);
    EXPECT_EQ(borrowed.Height(), 60);
    list->setGeometry(5, 6, 20, 30);
    EXPECT_EQ(borrowed.Width(), 20);
    borrowed.Items().Add("three");  // and so may the script
    EXPECT_EQ(list->count(), 3);
    borrowed.Hide();
    EXPECT_TRUE(list->isHidden());
  }
  ASSERT_FALSE(alive.isNull());
  list->addItem("four");  // nothing of the freed control listens any more
  EXPECT_EQ(list->count(), 4);
}

TEST_F(GuiBorrowed, ButtonForgetsAWidgetThatIsDestroyed) {
  auto* widget = new QWidget;
  std::string caption = "Press";
  int clicks = 0;
  TBorrowedButton button(nullptr, widget,
                         {[&caption] { return caption; }, [&caption](const std::string& c) { caption = c; },
                          [&clicks] { ++clicks; }});
  button.SetCaption("Go");
  EXPECT_EQ(button.Caption(), "Go");
  button.Click();
  EXPECT_EQ(clicks, 1);
  delete widget;
  EXPECT_FALSE(button.Borrowing());
  // On its stand-in now: the hooks, which reach the gone widget, stay unused.
  button.SetCaption("Later");
  button.Click();
  EXPECT_EQ(caption, "Go");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button.Caption(), "Later");
  EXPECT_FALSE(button.Visible());
}

}  // namespace
