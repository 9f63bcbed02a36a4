/*
 * Wraps a Qt tree widget in a panel with its own scroll bars, filter box and hints, and passes
 * input, painting and node changes to callbacks. The widget's own scroll bars are hidden but still
 * hold the range and position: their signals refresh the visible bars, and moving a visible bar
 * sets the hidden one. Inserted and removed rows lead to the change callback. Nested update blocks
 * hold that callback and any filter run back until the outermost block ends. Filtering hides and
 * expands nodes instead of removing them.
 */
#include "ide/controls/component_treeview.h"

#include <QBoxLayout>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "core/settings.h"
#include "core/vartype_string.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_button.h"
#include "ide/controls/component_edit.h"
#include "ide/controls/component_images.h"
#include "ide/controls/component_scrollbar.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/component_treeviewhint.h"
#include "ide/controls/imagelist.h"
#include "ide/controls/stockglyphs.h"
#include "ide/widgets/gui_application.h"

namespace {

constexpr int DefaultIndent = 12;
// The image index is kept as item data, so it can be read back when the image list is replaced.
constexpr int ImageIndexRole = Qt::UserRole + 1;

std::string NodeText(const TTavikTreeNode* Node) { return Node->text(0).toStdString(); }

// Paints a node on the background its owner asks for, then lets the
// owner draw over it.
class TNodeDelegate final : public QStyledItemDelegate {
public:
  explicit TNodeDelegate(TTavikInternalTreeView* Tree) : QStyledItemDelegate(Tree), FTree(Tree) {}

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    TTavikTreeView* view = FTree->Owner();
    TTavikTreeNode* node = FTree->itemFromIndex(Index);
    if (view->OnGetNodeColor && node != nullptr) {
      // The handler may leave the colour alone, which gives the normal background.
      TColor color = TavikComponentTheme->ColorBackground;
      view->OnGetNodeColor(view, node, color);
      Painter->fillRect(Option.rect, ToQColor(color));
    }
    // Painted after the fill, so the text, icon and selection stay visible on the owner's colour.
    QStyledItemDelegate::paint(Painter, Option, Index);
    if (view->OnAfterNodePaint && node != nullptr) view->OnAfterNodePaint(view, *Painter, node);
  }

  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QSize size = QStyledItemDelegate::sizeHint(Option, Index);
    TTavikTreeView* view = FTree->Owner();
    TTavikTreeNode* node = FTree->itemFromIndex(Index);
    // The handler gets Qt's own size and may change it in place.
    if (view->OnMeasureNode && node != nullptr) view->OnMeasureNode(view, node, size);
    return size;
  }

private:
  TTavikInternalTreeView* FTree;
};

}  // namespace

TTavikInternalTreeView::TTavikInternalTreeView(TTavikTreeView* Owner) : QTreeWidget(Owner), FOwner(Owner) {
  setHeaderHidden(true);
  setColumnCount(1);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::ClickFocus);
  // Switched off for display only. Both bars keep their range and value, which UpdateScrollBars
  // copies to the visible ones.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A click already opens or closes a branch in mouseReleaseEvent; Qt's double click would toggle
  // it once more.
  setExpandsOnDoubleClick(false);
  setMouseTracking(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  // The column is as wide as its widest shown node rather than the viewport, which gives the
  // horizontal bar a range to scroll.
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  header()->setStretchLastSection(false);
  setItemDelegate(new TNodeDelegate(this));
  QPalette p = palette();
  p.setColor(QPalette::Base, ToQColor(TavikComponentTheme->ColorBackground));
  p.setColor(QPalette::Highlight, ToQColor(TavikComponentTheme->ColorActive));
  p.setColor(QPalette::Text, ToQColor(TavikComponentTheme->ColorFont));
  p.setColor(QPalette::HighlightedText, ToQColor(TavikComponentTheme->ColorFont));
  setPalette(p);
}

