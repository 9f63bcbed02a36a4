// A small window right under a tree node whose text the tree clips, showing
// the whole text (or another one the tree's owner gives). It hides itself
// once the pointer leaves the node's text, the tree hides or the application
// loses focus. It leaves the node itself free for the mouse, and the mouse
// over it acts on the tree beneath.
#pragma once

#include <QObject>
#include <QRect>
#include <string>

class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class TTavikTreeViewHint : public QObject {
public:
  // Raises an ETavikException when Owner is not a tree view.
  explicit TTavikTreeViewHint(QObject* Owner);
  ~TTavikTreeViewHint() override;

  // An empty text hides.
  void Show(QTreeWidgetItem* Node, const std::string& Text);
  void Hide();
  bool Visible() const;
  // Screen coordinates of the node's text the hint is for; the window lies
  // right under it.
  QRect HintRect() const { return FHintRect; }
  std::string Text() const { return FText; }
  // One check of the timer, with the pointer at Cursor (screen coordinates).
  void Check(const QPoint& Cursor);

  QWidget* HintWindow;
  QTimer* CheckTimer;

private:
  QTreeWidget* FTree;
  QRect FHintRect;
  std::string FText;
};
