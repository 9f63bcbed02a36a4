/*
 * Tests the file tree on a real folder with a link that leads back into it. Making the form starts
 * a listing that finishes later, so the fixture and the refresh test keep running the main
 * thread's queue and Qt's events until Updating is false. After that the nodes are looked up by
 * path to check images, hints, mask filtering and the popup menu. The last test hands the form to
 * a docking main window and checks the fitted width.
 */
#include "ide/shell/form_filebrowser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <filesystem>

#include "core/fs.h"
#include "core/settings.h"
#include "core/threading.h"
#include "ide/controls/component_treeview.h"
#include "ide/ide_events.h"
#include "ide/shell/dockinghelpers.h"

namespace {

namespace fs = std::filesystem;

// root/top.txt, root/a/x.tavik, root/a/b/y.TAVIK, root/a/b/z.inc and
// root/a/b/loop, a link back to root/a.
class FileBrowser : public ::testing::Test {
protected:
  void SetUp() override {
    // The order matters: settings and the IDE events exist before the form is made, and TearDown
    // frees them in reverse, after the form.
    CreateTavikSettings();
    Root = Dir.path().toStdString() + "/";
    fs::create_directories(Root + "a/b");
    for (const char* file : {"top.txt", "a/x.tavik", "a/b/y.TAVIK", "a/b/z.inc"})
      ASSERT_TRUE(TTavikFile::FileWrite(Root + file, "text"));
    fs::create_directory_symlink(Root + "a", Root + "a/b/loop");
    TavikIDEEvents = new TTavikIDEEvents();
    Form = std::make_unique<TTavikFileBrowserForm>(nullptr, Root);
    EXPECT_TRUE(Form->Updating());  // the listing starts with the window
    // No event loop runs in a test, so the wait has to do both jobs itself, or the listing could
    // not be completed.
    while (Form->Updating()) {
      DrainMainThreadQueue();
      QApplication::processEvents();
    }
  }
  void TearDown() override {
    Form.reset();
    delete TavikIDEEvents;
    TavikIDEEvents = nullptr;
    FreeTavikSettings();
  }
  // Takes a path relative to the root, with a slash at the end for folders, as in "a/b/". Returns
  // null when no node has that path.
  TTavikFileBrowserNode* Find(const std::string& Path) {
    TTavikFileBrowserNode* found = nullptr;
    Form->TreeView->ForEachNode([&](TTavikTreeNode* Node) {
      if (auto* n = dynamic_cast<TTavikFileBrowserNode*>(Node); n && n->Path == Root + Path) found = n;
    });
    return found;
  }
  QTemporaryDir Dir;
  std::string Root;
  std::unique_ptr<TTavikFileBrowserForm> Form;
};

TEST_F(FileBrowser, ListsTheTreeOnceThroughALinkLoop) {
  EXPECT_EQ(Form->TreeView->Tree->topLevelItemCount(), 1);
  EXPECT_EQ(Form->TreeView->GetCount(), 8);  // root, a, b, loop and four files
  TTavikFileBrowserNode* loop = Find("a/b/loop/");
  // The link is shown as a folder but not entered, as its target root/a is already listed.
  // Entering it would bring a/b/loop up again without end.
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->childCount(), 0);
  EXPECT_TRUE(loop->IsDirectory);
  // 42 is used for the folder, 40 for the .tavik script and 41 for other files. The test for the
  // extension respects case, so y.TAVIK counts as an ordinary file.
  const struct {
    const char* Path;
    int Image;
  } images[] = {{"a/", 42}, {"a/x.tavik", 40}, {"a/b/y.TAVIK", 41}, {"top.txt", 41}};
  for (const auto& c : images) {
    TTavikFileBrowserNode* node = Find(c.Path);
    ASSERT_NE(node, nullptr) << c.Path;
    EXPECT_EQ(node->data(0, Qt::UserRole + 1).toInt(), c.Image) << c.Path;  // the tree's image index
  }
  // Entries directly under the root have no hint; a deeper one shows its path from the root.
  EXPECT_EQ(Form->NodeHint(Find("a/")), "");
  EXPECT_EQ(Form->NodeHint(Find("top.txt")), "");
  EXPECT_EQ(Form->NodeHint(Find("a/b/y.TAVIK")), "a/b/y.TAVIK");

  // A second refresh while one runs starts nothing.
  Form->Refresh();
  Form->Refresh();
  while (Form->Updating()) {
    DrainMainThreadQueue();
    QApplication::processEvents();
  }
  EXPECT_EQ(Form->TreeView->GetCount(), 8);
}