void TTavikInternalTreeView::drawBranches(QPainter* Painter, const QRect& Rect, const QModelIndex& Index) const {
  const TTavikTreeNode* node = itemFromIndex(Index);
  if (node == nullptr || node->childCount() == 0) return;  // no lines, only arrows
  const TTavikImageComponents& images = TavikComponentImages();
  const int width = images.WidthForPPI(16, gui::ScreenPixelsPerInch());
  // The arrow sits in the last indentation step, left of the node.
  const QRect arrow(Rect.right() - indentation() + 1, Rect.top(), indentation(), Rect.height());
  images.Draw(*Painter, arrow.left() + (arrow.width() - width) / 2, arrow.top() + (arrow.height() - width) / 2,
              node->isExpanded() ? images.ArrowDown : images.ArrowRight, width);
}

void TTavikInternalTreeView::mouseDoubleClickEvent(QMouseEvent* Event) {
  FDoubleClicked = true;
  QTreeWidget::mouseDoubleClickEvent(Event);
}

void TTavikInternalTreeView::mouseReleaseEvent(QMouseEvent* Event) {
  // Both flags are taken and reset at once, so neither can affect a later click. A double click
  // sends two releases; the first toggles the branch and the second is skipped here, so the branch
  // changes once.
  const bool doubleClick = std::exchange(FDoubleClicked, false);
  if (std::exchange(IgnoreNextMouseUp, false)) return;
  QTreeWidget::mouseReleaseEvent(Event);
  if (Event->button() != Qt::LeftButton || doubleClick) return;
  // One click on a node opens or closes its branch.
  const QPoint at = Event->position().toPoint();
  TTavikTreeNode* node = itemAt(at);
  // Left of the node lies the arrow, which Qt's own mouse handling toggles. Toggling here too
  // would undo that.
  if (node == nullptr || at.x() <= visualItemRect(node).left()) return;
  setCurrentItem(node);
  node->setExpanded(!node->isExpanded());
}

void TTavikInternalTreeView::mouseMoveEvent(QMouseEvent* Event) {
  QTreeWidget::mouseMoveEvent(Event);
  FOwner->NodeHintAt(Event->position().toPoint());
}

void TTavikInternalTreeView::keyPressEvent(QKeyEvent* Event) {
  int key = Event->key();
  // A handler sets key to 0 to keep it from the tree, which then does not navigate or search with
  // it.
  FOwner->RunKeyHandlers(key, Event->modifiers());
  if (key != 0) QTreeWidget::keyPressEvent(Event);
}

void TTavikInternalTreeView::wheelEvent(QWheelEvent* Event) {
  QTreeWidget::wheelEvent(Event);
  FOwner->UpdateScrollBars();
}

// Qt sends no moves or drop to a widget that refuses the enter, so the owner is asked here as
// well.
void TTavikInternalTreeView::dragEnterEvent(QDragEnterEvent* Event) { dragMoveEvent(Event); }

void TTavikInternalTreeView::dragMoveEvent(QDragMoveEvent* Event) {
  // Refused unless the owner's handler agrees; without a handler nothing can be dropped.
  bool accept = false;
  if (FOwner->OnDragOver) FOwner->OnDragOver(FOwner, Event, accept);
  Event->setAccepted(accept);
}

void TTavikInternalTreeView::dropEvent(QDropEvent* Event) {
  IgnoreNextMouseUp = true;  // the release that ends the drag is no click
  // The base class is not called, so Qt moves no nodes itself; what a drop does is up to this
  // handler.
  if (FOwner->OnDragDrop) FOwner->OnDragDrop(FOwner, Event);
  Event->accept();
}

