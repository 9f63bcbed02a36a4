/*
 * Checks the form that lists example scripts in a tree, previews the chosen one in a read-only
 * editor and opens it in a new script tab. The plain tests cover the caption rule and the built-in
 * resources; the fixture tests then build on both, comparing the tree with captions computed from
 * those resources. Choosing a node fills or hides the preview, and opening takes what is
 * previewed, so a test selects first and opens second. Showing the form clears the selection, so a
 * choice meant to be opened has to come after show().
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "core/fs.h"
#include "core/settings.h"
#include "ide/controls/component_buttonpanel.h"
#include "ide/controls/component_edit.h"
#include "ide/controls/component_treeview.h"
#include "ide/editor/editor.h"
#include "ide/shell/form_openexample.h"
#include "ide/shell/form_tabs.h"
#include "ide/shell/ide_tab.h"

namespace {

// The macro has to expand to a string literal, since it is joined to the next one at compile time.
// The trailing slash matters because file names are appended directly.
const std::string ExamplesFolder = TAVIK_TEST_SOURCE_DIR "/../../../examples/ide/";

std::vector<std::string> Captions(QTreeWidgetItem* Group) {
  std::vector<std::string> captions;
  for (int i = 0; i < Group->childCount(); i++) captions.push_back(Group->child(i)->text(0).toStdString());
  return captions;
}

// The pointers belong to the form's tree, so they are usable only while the form and those nodes
// exist.
std::vector<QTreeWidgetItem*> Groups(const TTavikOpenExampleForm& Form) {
  std::vector<QTreeWidgetItem*> groups;
  for (int i = 0; i < Form.TreeView->Tree->topLevelItemCount(); i++) groups.push_back(Form.TreeView->Tree->topLevelItem(i));
  return groups;
}

// Returns null when no group has the caption. Two matches fail the test but do not stop it, and
// the last one is returned, so callers that expect duplicates count the groups themselves.
QTreeWidgetItem* TopLevel(const TTavikOpenExampleForm& Form, const std::string& Caption) {
  QTreeWidgetItem* found = nullptr;
  for (QTreeWidgetItem* node : Groups(Form))
    if (node->text(0).toStdString() == Caption) {
      EXPECT_EQ(found, nullptr) << "two groups " << Caption;
      found = node;
    }
  return found;
}

// The prefix is dropped, each '-' or '_' becomes one space, and each word gets a capital followed
// by lower case. Separators are not merged: "a-b__c" gives "A B  C" with two spaces. A bare prefix
// gives an empty caption.
TEST(ExampleCaption, FollowsTheNamingRule) {
  const std::pair<const char*, const char*> cases[] = {
      {"EXAMPLE_FORM_DRAGABLE_PANEL", "Form Dragable Panel"},
      {"EXAMPLE_ASYNCMOUSE", "Asyncmouse"},
      {"EXAMPLE_my-own_SCRIPT", "My Own Script"},
      {"EXAMPLE_a-b__c", "A B  C"},
      {"EXAMPLE_", ""},
  };
  for (const auto& [name, caption] : cases) EXPECT_EQ(ExampleCaption(name), caption) << name;
}

// The built-in set, in resource-name order, each holding its file's text.
TEST(ExampleResources, AreTheExampleFilesInNameOrder) {
  const std::pair<const char*, const char*> expected[] = {
      {"EXAMPLE_ARRAY", "array"},
      {"EXAMPLE_ASYNCMOUSE", "asyncmouse"},
      {"EXAMPLE_CLUSTER_POINTS", "cluster_points"},
      {"EXAMPLE_FORM", "form"},
      {"EXAMPLE_FORM_ACA", "form_aca"},
      {"EXAMPLE_FORM_DRAGABLE_PANEL", "form_dragable_panel"},
      {"EXAMPLE_FORM_IMAGEBOX", "form_imagebox"},
      {"EXAMPLE_FUNCTION", "function"},
      {"EXAMPLE_IMAGE", "image"},
      {"EXAMPLE_IMAGE_DRAW_TEXT", "image_draw_text"},
      {"EXAMPLE_IRC", "irc"},
      {"EXAMPLE_JSON_READ", "json_read"},
      {"EXAMPLE_JSON_WRITE", "json_write"},
      {"EXAMPLE_LOOP", "loop"},
      {"EXAMPLE_METHOD_PROPERTY", "method_property"},
      {"EXAMPLE_METHOD_PROPERTY_INDEX", "method_property_index"},
      {"EXAMPLE_RANDOM_LEFT", "random_left"},
      {"EXAMPLE_STATIC_METHOD", "static_method"},
      {"EXAMPLE_STOPWATCH", "stopwatch"},
  };
  const std::vector<TExampleResource>& resources = ExampleResources();
  // Must stop the test on a mismatch, because the loop below indexes expected by the position in
  // resources.
  ASSERT_EQ(resources.size(), std::size(expected));
  for (size_t i = 0; i < resources.size(); i++) {
    EXPECT_EQ(resources[i].Name, expected[i].first);
    EXPECT_EQ(resources[i].Script, TTavikFile::FileRead(ExamplesFolder + expected[i].second + ".tavik"))
        << expected[i].first;
  }
}

// Settings exist before a test body starts and are freed after it ends. Forms are locals of the
// body, so they are destroyed while the settings are still there.
class OpenExample : public ::testing::Test {
protected:
  void SetUp() override { CreateTavikSettings(); }
  void TearDown() override { FreeTavikSettings(); }
};

TEST_F(OpenExample, ListsTheBuiltInExamplesAndPreviewsTheChosenOne) {
  TTavikOpenExampleForm form;
  ASSERT_EQ(Groups(form).size(), 1u);
  EXPECT_EQ(form.TavikNode->text(0).toStdString(), "Tavik");
  std::vector<std::string> expected;
  for (const TExampleResource& resource : ExampleResources()) expected.push_back(ExampleCaption(resource.Name));
  EXPECT_EQ(Captions(form.TavikNode), expected);
  EXPECT_EQ(Captions(form.TavikNode)[5], "Form Dragable Panel");

  // Row 13 is EXAMPLE_LOOP, counting from 0 in the resource order checked above. The cast gives
  // null for a node of another type, hence the assertion before it is used.
  auto* loop = dynamic_cast<TExampleNode*>(form.TavikNode->child(13));
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->text(0).toStdString(), "Loop");
  // A built-in example has no file behind it; a package example carries its full path here.
  EXPECT_TRUE(loop->FileName.empty());
  form.TreeView->SetSelected(loop);
  EXPECT_FALSE(form.Editor->isHidden());
  EXPECT_EQ(form.Editor->Text(), TTavikFile::FileRead(ExamplesFolder + "loop.tavik"));
  EXPECT_TRUE(form.Editor->isReadOnly());

  // A group node has no script, so choosing it hides the preview. It also moves the selection off
  // the loop example, so that the click below has something to change.
  form.TreeView->SetSelected(form.TavikNode);
  EXPECT_TRUE(form.Editor->isHidden());
  // A click previews the clicked example (the tree makes it current before it selects it).
  form.show();
  // Lets the shown window process its pending layout and paint events before the item's rectangle
  // is read.
  QApplication::processEvents();
  const QPoint at = form.TreeView->Tree->visualItemRect(loop).center();
  QWidget* viewport = form.TreeView->Tree->viewport();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    // The position is in viewport coordinates, matching visualItemRect. The buttons argument is
    // the state after the event: left is down on the press and nothing is down on the release.
    QMouseEvent click(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &click);
  }
  EXPECT_EQ(form.TreeView->GetSelected(), loop);
  EXPECT_FALSE(form.Editor->isHidden());
  form.hide();
  form.TreeView->SetSelected(form.TavikNode);
  EXPECT_EQ(form.RightPanel->text().toStdString(), "(no example selected)");

  // Showing the window starts with nothing chosen and every group open.
  form.TreeView->SetSelected(loop);
  form.show();
  EXPECT_TRUE(form.Editor->isHidden());
  EXPECT_EQ(form.TreeView->GetSelected(), nullptr);
  EXPECT_TRUE(form.TavikNode->isExpanded());
  // The tree gets the width its captions need.
  EXPECT_EQ(form.LeftPanel->width(), form.TreeView->GetContentWidth() + 1);
}

TEST_F(OpenExample, APackageReportedAgainKeepsOneGroup) {
  QTemporaryDir folder;
  const std::string dir = folder.path().toStdString() + "/";
  ASSERT_TRUE(TTavikFile::FileWrite(dir + "first.tavik", "begin WriteLn('first'); end."));
  ASSERT_TRUE(TTavikFile::FileWrite(dir + "second.example.tavik", "begin end."));
  TTavikOpenExampleForm form;
  form.AddPackageExamples("pkg", {dir + "first.tavik"});
  form.AddPackageExamples("other", {dir + "first.tavik"});
  // The second report for "pkg" repeats first.tavik and adds another file. The result is three
  // groups, Tavik, pkg and other, with first listed once in pkg.
  form.AddPackageExamples("pkg", {dir + "first.tavik", dir + "second.example.tavik"});
  ASSERT_EQ(Groups(form).size(), 3u);
  QTreeWidgetItem* pkg = TopLevel(form, "pkg");
  ASSERT_NE(pkg, nullptr);
  // Only the last extension is dropped, so second.example.tavik is captioned "second.example".
  EXPECT_EQ(Captions(pkg), (std::vector<std::string>{"first", "second.example"}));
  EXPECT_EQ(dynamic_cast<TExampleNode*>(pkg->child(1))->FileName, dir + "second.example.tavik");

  // The preview reads the file when it is chosen; a file that is gone has none.
  form.TreeView->SetSelected(pkg->child(0));
  EXPECT_FALSE(form.Editor->isHidden());
  EXPECT_EQ(form.Editor->Text(), "begin WriteLn('first'); end.");
  ASSERT_TRUE(TTavikFile::FileDelete(dir + "second.example.tavik"));
  form.TreeView->SetSelected(pkg->child(1));
  EXPECT_TRUE(form.Editor->isHidden());

  // A package named like the built-in group leaves that group alone.
  form.AddPackageExamples("Tavik", {dir + "first.tavik"});
  int tavikGroups = 0;
  // Each comparison adds 0 or 1. The total is 2: the built-in group and the package's own.
  for (QTreeWidgetItem* node : Groups(form)) tavikGroups += node->text(0) == "Tavik";
  EXPECT_EQ(tavikGroups, 2);
  EXPECT_EQ(form.TavikNode->childCount(), int(ExampleResources().size()));
}

TEST_F(OpenExample, OpenPutsThePreviewIntoANewUntitledTab) {
  // Declared first so that it is destroyed last. A Qt parent deletes the children it still has,
  // and the form is on the stack, so it must be gone before its parent.
  QWidget main;
  auto* tabs = new TTavikTabsForm(&main);
  // OpenExample() is given no tabs window, so the test first makes sure that the global one is the
  // window whose tabs it counts.
  ASSERT_EQ(TavikScriptTabsForm, tabs);
  TTavikOpenExampleForm form(&main);
  const int before = tabs->GetTabCount();

  form.OpenExample();  // nothing previewed: no tab
  EXPECT_EQ(tabs->GetTabCount(), before);

  QTemporaryDir folder;
  const std::string file = folder.path().toStdString() + "/pkg.tavik";
  ASSERT_TRUE(TTavikFile::FileWrite(file, "begin end."));
  form.AddPackageExamples("pkg", {file});
  form.show();
  // Chosen after show(), which would have cleared an earlier selection and left Ok with nothing to
  // open.
  form.TreeView->SetSelected(TopLevel(form, "pkg")->child(0));
  form.ButtonPanel->ButtonOk->Click();
  ASSERT_EQ(tabs->GetTabCount(), before + 1);
  TTavikScriptTab* tab = tabs->GetCurrentTab();
  EXPECT_EQ(tab->Editor()->Text(), "begin end.");
  EXPECT_TRUE(tab->FileName().empty());  // even a package's example opens untitled
  EXPECT_TRUE(form.isHidden());          // Ok closes the window
}

// A dialog's keys wherever the focus is in the window: Return opens the
// previewed example and closes the window, Escape closes it alone.
TEST_F(OpenExample, ReturnOpensTheSelectedExampleAndEscapeCloses) {
  QWidget main;
  auto* tabs = new TTavikTabsForm(&main);
  TTavikOpenExampleForm form(&main);
  // Sends the key straight to the given widget, whichever has the focus. sendEvent returns after
  // the event is handled, so results can be checked at once.
  const auto press = [](QWidget* At, Qt::Key Key) {
    QKeyEvent event(QEvent::KeyPress, Key, Qt::NoModifier, Key == Qt::Key_Escape ? "\x1b" : "\r");
    QApplication::sendEvent(At, &event);
  };
  const auto showWithTheFirstExample = [&] {
    form.show();
    form.TreeView->SetSelected(form.TavikNode->child(0));
  };
  // The casts give the list a single element type; the three pointer types differ and could not be
  // deduced together.
  for (QWidget* at : {static_cast<QWidget*>(form.TreeView->Tree), static_cast<QWidget*>(form.TreeView->FilterEdit),
                      static_cast<QWidget*>(form.Editor)}) {
    // Counted afresh for each widget, since every Return in the loop adds a tab.
    const int before = tabs->GetTabCount();
    showWithTheFirstExample();
    press(at, Qt::Key_Escape);
    EXPECT_TRUE(form.isHidden());
    EXPECT_EQ(tabs->GetTabCount(), before);

    showWithTheFirstExample();
    press(at, Qt::Key_Return);
    ASSERT_EQ(tabs->GetTabCount(), before + 1);
    // The first tree row and the first resource are the same example, because the group keeps the
    // resource order.
    EXPECT_EQ(tabs->GetCurrentTab()->Editor()->Text(), std::string(ExampleResources()[0].Script));
    EXPECT_TRUE(form.isHidden());
  }
  // Nothing previewed: Return opens nothing and the window stays.
  form.show();
  // The show() just above cleared the last selection, so there is no preview for Return to open.
  const int before = tabs->GetTabCount();
  press(form.TreeView->Tree, Qt::Key_Return);
  EXPECT_EQ(tabs->GetTabCount(), before);
  EXPECT_FALSE(form.isHidden());
}

}  // namespace
