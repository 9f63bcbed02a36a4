#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTimer>

#include "core/base.h"
#include "ide/editor/codeinsight/codeinsight.h"
#include "ide/editor/editor.h"
#include "ide/editor/editor_popupmenu.h"
#include "ide/editor/editor_tab.h"

namespace {

// Is both a widget and an editor tab: the menu takes a widget as its owner and needs the tab
// interface from that same object.
class TFakeTab : public QWidget, public TTavikEditorTab {
public:
  // The editor is a child of the tab, so Qt deletes it together with the tab.
  TFakeTab() : Editor(new TTavikEditor(this)) {}
  TTavikEditor* GetEditor() const override { return Editor; }
  std::string GetFileName() const override { return "/tmp/scripts/a.tavik"; }
  void ShowDeclarationAtCaret() override { ++LookUps; }
  void MakeCurrent() override {}
  void MarkSaved() override {}
  TTavikEditor* Editor;
  int LookUps = 0;
};

TEST(PopupMenu, ItemsFollowTheEditor) {
  TFakeTab tab;
  TTavikTabPopupMenu menu(&tab);
  std::vector<std::string> captions;
  for (QAction* a : menu.actions())
    if (!a->isSeparator()) captions.push_back(a->text().toStdString());
  // Captions are compared in menu order, so moving an item fails here as well as renaming it.
  EXPECT_EQ(captions, (std::vector<std::string>{"Find Declaration", "Undo", "Redo", "Cut", "Copy", "Paste", "Delete",
                                                "Select All", "Copy Filename", "Open Directory", "Find", "Replace",
                                                "Add Documentation Comment", "Codetools Symbols", "Codetools Cache"}));
  EXPECT_EQ(menu.Redo->shortcut(), QKeySequence("Ctrl+Shift+Z"));
  // The editing items carry their images of the IDE image list, the others none.
  for (QAction* a : {menu.Undo, menu.Redo, menu.Cut, menu.Copy, menu.Paste, menu.Delete, menu.SelectAll, menu.Find,
                     menu.Replace})
    EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
  for (QAction* a : {menu.FindDeclaration, menu.CopyFileName, menu.OpenDirectory, menu.AddDocumentation})
    EXPECT_TRUE(a->icon().isNull()) << a->text().toStdString();
  tab.Editor->SetText("x := Foo;   ");
  // Column 7 is inside "Foo", which starts at column 6. The word under the caret becomes part of
  // the caption and enables the item; nothing is selected, so Copy stays disabled.
  tab.Editor->SetCaret(1, 7);
  menu.UpdateItems();
  EXPECT_EQ(menu.FindDeclaration->text().toStdString(), "Find Declaration of \"Foo\"");
  EXPECT_TRUE(menu.FindDeclaration->isEnabled());
  EXPECT_FALSE(menu.Copy->isEnabled());
  // Ends up in the tab's ShowDeclarationAtCaret, which adds to LookUps.
  menu.FindDeclaration->trigger();
  EXPECT_EQ(tab.LookUps, 1);
  tab.Editor->SetCaret(1, 12);  // on white space
  menu.UpdateItems();
  EXPECT_EQ(menu.FindDeclaration->text().toStdString(), "Find Declaration");
  EXPECT_FALSE(menu.FindDeclaration->isEnabled());
  menu.CopyFileName->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "/tmp/scripts/a.tavik");
}

TEST(PopupMenu, CodetoolsItemsOpenTheirWindows) {
  codeinsight::CreateKeywordDictionary();
  TFakeTab tab;
  tab.Editor->SetText("var x: Integer;\nbegin\nend.");
  TTavikTabPopupMenu menu(&tab);
  for (auto [item, title] : {std::pair{menu.CodetoolsSymbols, "Symbol Table"}, std::pair{menu.CodetoolsCache, "Cache"}}) {
    std::string shown;
    // Must be queued before the trigger. The item opens a modal window and trigger returns only
    // once that window is closed, so the closing has to come from a timer that fires inside the
    // window's own event loop.
    QTimer::singleShot(0, [&] {
      // If no window opened, the title stays empty and the comparison below fails instead of the
      // test hanging.
      if (QWidget* window = QApplication::activeModalWidget()) {
        shown = window->windowTitle().toStdString();
        window->close();
      }
    });
    item->trigger();
    EXPECT_EQ(shown, title);
  }
}

TEST(PopupMenu, ReadOnlyEditorsOnlyCopyAndSelect) {
  TFakeTab tab;
  TTavikTabPopupMenu menu(&tab);
  int replaced = 0;
  menu.OnReplace = [&] { ++replaced; };
  tab.Editor->SetText("keep");
  tab.Editor->setReadOnly(true);
  menu.SelectAll->trigger();
  EXPECT_TRUE(tab.Editor->HasSelection());
  menu.UpdateItems();
  // Cut goes by the selection alone and is enabled even in a read-only editor, so triggering it
  // below really reaches its handler.
  EXPECT_TRUE(menu.Cut->isEnabled());
  // Emptied so that "keep" on the clipboard at the end can only come from the items triggered
  // here.
  QApplication::clipboard()->setText("");
  // None of these may change the text or call OnReplace, whether because the item is disabled,
  // which makes trigger do nothing, or because its handler declines.
  for (QAction* a : {menu.Cut, menu.Delete, menu.Paste, menu.Undo, menu.Replace, menu.AddDocumentation}) a->trigger();
  menu.Copy->trigger();
  EXPECT_EQ(tab.Editor->Text(), "keep");
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "keep");
  EXPECT_EQ(replaced, 0);
}

TEST(PopupMenu, AnOwnerThatIsNoTabFails) {
  QWidget notATab;
  // Building the menu on a plain widget succeeds; the owner is examined only when ScriptTab is
  // called.
  TTavikTabPopupMenu menu(&notATab);
  try {
    menu.ScriptTab();
    // Reached only if ScriptTab returned without throwing.
    FAIL();
  } catch (const ETavikException& e) {
    EXPECT_STREQ(e.what(), "TTavikTabPopupMenu.ScriptTab: Invalid owner");
  }
  std::vector<std::string> lines;
  // The hook is global and refers to the local vector, so it is reset before the vector goes out
  // of scope.
  OutputLineHook = [&](const std::string& Line) { lines.push_back(Line); };
  menu.SelectAll->trigger();  // reported, not thrown into Qt
  OutputLineHook = nullptr;
  EXPECT_EQ(lines, (std::vector<std::string>{"TTavikTabPopupMenu.ScriptTab: Invalid owner"}));
}

}  // namespace