TTavikTreeView::TTavikTreeView(QWidget* Parent, TNodeClass NodeClass) : QWidget(Parent), FNodeClass(std::move(NodeClass)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  auto* column = TightBox(QBoxLayout::TopToBottom, this);

  auto* content = new QWidget(this);
  auto* grid = new QGridLayout(content);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  Tree = new TTavikInternalTreeView(this);
  // Made with this view as its owner, then moved into the grid's widget. FOwner still points to
  // the view, so callbacks do not depend on the parent.
  Tree->setParent(content);
  VertScrollBar = new TTavikScrollBar(Qt::Vertical, content);
  HorzScrollBar = new TTavikScrollBar(Qt::Horizontal, content);
  VertScrollBar->ForwardWheelTo = Tree->viewport();
  grid->addWidget(Tree, 0, 0);
  grid->addWidget(VertScrollBar, 0, 1);
  grid->addWidget(HorzScrollBar, 1, 0);  // stops short of the vertical bar
  column->addWidget(content, 1);
  NodeHint = new TTavikTreeViewHint(Tree);

  FilterPanel = new QWidget(this);
  SetThemeColors(FilterPanel, TavikComponentTheme->ColorFrame);
  auto* filterRow = TightBox(QBoxLayout::LeftToRight, FilterPanel);
  FilterEdit = new TTavikEdit(FilterPanel);
  FilterEdit->SetHintText("(search)");
  FilterClearButton = new TTavikTransparentButton(FilterPanel);
  FilterClearButton->setToolTip("Clear Filter");
  FilterClearButton->SetButtonGlyph(int(ETavikStockGlyph::FILTER_CANCEL));
  FilterClearButton->SetXPadding(3);
  filterRow->addWidget(FilterEdit, 1);
  auto* clearBox = new QVBoxLayout;
  clearBox->setContentsMargins(2, 2, 2, 2);
  clearBox->addWidget(FilterClearButton);
  filterRow->addLayout(clearBox);
  column->addWidget(FilterPanel);

  // Typing, the clear button and SetFilter all change the edit's text, and the filter runs from
  // its change event.
  FilterEdit->OnChange = [this](TTavikEdit*) { Filter(); };
  FilterClearButton->OnClick = [this](TTavikButton*) { FilterEdit->SetText(""); };
  // The hidden bar's valueChanged comes back to UpdateScrollBars. The round trip ends because Qt
  // sends no signal when a value is set again unchanged.
  VertScrollBar->OnChange = [this] { Tree->verticalScrollBar()->setValue(VertScrollBar->Position()); };
  HorzScrollBar->OnChange = [this] { Tree->horizontalScrollBar()->setValue(HorzScrollBar->Position()); };
  for (QScrollBar* own : {Tree->verticalScrollBar(), Tree->horizontalScrollBar()}) {
    QObject::connect(own, &QScrollBar::rangeChanged, this, [this] { UpdateScrollBars(); });
    QObject::connect(own, &QScrollBar::valueChanged, this, [this] { UpdateScrollBars(); });
  }
  QAbstractItemModel* model = Tree->model();
  // Nodes added or removed directly on the inner tree are noticed too, since this listens to the
  // model and not to AddNode.
  QObject::connect(model, &QAbstractItemModel::rowsInserted, this, [this] { DoNodesChanged(); });
  QObject::connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { DoNodesChanged(); });
  QObject::connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (FOnDoubleClick) FOnDoubleClick(this);
  });
  QObject::connect(Tree, &QTreeWidget::currentItemChanged, this, [this] { UpdateScrollBars(); });
  // Heard after the selection itself changed: a click makes its node current
  // before it selects it, so a handler reading GetSelected() on the current
  // change would still see the old node.
  QObject::connect(Tree, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (FOnSelectionChange) FOnSelectionChange(this);
  });
  QObject::connect(Tree, &QTreeWidget::itemExpanded, this, [this] { UpdateScrollBars(); });
  QObject::connect(Tree, &QTreeWidget::itemCollapsed, this, [this] { UpdateScrollBars(); });

  FImageSizeHandler = WatchCustomImageSize(this, [this](int Value) { SetImageSize(Value); }, true);
  // With no watcher, nothing else would set the indentation, so the default is applied here.
  if (FImageSizeHandler == nullptr) SetImageSize(0);
}

void TTavikTreeView::paintEvent(QPaintEvent*) {
  // Opaque: the corner between the scroll bars is the tree view's to paint,
  // or it would show whatever was on screen there before (pieces of a
  // neighbour's filter box after the docks moved).
  QPainter(this).fillRect(rect(), ToQColor(TavikComponentTheme->ColorFrame));
}

