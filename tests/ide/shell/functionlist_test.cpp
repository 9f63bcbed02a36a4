// The function list's tree as a fixture script, its includes and a small
// library make it, and what the user's settings, the popup menu and a drag
// do to the library's sections.
#include "ide/shell/form_functionlist.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <fstream>

#include "core/settings.h"
#include "ide/editor/codeinsight/codeinsight.h"
#include "ide/editor/codeinsight/includes.h"
#include "ide/editor/codeinsight/paslexer.h"
#include "ide/ide_events.h"
#include "ide/shell/dockinghelpers.h"
#include "ide/shell/form_main.h"

namespace {

using namespace codeinsight;

// The store, the include cache and a small library, as the IDE has them
// once code insight is set up.
class TFunctionListWorld : public ::testing::Environment {
public:
  // Runs once before the first test, so the library parsed here is shared by the tests. TearDown
  // frees the three stores in the reverse of the order they are made in.
  void SetUp() override {
    CreateTavikSettings();
    CreateKeywordDictionary();
    CreateCodetoolsIncludes();
    // Each section is there for one rule. !Internal holds an ordinary procedure, so its name alone
    // keeps it out of the tree; Empty declares nothing; Underscored has nothing but a helper. The
    // last three are shown, and the tests index Sections() by their order here: 0 is Fixture, 1
    // Second Part, 2 Third.
    const std::pair<const char*, const char*> sections[] = {
        {"!Internal", "procedure Secret; external;"},
        {"Empty", ""},
        {"Underscored", "procedure _OnlyHelper; external;"},
        {"Fixture",
         "procedure _Helper; external;\n"
         "function TPoint.Text: String; override; external;\n"
         "operator + (A, B: TPoint): TPoint; external;\n"
         "property TBox.W: Int32; external;\n"
         "property TBox.W(Value: Int32); external;\n"
         "type EDir = enum(Up, Down);\n"
         "procedure Shown; external;\n"},
        {"Second Part", "procedure Two; external;"},
        {"Third", "procedure Three; external;"},
    };
    for (const auto& [name, text] : sections) {
      auto parser = std::make_unique<TCodeParser>();
      // The section's name takes the place of a file name, and a library node later gives it back
      // as its FileName.
      parser->SetScript(text, name);
      parser->Run();
      // The parser is handed over with its results; the local pointer is empty afterwards.
      TCodeinsight::AddBaseInclude(std::move(parser));
    }
  }
  void TearDown() override {
    FreeCodetoolsIncludes();
    FreeKeywordDictionary();
    FreeTavikSettings();
  }
};
// The initializer registers the environment before main runs, which is early enough for googletest
// to call its SetUp. Googletest owns the object and deletes it, so nothing here may.
const auto* const World = ::testing::AddGlobalTestEnvironment(new TFunctionListWorld);

// One line per node below Top: depth, caption, kind, image and hint.
void Flatten(TTavikTreeNode* Top, std::vector<std::string>& Lines, int Depth = 0) {
  // Walks depth first, so a node's children follow right after its own line. Top itself gets no
  // line.
  for (int i = 0; i < Top->childCount(); i++) {
    TTavikFunctionListNode* node = FunctionListNode(Top->child(i));
    // ASSERT_NE can only return from a void function, which is why the lines go out through a
    // parameter and Lines() wraps the call. In a nested call it ends that level alone.
    ASSERT_NE(node, nullptr);
    // The tree view keeps a node's image index beside its caption.
    const int image = node->data(0, Qt::UserRole + 1).toInt();
    // A field X at depth 1 with kind 5, image 4 and no hint gives "  X 5 4"; a hint would follow
    // after one more blank.
    Lines.push_back(std::string(2 * Depth, ' ') + node->text(0).toStdString() + " " +
                    std::to_string(int(node->Kind)) + " " + std::to_string(image) +
                    (node->Hint.empty() ? "" : " " + node->Hint));
    Flatten(node, Lines, Depth + 1);
  }
}

std::vector<std::string> Lines(TTavikTreeNode* Top) {
  std::vector<std::string> lines;
  Flatten(Top, lines);
  return lines;
}

// Sections() also returns hidden sections, so an index into it stays the same when a section is
// hidden. VisibleOnly drops those by the node's own hidden flag.
std::vector<std::string> SectionNames(const TTavikFunctionListPage& Page, bool VisibleOnly = false) {
  std::vector<std::string> names;
  for (TTavikFunctionListNode* section : Page.Sections())
    if (!VisibleOnly || !section->isHidden()) names.push_back(section->text(0).toStdString());
  return names;
}

class FunctionList : public ::testing::Test {
protected:
  void SetUp() override {
    // The settings outlive each test, and a new page starts from the stored values, so sections
    // hidden or reordered by an earlier test would otherwise show up in the next one.
    TavikSettings().FunctionList.HiddenTavikSections->SetValue(std::string());
    TavikSettings().FunctionList.CustomOrder->SetValue(std::string());
    Folder = Dir.path().toStdString() + "/";
  }

