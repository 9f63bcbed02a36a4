// The IDE's tree: a Qt tree with the program's own expand arrows and
// scroll bars, a filter box along the bottom that hides every node whose
// text lacks the filter text (ASCII letters compared without case) while
// keeping the ancestors of shown nodes visible and expanded, per-key
// handlers, a hint for clipped node texts, and change notification that
// waits for the end of a bulk update.
#pragma once

#include <QIcon>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "image/colormath.h"

class QDragMoveEvent;
class QDropEvent;
class QPainter;
class TManagedTavikSetting;
class TTavikEdit;
class TTavikImageList;
class TTavikScrollBar;
class TTavikTransparentButton;
class TTavikTreeView;
class TTavikTreeViewHint;

using TTavikTreeNode = QTreeWidgetItem;

class TTavikInternalTreeView : public QTreeWidget {
public:
  explicit TTavikInternalTreeView(TTavikTreeView* Owner);
  // The next left-button release only clears this (a drop ends with one).
  bool IgnoreNextMouseUp = false;
  TTavikTreeView* Owner() const { return FOwner; }
  // The widest node's extent, indentation included.
  int ContentWidth() const { return sizeHintForColumn(0); }

protected:
  void drawBranches(QPainter* Painter, const QRect& Rect, const QModelIndex& Index) const override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  // Drags over and drops on the tree are the tree view's to judge.
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

private:
  TTavikTreeView* FOwner;
  bool FDoubleClicked = false;
};

// The image index a node was made with (-1: none).
int NodeImageIndex(const TTavikTreeNode* Node);

class TTavikTreeView : public QWidget {
public:
  using TNodeClass = std::function<TTavikTreeNode*()>;
  using TKeyHandler = std::function<void(TTavikTreeView*, int& Key, Qt::KeyboardModifiers Shift)>;

  explicit TTavikTreeView(QWidget* Parent = nullptr, TNodeClass NodeClass = nullptr);
  ~TTavikTreeView() override;

  TTavikTreeNode* AddNode(const std::string& Caption, int ImageIndex = -1);
  // Null Parent adds a top-level node.
  TTavikTreeNode* AddChildNode(TTavikTreeNode* Parent, const std::string& Caption, int ImageIndex = -1);
  // By absolute (depth-first) index over every node; null out of range.
  TTavikTreeNode* GetNode(int Index) const;
  int GetCount() const;
  std::vector<TTavikTreeNode*> GetItems() const;
  TTavikTreeNode* GetSelected() const;
  void SetSelected(TTavikTreeNode* Node);
  void ClearSelection();
  void DeleteSelected();
  // Deletes every node and the filter text, then OnClear.
  void Clear();
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }
  void FullExpand();
  void FullCollapse();
  void ForEachNode(const std::function<void(TTavikTreeNode*)>& Proc);
  void HideRoot();
  // Not owned; null shows no images.
  void SetImages(TTavikImageList* Images);
  void SetOnDoubleClick(std::function<void(TTavikTreeView*)> Handler);
  void SetOnSelectionChange(std::function<void(TTavikTreeView*)> Handler);
  void AddKeyEventHandler(int Key, Qt::KeyboardModifiers Shift, TKeyHandler Handler);
  std::string GetFilter() const;
  // Changes the filter box's text when different, which filters.
  void SetFilter(const std::string& Text);
  void SetFilterVisible(bool Visible);
  // The widest node plus the vertical bar.
  int GetContentWidth() const;
  // One filter pass (deferred to the end of a bulk update).
  void Filter();
  void UpdateScrollBars();
  // The hint test of a mouse move at P (the inner tree's viewport).
  void NodeHintAt(const QPoint& P);

  QWidget* FilterPanel;
  TTavikEdit* FilterEdit;
  TTavikTransparentButton* FilterClearButton;
  TTavikTreeViewHint* NodeHint;
  TTavikInternalTreeView* Tree;
  TTavikScrollBar* VertScrollBar;
  TTavikScrollBar* HorzScrollBar;

  std::function<void(TTavikTreeView*, std::string& HintText, TTavikTreeNode* Node)> OnGetNodeHint;
  std::function<void(TTavikTreeView*, TTavikTreeNode* Node, TColor& Color)> OnGetNodeColor;
  std::function<void(TTavikTreeView*, QPainter& Canvas, TTavikTreeNode* Node)> OnAfterNodePaint;
  // Changes the size a node asks for, as its own drawing needs: the column
  // is as wide as its widest node.
  std::function<void(TTavikTreeView*, TTavikTreeNode* Node, QSize& Size)> OnMeasureNode;
  std::function<void(TTavikTreeView*)> OnAfterFilter, OnClear, OnChange;
  std::function<void(TTavikTreeView*, const std::string& FilterText, TTavikTreeNode* Node)> OnCustomFilter;
  // Accept starts False; a drag the handler leaves refused cannot drop.
  std::function<void(TTavikTreeView*, QDragMoveEvent* Event, bool& Accept)> OnDragOver;
  std::function<void(TTavikTreeView*, QDropEvent* Event)> OnDragDrop;
  bool UseCustomFilter = false;
  bool FilterTopLevelOnly = false;
  bool CollapseOnEmptyFilter = false;
  int ExpandSignSize() const { return FExpandSignSize; }

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  friend class TTavikInternalTreeView;
  struct TKeyEventHandler {
    int Key;
    Qt::KeyboardModifiers Shift;
    TKeyHandler Handler;
  };
  TTavikTreeNode* NewNode(const std::string& Caption, int ImageIndex);
  // One icon per image and width, shared by every node that shows it: a
  // tree of a big script has hundreds of thousands of nodes.
  QIcon IconOf(int ImageIndex);
  void DoNodesChanged();
  void DoTreeEndUpdate();
  void FilterNode(TTavikTreeNode* Node, const std::string& FilterText);
  void RunKeyHandlers(int& Key, Qt::KeyboardModifiers Shift);
  void SetImageSize(int CustomImageSize);

  TNodeClass FNodeClass;
  TTavikImageList* FImages = nullptr;
  std::map<std::pair<int, int>, QIcon> FIcons;
  std::vector<TKeyEventHandler> FKeyEventHandlers;
  std::function<void(TTavikTreeView*)> FOnDoubleClick, FOnSelectionChange;
  std::unique_ptr<TManagedTavikSetting> FImageSizeHandler;
  int FUpdateCount = 0;
  bool FNodesChanged = false;
  bool FFilterPending = false;
  int FExpandSignSize = 12;
};
