// A small window over a tree node whose text the tree clips, showing the
// whole text (or another one the tree's owner gives). It hides itself once
// the pointer leaves the node's text, the tree hides or the application
// loses focus.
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
  // Screen coordinates of the shown hint.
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