  // The temporary stream is closed at the end of the statement, so the text is on disk before a
  // parse can open the file. An existing file is replaced.
  void Write(const std::string& Name, const std::string& Text) { std::ofstream(Folder + Name) << Text; }

  // A page filled from a parse of Script, as an update fills it.
  std::unique_ptr<TTavikFunctionListPage> Filled(const std::string& Script) {
    // The page keeps no tie to the local insight object, which is gone when this returns, but it
    // is given the address of Images, a fixture member that outlives the page a test holds.
    auto page = std::make_unique<TTavikFunctionListPage>(&Images);
    TCodeinsight insight;
    insight.SetScript(Script, Folder + "script.tavik", -1);
    insight.Run();
    page->Fill(insight);
    return page;
  }

  QTemporaryDir Dir;
  std::string Folder;
  TTavikImageList Images;
};

TEST_F(FunctionList, TheTreeHoldsTheScriptsDeclarationsAndItsIncludesFileByFile) {
  // The inner include sits between two procedures of outer.inc, so the declarations come in three
  // runs, outer, inner, outer, and the file outer gets two nodes instead of one merged node.
  Write("outer.inc", "procedure FromOuter; begin end;\n{$I " + Folder + "inner.inc}\nprocedure AfterInner; begin end;\n");
  Write("inner.inc", "procedure FromInner; begin end;\n");
  // An include whose declarations all come from one file gets no file nodes below it: Single hangs
  // directly under single, which shows image 1 where the node of outer.inc shows 0.
  Write("single.inc", "var Single: Int32;\n");
  auto page = Filled("{$I " + Folder + "outer.inc}\n{$I " + Folder + "single.inc}\n"
                     "type TRec = record\n  X, Y: Int32;\n  Inner: record Z: Int32; end;\nend;\n"
                     "type EColor = (Red, Green);\n"
                     "type EScoped = enum(A, B);\n"
                     "const Limit = 5;\n"
                     "property TRec.Sum: Int32; begin end;\n"
                     "procedure Foo(X: Int32); begin end;\n"
                     "begin end.");
  // Elements of an enum(...) type carry the type's name in their caption, as EScoped.A does, while
  // those of a plain parenthesised type stand alone, as Red does. Types, fields and elements have
  // no hint.
  EXPECT_EQ(Lines(page->ScriptNode), (std::vector<std::string>{
                                         "TRec 5 3",
                                         "  X 5 4",
                                         "  Y 5 4",
                                         "  Inner 5 4",
                                         "    Z 5 4",
                                         "EColor 5 3",
                                         "  Red 5 6",
                                         "  Green 5 6",
                                         "EScoped 5 3",
                                         "  EScoped.A 5 6",
                                         "  EScoped.B 5 6",
                                         "Limit 5 4 const Limit = 5",
                                         "TRec.Sum 5 5 property TRec.Sum: Int32",
                                         "Foo 5 2 procedure Foo(X: Int32)",
                                     }));
  // An include of several files: its own node, then one file node per run
  // of declarations from one file. Paths outside the program folder are
  // shown whole.
  EXPECT_EQ(Lines(page->IncludesNode), (std::vector<std::string>{
                                           "outer 2 0 " + Folder + "outer.inc",
                                           "  outer 2 1 " + Folder + "outer.inc",
                                           "    FromOuter 5 2 procedure FromOuter",
                                           "  inner 2 1 " + Folder + "inner.inc",
                                           "    FromInner 5 2 procedure FromInner",
                                           "  outer 2 1 " + Folder + "outer.inc",
                                           "    AfterInner 5 2 procedure AfterInner",
                                           "single 2 1 " + Folder + "single.inc",
                                           "  Single 5 4 var Single: Int32",
                                       }));
  // Includes are not counted among the script's children: TRec is 0, EColor 1, EScoped 2, Limit 3,
  // TRec.Sum 4 and Foo 5.
  TTavikFunctionListNode* foo = FunctionListNode(page->ScriptNode->child(5));
  EXPECT_EQ(foo->FileName, Folder + "script.tavik");
  // Lines count from zero. Foo stands on the eleventh line of the script, after two includes, four
  // lines of TRec, two enums, the constant and the property.
  EXPECT_EQ(foo->Line, 10);
  EXPECT_GT(foo->EndPos, foo->StartPos);
}

TEST_F(FunctionList, AnUnchangedIncludeKeepsItsNodesAChangedOneIsRebuilt) {
  Write("kept.inc", "procedure Kept; begin end;\n");
  Write("changed.inc", "procedure Before; begin end;\n");
  const std::string script = "{$I " + Folder + "kept.inc}\n{$I " + Folder + "changed.inc}\nbegin end.";
  auto page = std::make_unique<TTavikFunctionListPage>(&Images);
  // Each call parses afresh with a new insight object but fills the same page, as repeated updates
  // of one open script do.
  const auto fill = [&] {
    TCodeinsight insight;
    insight.SetScript(script, Folder + "script.tavik", -1);
    insight.Run();
    page->Fill(insight);
  };
  fill();
  ASSERT_EQ(page->IncludesNode->childCount(), 2);
  TTavikTreeNode* kept = page->IncludesNode->child(0);
  // The expanded state is a second sign that the node was kept, besides its address.
  kept->setExpanded(true);
  // Another size tells the cache the file changed.
  Write("changed.inc", "procedure After; begin end;\nprocedure Later; begin end;\n");
  fill();
  ASSERT_EQ(page->IncludesNode->childCount(), 2);
  EXPECT_EQ(page->IncludesNode->child(0), kept);
  EXPECT_TRUE(kept->isExpanded());
  // Lines() lists what is below the include's node, so this also shows that Before is gone.
  EXPECT_EQ(Lines(page->IncludesNode->child(1)),
            (std::vector<std::string>{"After 5 2 procedure After", "Later 5 2 procedure Later"}));
}

TEST_F(FunctionList, AnEditThatMovesDeclarationsKeepsTheirNodesAndANewDeclarationIsAdded) {
  auto page = std::make_unique<TTavikFunctionListPage>(&Images);
  const auto fill = [&](const std::string& Script) {
    TCodeinsight insight;
    insight.SetScript(Script, Folder + "script.tavik", -1);
    insight.Run();
    page->Fill(insight);
  };
  // A node made anew may come back at a freed node's address: a mark set
  // on the node itself tells a kept node.
  constexpr int KeptRole = Qt::UserRole + 100;
  const auto mark = [&] { page->TreeView->ForEachNode([](TTavikTreeNode* Node) { Node->setData(0, KeptRole, true); }); };
  const auto kept = [&](int Index) { return page->ScriptNode->child(Index)->data(0, KeptRole).toBool(); };
  const auto script = [](const std::string& Body, const std::string& Between) {
    return "procedure First;\nbegin\n" + Body + "end;\n" + Between +
           "type TRec = record X: Int32; end;\nprocedure Last(A: Int32); begin end;\nbegin end.";
  };
  const auto at = [&](int Index) { return FunctionListNode(page->ScriptNode->child(Index)); };
  fill(script("", ""));
  const std::vector<std::string> lines = Lines(page->ScriptNode);
  ASSERT_EQ(page->ScriptNode->childCount(), 3);
  // Copied as numbers, since the next fill updates the positions in the same nodes. TRec is
  // declared on one line, so its line is also that of its field X.
  const int32_t lastLine = at(2)->Line, lastStart = at(2)->StartPos, fieldLine = at(1)->Line;
  mark();

  // Typing inside a routine: the same nodes, at their new positions.
  fill(script("  Writeln('x');\n  Writeln('y');\n", ""));
  EXPECT_EQ(Lines(page->ScriptNode), lines);
  int unmarked = 0;
  // Looks at the whole tree, the library's sections included, so a rebuild of anything at all
  // would be counted.
  page->TreeView->ForEachNode([&](TTavikTreeNode* Node) { unmarked += !Node->data(0, KeptRole).toBool(); });
  EXPECT_EQ(unmarked, 0);
  EXPECT_EQ(at(2)->Line, lastLine + 2);
  // The two added lines are 16 characters each, line break included, which makes 32.
  EXPECT_EQ(at(2)->StartPos, lastStart + 32);
  EXPECT_EQ(FunctionListNode(at(1)->child(0))->Line, fieldLine + 2);

  // A new routine between them is added; the nodes around it stay.
  fill(script("", "procedure Added; begin end;\n"));
  ASSERT_EQ(page->ScriptNode->childCount(), 4);
  EXPECT_EQ(at(1)->text(0).toStdString(), "Added");
  EXPECT_EQ(at(1)->Line, 3);
  EXPECT_FALSE(kept(1));
  // The marks were set before the previous fill and have now survived two of them.
  for (int i : {0, 2, 3}) EXPECT_TRUE(kept(i)) << i;
  // Measured from the first fill: the body is empty again, so just the one line of Added counts.
  EXPECT_EQ(at(3)->Line, lastLine + 1);

  // What a node shows changed: it shows the new text.
  std::string renamed = script("", "");
  // Replaces the parameter's single letter. This script has no Added either, so the page must also
  // drop that node, which the count of 3 below checks.
  fill(renamed.replace(renamed.find("A: Int32"), 1, "B"));
  EXPECT_EQ(Lines(page->ScriptNode).back(), "Last 5 2 procedure Last(B: Int32)");
  EXPECT_EQ(page->ScriptNode->childCount(), 3);
  // A node made anew opens as the one it replaces was.
  at(1)->setExpanded(true);
  std::string widened = script("", "");
  // Turns the field into "X, Y: Int32". The record's own caption stays the same, but its children
  // differ, and that is enough for its node to be made anew.
  fill(widened.replace(widened.find("X: Int32"), 1, "X, Y"));
  EXPECT_FALSE(kept(1));
  EXPECT_EQ(at(1)->childCount(), 2);
  EXPECT_TRUE(at(1)->isExpanded());
}

TEST_F(FunctionList, TheLibrarysSectionsLeaveOutHelpersOverridesOperatorsAndEmptySections) {
  // The script declares nothing, so what the tree lists comes from the library.
  auto page = Filled("begin end.");
  ASSERT_NE(page->TavikNode, nullptr);
  EXPECT_TRUE(page->TavikNode->isExpanded());
  EXPECT_EQ(SectionNames(*page), (std::vector<std::string>{"Fixture", "Second Part", "Third"}));
  // A property with a getter and a setter is one node, through its setter.
  EXPECT_EQ(Lines(page->Sections()[0]), (std::vector<std::string>{
                                            "EDir 4 3",
                                            "  EDir.Up 4 6",
                                            "  EDir.Down 4 6",
                                            "Shown 4 2 procedure Shown",
                                            "TBox.W 4 5 property TBox.W: Int32",
                                        }));
  // The elements of EDir are nested under it. _Helper, TPoint.Text and the operator are left out
  // for their underscore, their override and their being an operator.
  ASSERT_EQ(page->Sections()[0]->childCount(), 3);
  EXPECT_EQ(FunctionListNode(page->Sections()[0]->child(1))->FileName, "Fixture");
}

TEST_F(FunctionList, HiddenSectionsAndTheCustomOrderFollowTheirSettings) {
  auto page = Filled("begin end.");
  auto& settings = TavikSettings().FunctionList;
  // The page is not filled again: it follows the setting as soon as it changes. A name in the list
  // that no section has is ignored.
  settings.HiddenTavikSections->SetValue(std::string("[Second Part][Nothing]"));
  EXPECT_EQ(SectionNames(*page, true), (std::vector<std::string>{"Fixture", "Third"}));
  // The filter shows what matches, never a hidden section.
  page->TreeView->SetFilter("Two");
  // Two is declared in Second Part, so the filter matches there and the section must stay hidden
  // all the same.
  EXPECT_TRUE(page->Sections()[1]->isHidden());
  page->TreeView->SetFilter("");

  // Unknown names are skipped; the known ones go to their places.
  const struct {
    // The cases build on each other, as each order is applied to the one before. A section goes to
    // the index its name has in the list, and unknown names count: in the first, Third goes to 0
    // and Fixture to 2, leaving Second Part at 1. The second then moves Second Part to 0, and the
    // third changes nothing.
    const char* Order;
    std::vector<std::string> Sections;
  } orders[] = {
      {"Third,Unknown,Fixture,", {"Third", "Second Part", "Fixture"}},
      {"Second Part,", {"Second Part", "Third", "Fixture"}},
      {"Nothing,Else,At,All,", {"Second Part", "Third", "Fixture"}},
  };
  for (const auto& order : orders) {
    SCOPED_TRACE(order.Order);
    settings.CustomOrder->SetValue(std::string(order.Order));
    EXPECT_EQ(SectionNames(*page), order.Sections);
  }

  // A page made later starts in the stored state.
  settings.CustomOrder->SetValue(std::string(orders[0].Order));
  auto later = Filled("begin end.");
  EXPECT_EQ(SectionNames(*later), orders[0].Sections);
  EXPECT_EQ(SectionNames(*later, true), (std::vector<std::string>{"Third", "Fixture"}));
}

TEST_F(FunctionList, ThePopupHidesAndShowsSections) {
  auto page = Filled("begin end.");
  auto& hidden = *TavikSettings().FunctionList.HiddenTavikSections;
  hidden.SetValue(std::string("[Second Part]"));
  // The menu brings its items up to date when it is about to open; sending the signal by hand does
  // that without showing a popup.
  emit page->Popup->aboutToShow();
  const QList<QAction*> items = page->SectionsMenu->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_TRUE(items[0]->isChecked());
  EXPECT_FALSE(items[1]->isChecked());
  EXPECT_EQ(items[1]->text().toStdString(), "Second Part");
  // Triggering a checkable action flips its check mark first, so the section becomes hidden and
  // its name is appended to the setting.
  items[2]->trigger();  // unchecks Third
  EXPECT_EQ(hidden.AsString(), "[Second Part][Third]");
  EXPECT_EQ(SectionNames(*page, true), std::vector<std::string>{"Fixture"});

  // After reporting a missing caption it still returns an action, so the caller has something to
  // trigger and the test runs on.
  const auto item = [&](const char* Caption) {
    for (QAction* action : page->Popup->actions())
      if (action->text() == Caption) return action;
    ADD_FAILURE() << Caption;
    return page->Popup->actions().front();
  };
  item("Show all")->trigger();
  EXPECT_EQ(hidden.AsString(), "");
  item("Hide all")->trigger();
  EXPECT_EQ(hidden.AsString(), "[Fixture][Second Part][Third]");
  EXPECT_TRUE(SectionNames(*page, true).empty());

  auto& showHint = *TavikSettings().FunctionList.ShowMouseoverHint;
  emit page->Popup->aboutToShow();
  EXPECT_TRUE(page->ShowHintItem->isChecked());
  page->ShowHintItem->trigger();
  EXPECT_FALSE(showHint.AsBoolean());
  // SetUp resets just the hidden sections and the order, so a test that changes this setting has
  // to put it back itself.
  showHint.SetDefault();
}

TEST_F(FunctionList, HintsAreCutAndFollowTheirSetting) {
  // Long enough to pass the limit of 100 characters: "procedure Long(" takes 15, so 85 of these
  // letters remain before the " ...".
  const std::string params(130, 'p');
  auto page = Filled("procedure Long(" + params + ": Int32); begin end;\nprocedure Short; begin end;\nbegin end.");
  const auto hint = [&](TTavikTreeNode* Node) {
    std::string text;
    // Calls the tree's hint handler directly, as hovering would. The text is filled in by
    // reference, and an empty one means no hint.
    page->TreeView->OnGetNodeHint(page->TreeView, text, Node);
    return text;
  };
  const std::string header = "procedure Long(" + params + ": Int32)";
  EXPECT_EQ(hint(page->ScriptNode->child(0)), header.substr(0, 100) + " ...");
  EXPECT_EQ(hint(page->ScriptNode->child(1)), "procedure Short");
  EXPECT_EQ(hint(page->ScriptNode), "");
  // The handler reads the setting on each call, so the existing page obeys it at once.
  TavikSettings().FunctionList.ShowMouseoverHint->SetValue(false);
  EXPECT_EQ(hint(page->ScriptNode->child(1)), "");
  TavikSettings().FunctionList.ShowMouseoverHint->SetDefault();
  // The limit is inclusive: exactly 100 characters stay whole, with no dots added.
  EXPECT_EQ(FunctionListHint(std::string(100, 'h')), std::string(100, 'h'));
}

TEST_F(FunctionList, DocumentationOpensTheSelectedSectionsPage) {
  auto page = Filled("procedure Mine; begin end;\nbegin end.");
  const std::string home = TavikDocumentationURL;
  const struct {
    TTavikTreeNode* Selected;
    std::string URL;
  } cases[] = {
      {page->Sections()[1], home + "/api/Second%20Part"},
      {page->Sections()[0]->child(0)->child(1), home + "/api/Fixture"},  // an enum element
      {page->ScriptNode->child(0), home},
      {page->TavikNode, home},
  };
  for (const auto& c : cases) {
    page->TreeView->SetSelected(c.Selected);
    EXPECT_EQ(page->DocumentationURL(), c.URL);
  }
}

TEST_F(FunctionList, ADroppedSectionGoesBeforeTheLastRowAboveTheDropAndTheOrderIsStored) {
  auto page = Filled("begin end.");
  page->resize(300, 600);
  // Row positions exist only once the tree is laid out, so the page needs a size and must be shown
  // before they are asked for.
  page->show();
  page->TreeView->BeginUpdate();
  // With the sections closed, their rows lie directly below one another and no declaration's row
  // comes between them.
  page->CollapseAll();
  page->TreeView->EndUpdate();
  std::vector<TTavikFunctionListNode*> sections = page->Sections();
  const int secondTop = page->TreeView->Tree->visualItemRect(sections[1]).top();
  ASSERT_GT(secondTop, 0);
  // One pixel into the row of Second Part makes that the last row above the drop, so Third goes
  // before it.
  page->DropSection(sections[2], secondTop + 1);
  EXPECT_EQ(TavikSettings().FunctionList.CustomOrder->AsString(), "Fixture,Third,Second Part,");
  EXPECT_EQ(SectionNames(*page), (std::vector<std::string>{"Fixture", "Third", "Second Part"}));
  // Above every section: first.
  page->DropSection(page->Sections()[2], 0);
  EXPECT_EQ(TavikSettings().FunctionList.CustomOrder->AsString(), "Second Part,Fixture,Third,");
}

TEST_F(FunctionList, CollapsingLeavesTheFourTopNodesOpen) {
  auto page = Filled("type E = (One, Two);\nbegin end.");
  // Opens everything first, so that a closed node below can only come from clearing the filter,
  // which collapses the tree again.
  page->TreeView->FullExpand();
  page->TreeView->SetFilter("Two");
  page->TreeView->SetFilter("");
  for (TTavikTreeNode* top : {page->ScriptNode, page->IncludesNode, page->PluginsNode, page->TavikNode})
    EXPECT_TRUE(top->isExpanded()) << top->text(0).toStdString();
  EXPECT_FALSE(page->ScriptNode->child(0)->isExpanded());
  EXPECT_FALSE(page->Sections()[0]->isExpanded());
}

TEST_F(FunctionList, ASeparatorsDoubleClickFitsTheDockToTheTree) {
  TTavikIDEEvents events;
  // The inner block makes sure the window and its form are destroyed while the event object still
  // exists and is still installed.
  TavikIDEEvents = &events;
  {
    QMainWindow main;
    main.setCentralWidget(new QWidget);
    main.resize(1000, 600);
    auto* site = new QDockWidget("Function List", &main);
    auto* form = new TTavikFunctionListForm(site);
    site->setWidget(form);
    main.addDockWidget(Qt::LeftDockWidgetArea, site);
    auto* page = static_cast<TTavikFunctionListPage*>(form->Notebook->AddPage());
    main.show();
    // Starts the dock far wider than its tree needs, so that fitting it gives a clear change of
    // width.
    main.resizeDocks({site}, {500}, Qt::Horizontal);
    QApplication::processEvents();
    // The tree's content plus what the dock adds around the form. It must stay below 400 for the
    // checks to tell a fitted dock from an untouched one, which is still over 450.
    const int needed = page->TreeView->GetContentWidth() + site->width() - form->width();
    ASSERT_LT(needed, 400);
    // Below the dock: not a side of its own.
    TTavikDockSplitter below{&main, {site->geometry().center().x(), site->geometry().bottom() + 2}};
    events.Notify(ETavikIDEEvent::DOCK_SPLITTER_DBLCLICK, &below);
    QApplication::processEvents();
    EXPECT_GT(site->width(), 450);
    TTavikDockSplitter right{&main, {site->geometry().right() + 2, site->geometry().center().y()}};
    EXPECT_EQ(right.SideOf(site), Qt::Edges(Qt::RightEdge));
    events.Notify(ETavikIDEEvent::DOCK_SPLITTER_DBLCLICK, &right);
    QApplication::processEvents();
    // The fitted width may differ from the computed one by up to two pixels.
    EXPECT_NEAR(site->width(), needed, 2);
  }
  // Cleared before the local event object goes out of scope, so the global pointer is never left
  // pointing at a destroyed object.
  TavikIDEEvents = nullptr;
}

}  // namespace
