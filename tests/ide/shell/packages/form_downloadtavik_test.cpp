#include "ide/shell/packages/form_downloadtavik.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <chrono>
#include <functional>
#include <thread>

#include "core/threading.h"
#include "ide/controls/component_treeview.h"
#include "package_fixture.h"

namespace {

TDownloadBuildList TwoBranches() {
  return {"main",
          {{"Build 1", "main", "73527ec1", {"linux/tavik.zip", "tavik%20gui.zip"}},
           {"Build 2", "dev", "0badc0de", {"dev.zip"}}}};
}

TDownloaderFormNode* At(TTavikTreeView& Tree, int Index) {
  return dynamic_cast<TDownloaderFormNode*>(Tree.Tree->topLevelItem(Index));
}

void Press(QWidget* Widget, Qt::Key Key) {
  QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier, Key == Qt::Key_Escape ? "\x1b" : "\r");
  QApplication::sendEvent(Widget, &press);
}

// Lets the window work until done() holds, at most TimeoutMs.
bool Pump(const std::function<bool()>& done, int TimeoutMs = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    DrainMainThreadQueue();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Shows the window and waits for the list it reads on showing: the fixture
// serves no README, so the error page ends the read. No reader may outlive
// the test.
void ShowAndLoad(TTavikDownloadTavikForm& Form) {
  Form.show();
  ASSERT_TRUE(Pump([&] { return Form.isVisible() && Form.Notebook1->currentWidget() == Form.ErrorPage; }));
}

}  // namespace

using DownloadFormTest = PackageTest;

TEST_F(DownloadFormTest, TheTreeShowsTheCurrentBranchUnlessAllAreAsked) {
  TavikSettings().General.BuildArchiveFilesURL->SetValue("https://files/");
  TTavikDownloadTavikForm form(nullptr, "73527ec");
  form.FillTree(TwoBranches());
  EXPECT_EQ(form.Notebook1->currentWidget(), form.MainPage);
  ASSERT_EQ(form.TreeView->Tree->topLevelItemCount(), 2);
  TDownloaderFormNode* build = At(*form.TreeView, 0);
  EXPECT_EQ(build->text(0).toStdString(), "Build 1 | main | 73527ec1");
  ASSERT_EQ(build->childCount(), 2);
  auto* file = dynamic_cast<TDownloaderFormNode*>(build->child(1));
  EXPECT_EQ(file->text(0).toStdString(), "tavik gui");
  EXPECT_EQ(file->URL, "https://files/tavik%20gui.zip");
  EXPECT_TRUE(build->isExpanded());

  EXPECT_FALSE(At(*form.TreeView, 0)->isHidden());
  EXPECT_TRUE(At(*form.TreeView, 1)->isHidden());
  form.ShowAllBranches(true);
  EXPECT_FALSE(At(*form.TreeView, 1)->isHidden());
  form.ShowAllBranches(false);
  EXPECT_TRUE(At(*form.TreeView, 1)->isHidden());
  EXPECT_FALSE(build->child(0)->isHidden());  // the shown build keeps its files

  // The running build and its files are tinted, others not.
  EXPECT_TRUE(form.IsTinted(*build));
  EXPECT_TRUE(form.IsTinted(*file));
  EXPECT_FALSE(form.IsTinted(*At(*form.TreeView, 1)));
}

TEST_F(DownloadFormTest, WithoutACurrentBranchEveryBuildShows) {
  TTavikDownloadTavikForm form(nullptr, "");
  TDownloadBuildList list = TwoBranches();
  list.CurrentBranch.clear();
  form.FillTree(list);
  form.ShowAllBranches(false);
  EXPECT_FALSE(At(*form.TreeView, 1)->isHidden());
  EXPECT_FALSE(form.IsTinted(*At(*form.TreeView, 0)));

  form.FillTree({});
  EXPECT_EQ(form.Notebook1->currentWidget(), form.ErrorPage);
}

// Return does what a double click does: the selected file downloads, a
// build's own node starts nothing. Escape closes the window.
TEST_F(DownloadFormTest, ReturnDownloadsTheSelectedFileAndEscapeCloses) {
  ServeZip("/build.zip", {{"tavik", "new binary"}}, Root);
  TavikSettings().General.BuildArchiveFilesURL->SetValue(URL("/"));
  TavikSettings().General.BuildArchiveReadmeURL->SetValue(URL("/readme"));
  TTavikDownloadTavikForm form(nullptr, "");
  form.FillTree({"", {{"Build", "main", "0badc0de", {"build.zip"}}}});
  TTavikTreeNode* build = form.TreeView->Tree->topLevelItem(0);
  const std::string idle = form.StatusLabel->text().toStdString();

  form.TreeView->SetSelected(build);
  Press(form.TreeView->Tree, Qt::Key_Return);
  Pump([] { return false; }, 200);
  EXPECT_EQ(form.StatusLabel->text().toStdString(), idle);

  form.TreeView->SetSelected(build->child(0));
  Press(form.TreeView->Tree, Qt::Key_Return);
  EXPECT_TRUE(Pump([&] { return form.StatusLabel->text() == "Downloaded: tavik_0badc0de"; }))
      << form.StatusLabel->text().toStdString();
  EXPECT_EQ(TTavikFile::FileRead(Program + "tavik_0badc0de"), "new binary");

  ShowAndLoad(form);
  Press(form.TreeView->Tree, Qt::Key_Escape);
  EXPECT_TRUE(form.isHidden());
}

// It opens centred on the main window, not at the screen's corner.
TEST_F(DownloadFormTest, OpensCentredOnTheMainWindow) {
  TavikSettings().General.BuildArchiveReadmeURL->SetValue(URL("/readme"));
  QWidget main;
  main.setGeometry(200, 150, 1000, 700);
  main.show();
  TTavikDownloadTavikForm form(&main, "");
  ShowAndLoad(form);
  EXPECT_EQ(form.frameGeometry().center(), main.frameGeometry().center());
}