TTavikTreeView::~TTavikTreeView() {
  // The inner tree goes first, unheard: its nodes and scroll bars would
  // otherwise report to a tree view that is half gone.
  for (QObject* source : {static_cast<QObject*>(Tree->model()), static_cast<QObject*>(Tree),
                          static_cast<QObject*>(Tree->verticalScrollBar()),
                          static_cast<QObject*>(Tree->horizontalScrollBar())})
    QObject::disconnect(source, nullptr, this, nullptr);
  delete Tree;
}

void TTavikTreeView::SetImageSize(int CustomImageSize) {
  // 0 stands for the default indentation of 12. A custom size of 24 gives 20.
  FExpandSignSize = CustomImageSize == 0 ? DefaultIndent : CustomImageSize - 4;
  Tree->setIndentation(FExpandSignSize);
  Tree->viewport()->update();
}

int NodeImageIndex(const TTavikTreeNode* Node) { return Node->data(0, ImageIndexRole).toInt(); }

TTavikTreeNode* TTavikTreeView::NewNode(const std::string& Caption, int ImageIndex) {
  // The node belongs to the caller until it is put into the tree. FNodeClass lets the owner supply
  // its own node type.
  TTavikTreeNode* node = FNodeClass ? FNodeClass() : new TTavikTreeNode();
  node->setText(0, QString::fromStdString(Caption));
  node->setData(0, ImageIndexRole, ImageIndex);
  if (FImages != nullptr && ImageIndex >= 0) node->setIcon(0, IconOf(ImageIndex));
  return node;
}

QIcon TTavikTreeView::IconOf(int ImageIndex) {
  const int width = FImages->WidthForPPI(FImages->Width96(), gui::ScreenPixelsPerInch());
  // Cached by image and pixel width, so nodes with the same image share an icon and a new screen
  // density gets a fresh one. Needs FImages to be set.
  QIcon& icon = FIcons[{ImageIndex, width}];
  if (icon.isNull()) icon = QIcon(QPixmap::fromImage(FImages->Image(ImageIndex, width)));
  return icon;
}

TTavikTreeNode* TTavikTreeView::AddNode(const std::string& Caption, int ImageIndex) {
  return AddChildNode(nullptr, Caption, ImageIndex);
}

TTavikTreeNode* TTavikTreeView::AddChildNode(TTavikTreeNode* Parent, const std::string& Caption, int ImageIndex) {
  TTavikTreeNode* node = NewNode(Caption, ImageIndex);
  if (Parent == nullptr)
    Tree->addTopLevelItem(node);
  else
    Parent->addChild(node);
  return node;
}

std::vector<TTavikTreeNode*> TTavikTreeView::GetItems() const {
  std::vector<TTavikTreeNode*> nodes;
  // Walks in display order, each parent before its children, and includes hidden and collapsed
  // nodes.
  for (QTreeWidgetItemIterator it(Tree); *it != nullptr; ++it) nodes.push_back(*it);
  return nodes;
}

// Index counts in the order of GetItems. The walk starts from the top each time, so a loop over
// all indexes is better written over GetItems. An index out of range gives null.
TTavikTreeNode* TTavikTreeView::GetNode(int Index) const {
  int n = 0;
  for (QTreeWidgetItemIterator it(Tree); *it != nullptr; ++it)
    if (n++ == Index) return *it;
  return nullptr;
}

int TTavikTreeView::GetCount() const { return int(GetItems().size()); }

TTavikTreeNode* TTavikTreeView::GetSelected() const {
  const QList<TTavikTreeNode*> selected = Tree->selectedItems();
  return selected.isEmpty() ? nullptr : selected.front();
}

void TTavikTreeView::SetSelected(TTavikTreeNode* Node) {
  Tree->setCurrentItem(Node);
  if (Node != nullptr) Node->setSelected(true);
}

void TTavikTreeView::ClearSelection() { Tree->clearSelection(); }

void TTavikTreeView::DeleteSelected() {
  TTavikTreeNode* node = GetSelected();
  if (node == nullptr) return;
  // The block holds the removal signal back, so OnChange runs after the node is gone and the tree
  // draws again.
  BeginUpdate();
  delete node;
  EndUpdate();
}

