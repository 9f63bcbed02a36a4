/*
 * Exercises the tree view through its public calls and through events sent to the inner Qt tree:
 * filtering, batched updates, keys and clicks, shared icons, node hints, scroll bars and drops. A
 * filter pass sets the hidden flag of nodes, and the tests read those flags back as one
 * comma-separated string in tree order. Tests that need pixel positions first show the view and
 * run the event loop, so that rows have their final place. Mouse and drag events go to the inner
 * tree's viewport, the widget in whose coordinates item rectangles are given.
 */
#include "ide/controls/component_treeview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QPixmap>

#include "core/base.h"
#include "core/settings.h"
#include "ide/controls/component_button.h"
#include "ide/controls/component_edit.h"
#include "ide/controls/component_scrollbar.h"
#include "ide/controls/component_treeviewhint.h"
#include "ide/controls/imagelist.h"

namespace {

// "Name" for a top-level node, "  Name" for a child, and so on.
void Build(TTavikTreeView& View, const std::vector<std::string>& Lines) {
  // Holds the path from the top level to the node added last, one entry per depth.
  std::vector<TTavikTreeNode*> parents;
  for (const std::string& line : Lines) {
    // Two spaces make one level. "    ABx" has depth 2, so the path is cut to Alpha, xyz and the
    // node goes under xyz. A line may be at most one level deeper than the one before it, and must
    // hold something other than spaces.
    const size_t depth = line.find_first_not_of(' ') / 2;
    parents.resize(depth);
    parents.push_back(View.AddChildNode(depth == 0 ? nullptr : parents[depth - 1], line.substr(depth * 2)));
  }
}

// Looks at each node's own flag, not at its parents or at whether a branch is open, so a child
// with a clear flag is listed even under a hidden node.
std::string Visible(const TTavikTreeView& View) {
  std::string shown;
  for (TTavikTreeNode* node : View.GetItems())
    if (!node->isHidden()) shown += (shown.empty() ? "" : ",") + node->text(0).toStdString();
  return shown;
}

// xyz does not contain "ab" but its child does, which tests that ancestors are kept. The accented
// names test how case is ignored outside ASCII.
const std::vector<std::string> Fixture = {"Alpha", "  abc", "  xyz", "    ABx", "Beta", "  Ab", "Gamma", "  É-ab", "  éx"};

TEST(TreeView, FilterShowsMatchesAndTheirAncestors) {
  TTavikTreeView view;
  Build(view, Fixture);
  // For "ab" the matches are abc, ABx, Ab and É-ab; Alpha, xyz, Beta and Gamma show because
  // something below them matches. Only éx is left out.
  struct {
    const char* Filter;
    const char* Shown;
  } cases[] = {
      {"ab", "Alpha,abc,xyz,ABx,Beta,Ab,Gamma,É-ab"},
      {"AB", "Alpha,abc,xyz,ABx,Beta,Ab,Gamma,É-ab"},
      {"é", "Gamma,éx"},  // non-ASCII capitals only match themselves
      {"zzz", ""},
      {"", "Alpha,abc,xyz,ABx,Beta,Ab,Gamma,É-ab,éx"},
  };
  int passes = 0;
  view.OnAfterFilter = [&](TTavikTreeView*) { ++passes; };
  for (const auto& c : cases) {
    view.SetFilter(c.Filter);
    EXPECT_EQ(Visible(view), c.Shown) << c.Filter;
  }
  // One pass for each call, even where "AB" shows the same nodes as "ab" did.
  EXPECT_EQ(passes, 5);
  // Branches stay open after the empty filter, since collapsing on it is an option that is
  // switched on further below.
  for (TTavikTreeNode* node : view.GetItems()) {
    if (node->childCount() > 0) {
      EXPECT_TRUE(node->isExpanded()) << node->text(0).toStdString();
    }
  }

  // A disabled node is hidden by every pass; its subtree is not visited.
  TTavikTreeNode* off = view.AddNode("Off");
  TTavikTreeNode* inside = view.AddChildNode(off, "ab inside");
  off->setDisabled(true);
  // The flag serves as a probe. The text matches "ab", so a pass that visited this node would
  // clear it.
  inside->setHidden(true);
  view.SetFilter("ab");
  EXPECT_TRUE(off->isHidden());
  EXPECT_TRUE(inside->isHidden());
  view.SetFilter("");
  EXPECT_TRUE(inside->isHidden());

  // The clear button empties the filter; optionally everything collapses.
  view.CollapseOnEmptyFilter = true;
  view.SetFilter("x");
  // A click on the button has to take the same path as an edited filter: text emptied, pass run,
  // branches collapsed.
  view.FilterClearButton->Click();
  EXPECT_EQ(view.GetFilter(), "");
  for (TTavikTreeNode* node : view.GetItems()) EXPECT_FALSE(node->isExpanded());
}

TEST(TreeView, TopLevelOnlyFilterAndCustomFilter) {
  TTavikTreeView view;
  Build(view, {"Alpha", "  beta", "Gamma", "  alpha"});
  view.FilterTopLevelOnly = true;
  // Indexes count all nodes in tree order, so 3 is the alpha below Gamma. Its text would match,
  // yet it must not bring Gamma back.
  view.GetNode(3)->setHidden(true);
  view.SetFilter("alpha");
  // Gamma is hidden, its child keeps its flag; Alpha's child is not tested.
  EXPECT_EQ(Visible(view), "Alpha,beta");
  EXPECT_TRUE(view.GetNode(3)->isHidden());

  view.FilterTopLevelOnly = false;
  view.UseCustomFilter = true;
  std::vector<std::string> asked;
  view.OnCustomFilter = [&](TTavikTreeView*, const std::string& Text, TTavikTreeNode* Node) {
    // The handler receives the filter in lower case, "ALPHA" as "alpha", and is asked about each
    // node in tree order.
    asked.push_back(Text + ":" + Node->text(0).toStdString());
    // Alpha gets hidden here too, but it shows in the end because its child beta does. Gamma has
    // no visible child and stays hidden.
    Node->setHidden(Node->text(0) != "beta");
  };
  view.SetFilter("ALPHA");
  EXPECT_EQ(asked, (std::vector<std::string>{"alpha:Alpha", "alpha:beta", "alpha:Gamma", "alpha:alpha"}));
  EXPECT_EQ(Visible(view), "Alpha,beta");
}

TEST(TreeView, BulkUpdatesDeferChangesAndFiltering) {
  TTavikTreeView view;
  int changes = 0, passes = 0;
  view.OnChange = [&](TTavikTreeView*) { ++changes; };
  view.OnAfterFilter = [&](TTavikTreeView*) { ++passes; };
  // Until EndUpdate, 100 additions and two filter changes are merely remembered. They then cause
  // one change call and one pass with the last text, "12", which only "node 12" contains.
  view.BeginUpdate();
  for (int i = 0; i < 100; ++i) view.AddNode("node " + std::to_string(i));
  view.SetFilter("1");
  view.FilterEdit->SetText("12");
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(passes, 0);
  view.EndUpdate();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(Visible(view), "node 12");
  // Outside the bracket a change is reported at once.
  view.AddNode("one more");
  EXPECT_EQ(changes, 2);
  view.SetFilter("");
  view.SetSelected(view.GetNode(3));
  view.DeleteSelected();
  EXPECT_EQ(changes, 3);
  // 100 nodes, one added and one deleted.
  EXPECT_EQ(view.GetCount(), 100);
  view.ClearSelection();
  view.DeleteSelected();  // nothing selected: nothing happens
  EXPECT_EQ(view.GetCount(), 100);
  int cleared = 0;
  view.OnClear = [&](TTavikTreeView*) { ++cleared; };
  // Clearing empties the filter as well, so nodes added afterwards are not held against an old
  // text.
  view.Clear();
  EXPECT_EQ(view.GetCount(), 0);
  EXPECT_EQ(view.GetFilter(), "");
  EXPECT_EQ(cleared, 1);
}

TEST(TreeView, KeysClicksAndIndent) {
  TTavikTreeView view;
  Build(view, {"Colours", "  red", "  green"});
  view.resize(200, 200);
  view.show();
  QApplication::processEvents();
  std::vector<std::string> calls;
  // Handlers are found by key and modifiers together. The two below share the Delete key, and a
  // plain press must reach just the first.
  view.AddKeyEventHandler(Qt::Key_Delete, Qt::NoModifier, [&](TTavikTreeView* V, int&, Qt::KeyboardModifiers) {
    calls.push_back("delete");
    V->DeleteSelected();
  });
  view.AddKeyEventHandler(Qt::Key_Delete, Qt::ShiftModifier, [&](TTavikTreeView*, int&, Qt::KeyboardModifiers) {
    calls.push_back("shift");
  });
  view.SetSelected(view.GetNode(1));
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  // The key goes to the inner tree, not to the view around it, as the tree is the widget that
  // handles keys.
  QApplication::sendEvent(view.Tree, &del);
  EXPECT_EQ(calls, std::vector<std::string>{"delete"});
  EXPECT_EQ(Visible(view), "Colours,green");

  // One click on a node's text opens or closes its branch.
  TTavikTreeNode* top = view.GetNode(0);
  // Starts closed, so the first click in the loop opens the branch and the second closes it. Row 0
  // does not move meanwhile, so one point serves both.
  top->setExpanded(false);
  const QPoint at = view.Tree->visualItemRect(top).center();
  // The selection handler hears of a click once the clicked node is selected.
  std::vector<TTavikTreeNode*> heard;
  // Stores what is selected at the moment of the call; a handler run too early would record an
  // older selection.
  view.SetOnSelectionChange([&](TTavikTreeView* V) { heard.push_back(V->GetSelected()); });
  for (bool expanded : {true, false}) {
    QMouseEvent press(QEvent::MouseButtonPress, at, view.Tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view.Tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.Tree->viewport(), &press);
    QApplication::sendEvent(view.Tree->viewport(), &release);
    EXPECT_EQ(top->isExpanded(), expanded);
    EXPECT_EQ(view.GetSelected(), top);
  }
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), top);

  // The collapsed node's arrow is drawn left of it in the light arrow colour.
  const QImage shot = view.Tree->viewport()->grab().toImage();
  const QRect row = view.Tree->visualItemRect(top);
  // Counts bright pixels in the strip left of the row. The loop above ended with the branch
  // closed, so the arrow for that state is drawn. A low threshold proves that it is there without
  // fixing its shape.
  int light = 0;
  for (int x = 0; x < row.left(); ++x)
    for (int y = row.top(); y <= row.bottom(); ++y) light += qGray(shot.pixel(x, y)) > 0x80;
  EXPECT_GT(light, 4);

  EXPECT_EQ(view.Tree->indentation(), 12);
  CreateTavikSettings();
  {
    // Has to exist before the size changes, to show that a living view follows the setting, and
    // has to be gone before the settings are freed. Image size 24 gives an indentation of 20.
    TTavikTreeView watched;
    TavikSettings().General.CustomImageSize->SetValue(int64_t(24));
    EXPECT_EQ(watched.Tree->indentation(), 20);
    EXPECT_EQ(watched.ExpandSignSize(), 20);
  }
  FreeTavikSettings();
}

