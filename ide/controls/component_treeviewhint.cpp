/*
 * Shows a frameless window with a text under a tree node and takes it away by polling the pointer.
 * Show stores the text and the node's screen rectangle, places the window and starts the timer;
 * each tick runs Check, and Hide stops the timer again. The window paints through a pointer to the
 * hint's own text, so it must not outlive the hint, whose destructor deletes it.
 */
#include "ide/controls/component_treeviewhint.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QTimer>
#include <QTreeWidget>

#include "core/base.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_theme.h"

namespace {

// Milliseconds between checks, so the hint can stay up to about half a second after the pointer
// has left.
constexpr int CheckInterval = 500;
constexpr int TextIndent = 4;

// Keeps pointers to the tree and to the hint's text and copies neither: a changed text shows at
// the next repaint.
class THintWindow final : public QWidget {
public:
  THintWindow(const QTreeWidget* Tree, const std::string* Text)
      : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), FTree(Tree), FText(Text) {
    // Without this, showing the window could take the activation, and with it the keyboard, from
    // the tree's window.
    setAttribute(Qt::WA_ShowWithoutActivating);
  }

protected:
  // The window covers the node under the one it shows: the mouse's presses,
  // moves and wheel turns over it go on to the tree beneath.
  bool event(QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        QWidget* target = FTree->viewport();
        // The position is worked out again from the global one, since the event's own is relative
        // to this window and would hit the wrong node.
        QMouseEvent forwarded(mouse->type(), target->mapFromGlobal(mouse->globalPosition()), mouse->globalPosition(),
                              mouse->button(), mouse->buttons(), mouse->modifiers());
        QApplication::sendEvent(target, &forwarded);
        return true;
      }
      case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(Event);
        QWidget* target = FTree->viewport();
        QWheelEvent forwarded(target->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                              wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                              wheel->phase(), wheel->inverted());
        QApplication::sendEvent(target, &forwarded);
        return true;
      }
      default: return QWidget::event(Event);
    }
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(FTree->font());
    painter.setPen(ToQColor(TavikComponentTheme->ColorActive));
    painter.setBrush(ToQColor(TavikComponentTheme->ColorBackground));
    // A one pixel pen draws the right and bottom lines just outside the rectangle, so it is made
    // one smaller to keep the whole frame inside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(QColor(0xFF, 0xFF, 0xFF));
    painter.drawText(rect().adjusted(TextIndent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(*FText));
  }

private:
  const QTreeWidget* FTree;
  const std::string* FText;
};

}  // namespace

// A null Owner fails the cast as well. The window is created after this check because a
// constructor that throws gets no destructor call to free it.
TTavikTreeViewHint::TTavikTreeViewHint(QObject* Owner) : QObject(Owner), FTree(dynamic_cast<QTreeWidget*>(Owner)) {
  if (FTree == nullptr) {
    setParent(nullptr);  // not anyone's child while the exception unwinds
    RaiseTavikException("TTavikTreeViewHint.Create: Owner is not a TTreeView");
  }
  HintWindow = new THintWindow(FTree, &FText);
  CheckTimer = new QTimer(this);
  CheckTimer->setInterval(CheckInterval);
  QObject::connect(CheckTimer, &QTimer::timeout, this, [this] { Check(QCursor::pos()); });
}

// The window has no Qt parent and has to be deleted here; the timer is a child of this object and
// goes with it.
TTavikTreeViewHint::~TTavikTreeViewHint() {
  CheckTimer->stop();
  delete HintWindow;
}

bool TTavikTreeViewHint::Visible() const { return HintWindow->isVisible(); }

void TTavikTreeViewHint::Show(QTreeWidgetItem* Node, const std::string& Text) {
  if (Text.empty() || Node == nullptr) {
    Hide();
    return;
  }
  FText = Text;
  // The node's text only, in screen coordinates, one pixel further left.
  QRect r = FTree->visualItemRect(Node);
  r.moveTopLeft(FTree->viewport()->mapToGlobal(r.topLeft()));
  // setLeft keeps the right edge and so changes the width, which is why setWidth comes after it.
  // With a node at x 100 and a text 60 wide, the rectangle starts at 99 and is 68 wide: 4 pixels
  // of indent, the text, and 4 to spare.
  r.setLeft(r.left() - 1);
  r.setWidth(QFontMetrics(FTree->font()).horizontalAdvance(QString::fromStdString(Text)) + 8);
  FHintRect = r;
  // Shown right under the node, not over it: the pointer stays on the node,
  // so its clicks and double-clicks reach the tree as without the hint.
  HintWindow->setGeometry(r.translated(0, r.height()));
  HintWindow->show();
  // A window already shown at the same place would not repaint by itself for a new text.
  HintWindow->update();
  CheckTimer->start();
}

void TTavikTreeViewHint::Hide() {
  HintWindow->hide();
  CheckTimer->stop();
}

// The rectangle is the node's, not the window's, so a pointer resting on the hint window hides it
// too.
void TTavikTreeViewHint::Check(const QPoint& Cursor) {
  const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
  if (!FHintRect.contains(Cursor) || !FTree->isVisible() || !active) Hide();
}