void TTavikTreeView::Clear() {
  Tree->clear();
  FilterEdit->SetText("");
  if (OnClear) OnClear(this);
}

void TTavikTreeView::BeginUpdate() {
  // Only the outermost block switches drawing off; the count lets blocks nest.
  if (FUpdateCount++ == 0) Tree->setUpdatesEnabled(false);
}

void TTavikTreeView::EndUpdate() {
  // A call without a matching BeginUpdate is ignored, so the count cannot go below zero.
  if (FUpdateCount == 0 || --FUpdateCount > 0) return;
  Tree->setUpdatesEnabled(true);
  DoTreeEndUpdate();
}

void TTavikTreeView::DoNodesChanged() {
  if (Updating()) {
    // However many rows change inside a block, OnChange runs once at its end.
    FNodesChanged = true;
    return;
  }
  UpdateScrollBars();
  if (OnChange) OnChange(this);
}

void TTavikTreeView::DoTreeEndUpdate() {
  // The flags are reset before the calls they guard. Filter opens and closes a block of its own
  // and so comes back here; a flag still set would start it again.
  if (std::exchange(FNodesChanged, false) && OnChange) OnChange(this);
  UpdateScrollBars();
  if (std::exchange(FFilterPending, false)) Filter();
}

void TTavikTreeView::FullExpand() {
  BeginUpdate();
  Tree->expandAll();
  EndUpdate();
}

void TTavikTreeView::FullCollapse() {
  BeginUpdate();
  Tree->collapseAll();
  EndUpdate();
}