// Nodes that show one image share one icon (a big script's tree has
// hundreds of thousands of them); another image gets its own, and a new
// image list draws anew.
TEST(TreeView, NodesOfOneImageShareItsIcon) {
  TTavikImageList list, other;
  // Both lists hold green at index 0, but index 1 is red in the first and blue in the second, so
  // the colour tells which list an icon came from.
  for (TTavikImageList* images : {&list, &other}) {
    QImage green(16, 16, QImage::Format_ARGB32), red(16, 16, QImage::Format_ARGB32);
    green.fill(QColor(0, 255, 0));
    red.fill(images == &list ? QColor(255, 0, 0) : QColor(0, 0, 255));
    images->AddMultipleResolutions({green});
    images->AddMultipleResolutions({red});
  }
  // Declared after the lists, so it is destroyed before the images it refers to.
  TTavikTreeView view;
  view.SetImages(&list);
  TTavikTreeNode* a = view.AddNode("a", 0);
  TTavikTreeNode* b = view.AddNode("b", 0);
  TTavikTreeNode* c = view.AddNode("c", 1);
  // Copies of one QIcon share their cache key, while icons built separately get different ones.
  EXPECT_EQ(a->icon(0).cacheKey(), b->icon(0).cacheKey());
  EXPECT_NE(a->icon(0).cacheKey(), c->icon(0).cacheKey());
  view.SetImages(&other);
  // c was added under the first list, so nodes that already exist must take their icon from the
  // new one.
  EXPECT_EQ(c->icon(0).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(0, 0, 255));
}