TEST_F(FileBrowser, MaskFilterAndMenu) {
  TavikSettings().General.FileBrowserMasks->SetValue(true);
  EXPECT_TRUE(Form->PopupMenu_UseFileMaskFiltering->isChecked());
  // Masks are separated by semicolons. *.tavik finds x.tavik and y.TAVIK, and *.INC finds z.inc.
  // The folders above a match stay visible, the root being the empty path in the list, while
  // top.txt and the loop link are hidden.
  Form->TreeView->SetFilter("*.tavik;*.INC");
  Form->TreeView->Filter();
  std::vector<std::string> shown;
  Form->TreeView->ForEachNode([&](TTavikTreeNode* Node) {
    if (!Node->isHidden()) shown.push_back(static_cast<TTavikFileBrowserNode*>(Node)->Path.substr(Root.size()));
  });
  std::sort(shown.begin(), shown.end());
  // Masks ignore case, unlike the script image's extension test.
  EXPECT_EQ(shown, (std::vector<std::string>{"", "a/", "a/b/", "a/b/y.TAVIK", "a/b/z.inc", "a/x.tavik"}));
  // Without a filter the tree goes back to its resting state, with the root open and the folder a
  // closed.
  Form->TreeView->SetFilter("");
  Form->TreeView->Filter();
  EXPECT_TRUE(Form->TreeView->Tree->topLevelItem(0)->isExpanded());
  EXPECT_FALSE(Find("a/")->isExpanded());

  Form->TreeView->SetSelected(Find("a/"));
  // Adjusts the menu to the selected node, so it is called after each new selection. A folder can
  // be opened externally but not in the editor, and its caption leaves out the final slash.
  Form->PopupPopup();
  EXPECT_FALSE(Form->PopupMenu_Open->isEnabled());
  EXPECT_TRUE(Form->PopupMenu_OpenExternally->isEnabled());
  EXPECT_EQ(Form->PopupMenu_OpenExternally->text().toStdString(), "Open Externally \"a\"");
  Form->TreeView->SetSelected(Find("a/x.tavik"));
  Form->PopupPopup();
  EXPECT_TRUE(Form->PopupMenu_Open->isEnabled());
  EXPECT_EQ(Form->PopupMenu_Open->text().toStdString(), "Open \"x.tavik\"");
}

// Docked on either side of the editor, a double-click on the separator
// between them makes the window as wide as its tree needs.
TEST_F(FileBrowser, ASeparatorDoubleClickFitsTheDockToTheTree) {
  QMainWindow main;
  TTavikDocking docking(&main);
  main.setCentralWidget(new QWidget());
  main.resize(900, 600);
  // Releasing the pointer keeps the fixture from deleting the form a second time; the reset in
  // TearDown then has nothing to do.
  TTavikFileBrowserForm* form = Form.release();  // the main window owns it now
  TTavikDockSite* site = docking.MakeDockable(form, "FileBrowser", "File Browser", nullptr);
  const int extent = main.style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, &main);
  const struct {
    Qt::DockWidgetArea Area;
    bool SeparatorOnLeft;
  } cases[] = {{Qt::RightDockWidgetArea, true}, {Qt::LeftDockWidgetArea, false}};
  for (const auto& c : cases) {
    main.addDockWidget(c.Area, site);
    site->show();
    main.show();
    // The dock is made far wider than the tree needs. The assertion below makes sure of at least
    // 50 pixels to spare, or a double-click that did nothing could pass.
    main.resizeDocks({site}, {400}, Qt::Horizontal);
    QApplication::processEvents();
    ASSERT_GT(form->width(), form->TreeView->GetContentWidth() + 50);
    const QRect bounds = site->geometry();
    // Aims at the middle of the gap beside the dock. With an extent of 4 the point lies 3 pixels
    // outside the dock's edge, to its left when docked right and to its right when docked left.
    const QPoint at(c.SeparatorOnLeft ? bounds.left() - extent / 2 - 1 : bounds.right() + extent / 2 + 1,
                    bounds.center().y());
    // The main window draws its separators itself, so no child widget lies under one. For the same
    // reason the click is sent to the main window.
    ASSERT_EQ(main.childAt(at), nullptr) << "not on the separator";
    QMouseEvent click(QEvent::MouseButtonDblClick, at, main.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&main, &click);
    QApplication::processEvents();
    EXPECT_EQ(form->width(), form->TreeView->GetContentWidth()) << (c.SeparatorOnLeft ? "right dock" : "left dock");
  }
}

}  // namespace