void TTavikTreeView::ForEachNode(const std::function<void(TTavikTreeNode*)>& Proc) {
  BeginUpdate();
  try {
    // Goes through a list taken beforehand, so nodes that Proc adds are not visited. Proc must not
    // delete a node still to come, such as a child of the current one.
    for (TTavikTreeNode* node : GetItems()) Proc(node);
  } catch (...) {
    // The block must end on an exception too, or the tree would stay frozen and changes held back.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TTavikTreeView::HideRoot() { Tree->setRootIsDecorated(false); }

void TTavikTreeView::SetImages(TTavikImageList* Images) {
  FImages = Images;
  // The cache key does not name the image list, so icons of the old list would be found again.
  FIcons.clear();
  for (TTavikTreeNode* node : GetItems()) {
    const int index = NodeImageIndex(node);
    // A throwaway node gets the icon by the same rules as a new one. A null list or a negative
    // index gives an empty icon, which clears the old one.
    TTavikTreeNode* fresh = NewNode("", index);
    node->setIcon(0, fresh->icon(0));
    delete fresh;
  }
}

void TTavikTreeView::SetOnDoubleClick(std::function<void(TTavikTreeView*)> Handler) {
  FOnDoubleClick = std::move(Handler);
}

void TTavikTreeView::SetOnSelectionChange(std::function<void(TTavikTreeView*)> Handler) {
  FOnSelectionChange = std::move(Handler);
}

void TTavikTreeView::AddKeyEventHandler(int Key, Qt::KeyboardModifiers Shift, TKeyHandler Handler) {
  FKeyEventHandlers.push_back({Key, Shift, std::move(Handler)});
}

void TTavikTreeView::RunKeyHandlers(int& Key, Qt::KeyboardModifiers Shift) {
  // Matches against the key as pressed, because a handler may set Key to 0. Every handler for the
  // combination runs, in the order added, and each sees what the one before left in Key.
  const int pressed = Key;
  for (const TKeyEventHandler& entry : FKeyEventHandlers)
    if (entry.Key == pressed && entry.Shift == Shift) entry.Handler(this, Key, Shift);
}

std::string TTavikTreeView::GetFilter() const { return FilterEdit->Text(); }

void TTavikTreeView::SetFilter(const std::string& Text) {
  if (Text != FilterEdit->Text()) FilterEdit->SetText(Text);
}

void TTavikTreeView::SetFilterVisible(bool Visible) { FilterPanel->setVisible(Visible); }

int TTavikTreeView::GetContentWidth() const { return Tree->ContentWidth() + VertScrollBar->width(); }

// Parents are handled before their children, so a match further down can bring back a parent just
// hidden. With the filter "fish", a node "Scripts" is hidden first; then its child "Fishing"
// matches and shows and expands it again. FilterText must already be in lower case.
void TTavikTreeView::FilterNode(TTavikTreeNode* Node, const std::string& FilterText) {
  if (Node->isDisabled()) {
    Node->setHidden(true);
    return;  // its subtree is left as it is
  }
  // A custom filter has to set the node's hidden state itself, as the code below reads it back.
  if (UseCustomFilter && OnCustomFilter)
    OnCustomFilter(this, FilterText, Node);
  else
    Node->setHidden(!FilterText.empty() && StringToLower(NodeText(Node)).find(FilterText) == std::string::npos);
  // An empty filter shows every node handled by the built-in rule and so expands it;
  // CollapseOnEmptyFilter closes them again afterwards.
  if (!Node->isHidden()) {
    Node->setExpanded(true);
    for (TTavikTreeNode* up = Node->parent(); up != nullptr; up = up->parent()) {
      up->setExpanded(true);
      up->setHidden(false);
    }
  }
  // The top-level nodes have been decided by now; their children keep the state they had.
  if (FilterTopLevelOnly) return;
  for (int i = 0; i < Node->childCount(); ++i) FilterNode(Node->child(i), FilterText);
}

void TTavikTreeView::Filter() {
  if (Updating()) {
    // Runs once when the outermost block ends, with the text the box holds by then.
    FFilterPending = true;
    return;
  }
  const std::string filterText = StringToLower(FilterEdit->Text());
  BeginUpdate();
  try {
    for (int i = 0; i < Tree->topLevelItemCount(); ++i) FilterNode(Tree->topLevelItem(i), filterText);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  // Comes after the block has ended and before OnAfterFilter, so that handler sees the final state
  // of the branches.
  if (filterText.empty() && CollapseOnEmptyFilter) FullCollapse();
  if (OnAfterFilter) OnAfterFilter(this);
}

void TTavikTreeView::UpdateScrollBars() {
  const QScrollBar* v = Tree->verticalScrollBar();
  VertScrollBar->SetMin(0);
  VertScrollBar->SetPageSize(Tree->viewport()->height());
  // Qt's maximum is the furthest scroll position, while this bar's maximum is the whole content. A
  // viewport of 300 with a Qt maximum of 500 gives a page of 300 and a maximum of 800.
  VertScrollBar->SetMax(Tree->viewport()->height() + v->maximum());
  VertScrollBar->SetPosition(v->value());
  const QScrollBar* h = Tree->horizontalScrollBar();
  // Kept at 1 or more, so a tree that has no width yet gives no empty page or range.
  const int page = std::max(Tree->viewport()->width(), 1);
  HorzScrollBar->SetMin(0);
  HorzScrollBar->SetPageSize(page);
  HorzScrollBar->SetMax(std::max(page + h->maximum(), 1));
  HorzScrollBar->SetPosition(std::max(h->value(), 0));
}

void TTavikTreeView::NodeHintAt(const QPoint& P) {
  if (!OnGetNodeHint) return;
  TTavikTreeNode* node = Tree->itemAt(P);
  std::string text;
  if (node != nullptr) {
    const QRect r = Tree->visualItemRect(node);
    // The hint belongs to the caption, not the whole row: its zone starts at the node's left edge
    // and is as wide as the text plus half an indentation step.
    const int right = r.left() + Tree->fontMetrics().horizontalAdvance(node->text(0)) + Tree->indentation() / 2;
    if (P.x() > r.left() && P.x() < right) OnGetNodeHint(this, text, node);
  }
  // No node, a point beside the caption and an empty answer from the handler all end here and hide
  // the hint.
  if (text.empty())
    NodeHint->Hide();
  else
    NodeHint->Show(node, text);
}