TEST(TreeView, NodeHints) {
  QWidget notATree;
  try {
    TTavikTreeViewHint hint(&notATree);
    // FAIL leaves the test, so a constructor that does not throw is reported here and nothing
    // below runs.
    FAIL();
  } catch (const ETavikException& e) {
    EXPECT_STREQ(e.what(), "TTavikTreeViewHint.Create: Owner is not a TTreeView");
  }
  TTavikTreeView view;
  Build(view, {"a rather long node text", "short"});
  view.resize(300, 200);
  view.show();
  QApplication::processEvents();
  // Text left untouched means no hint, which is how "short" opts out.
  view.OnGetNodeHint = [](TTavikTreeView*, std::string& Text, TTavikTreeNode* Node) {
    if (Node->text(0) != "short") Text = Node->text(0).toStdString();
  };
  const QRect first = view.Tree->visualItemRect(view.GetNode(0));
  view.NodeHintAt(QPoint(first.left() + 3, first.center().y()));
  ASSERT_TRUE(view.NodeHint->Visible());
  EXPECT_EQ(view.NodeHint->Text(), "a rather long node text");
  EXPECT_TRUE(view.NodeHint->CheckTimer->isActive());
  // The window leaves the node free for the mouse: it lies right under it.
  const QRect node(view.Tree->viewport()->mapToGlobal(first.topLeft()), first.size());
  // The rectangle that keeps the hint alive starts at the node itself, while the window starts one
  // pixel below it. QRect::bottom() is the last row inside, hence the + 1.
  EXPECT_EQ(view.NodeHint->HintRect().top(), node.top());
  EXPECT_EQ(view.NodeHint->HintWindow->geometry().top(), node.bottom() + 1);
  EXPECT_FALSE(view.NodeHint->HintWindow->geometry().intersects(node));
  // What it covers still takes the mouse: a double-click on it acts on the
  // node beneath.
  int doubleClicks = 0;
  view.SetOnDoubleClick([&](TTavikTreeView* tree) {
    ++doubleClicks;
    EXPECT_EQ(tree->GetSelected(), tree->GetNode(1));
  });
  // Node 0 is selected first, so that node 1 can become the selection only through the
  // double-click. The hint lies just under node 0 and thus over node 1.
  view.SetSelected(view.GetNode(0));
  // What the window system gives the window a double-click lands on.
  QWidget* hint = view.NodeHint->HintWindow;
  // Qt sends a double-click as press, release, double-click, release. The hint window must pass on
  // the right parts for the handler to run exactly once.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease}) {
    const bool down = type != QEvent::MouseButtonRelease;
    QMouseEvent event(type, QPointF(5, 5), hint->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(hint, &event);
  }
  EXPECT_EQ(doubleClicks, 1);
  view.NodeHintAt(QPoint(first.left() + 290, first.center().y()));  // right of the text
  EXPECT_FALSE(view.NodeHint->Visible());
  const QRect second = view.Tree->visualItemRect(view.GetNode(1));
  view.NodeHintAt(QPoint(second.left() + 3, second.center().y()));  // the handler gives no text
  EXPECT_FALSE(view.NodeHint->Visible());

  view.NodeHint->Show(view.GetNode(0), "shown");
  // A point 5 pixels beyond the corner is outside the rectangle, so the check hides the hint and
  // also stops its timer.
  view.NodeHint->Check(view.NodeHint->HintRect().bottomRight() + QPoint(5, 5));
  EXPECT_FALSE(view.NodeHint->Visible());
  EXPECT_FALSE(view.NodeHint->CheckTimer->isActive());
}

TEST(TreeView, OwnScrollBarsFollowAndScrollTheTree) {
  TTavikTreeView view;
  for (int i = 0; i < 200; ++i) view.AddNode("node " + std::to_string(i));
  view.resize(150, 120);
  view.show();
  QApplication::processEvents();
  const QScrollBar* inner = view.Tree->verticalScrollBar();
  ASSERT_GT(inner->maximum(), 0);
  EXPECT_EQ(view.VertScrollBar->PageSize(), view.Tree->viewport()->height());
  // Max counts the whole content, page included: a page of 100 and an inner maximum of 2900 would
  // make 3000. The last reachable position is thus Max - PageSize.
  EXPECT_EQ(view.VertScrollBar->Max(), view.VertScrollBar->PageSize() + inner->maximum());
  // A wheel turn over the bar scrolls the tree as one over the tree would.
  QWheelEvent turn(QPointF(2, 2), view.VertScrollBar->mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, -120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view.VertScrollBar, &turn);
  EXPECT_GT(inner->value(), 0);
  EXPECT_EQ(view.VertScrollBar->Position(), inner->value());
  // The link works both ways: the bar followed the tree above, and here the tree follows the bar.
  view.VertScrollBar->SetPosition(40);
  EXPECT_EQ(inner->value(), 40);
  EXPECT_GT(view.GetContentWidth(), view.VertScrollBar->width());
}

TEST(TreeView, DropsGoToTheOwnerAndSwallowTheNextRelease) {
  TTavikTreeView view;
  Build(view, {"Folder", "  inside"});
  view.resize(200, 200);
  view.show();
  QApplication::processEvents();
  QMimeData data;
  data.setText("file");
  const QPoint at = view.Tree->visualItemRect(view.GetNode(0)).center();
  QDragEnterEvent over(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view.Tree->viewport(), &over);
  EXPECT_FALSE(over.isAccepted());  // nobody judged it
  view.OnDragOver = [](TTavikTreeView*, QDragMoveEvent*, bool& Accept) { Accept = true; };
  std::string dropped;
  view.OnDragDrop = [&](TTavikTreeView*, QDropEvent* E) { dropped = E->mimeData()->text().toStdString(); };
  // A fresh event, so that its accepted state cannot come from the first attempt.
  QDragEnterEvent again(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view.Tree->viewport(), &again);
  EXPECT_TRUE(again.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view.Tree->viewport(), &drop);
  EXPECT_EQ(dropped, "file");
  // The drop sets the flag and the next release clears it. Without it, that release over the
  // node's text would count as a click and toggle the branch.
  EXPECT_TRUE(view.Tree->IgnoreNextMouseUp);
  const bool expanded = view.GetNode(0)->isExpanded();
  QMouseEvent release(QEvent::MouseButtonRelease, at, view.Tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view.Tree->viewport(), &release);
  EXPECT_FALSE(view.Tree->IgnoreNextMouseUp);
  EXPECT_EQ(view.GetNode(0)->isExpanded(), expanded);  // no toggle
  EXPECT_EQ(view.GetNode(1)->parent(), view.GetNode(0));  // the tree moved nothing itself
}

}  // namespace
