/*
 * Paints splitter handles as flat strips in the theme's frame colour, with an inset highlight
 * under the pointer. QSplitter gets its handles from createHandle, and each repaints itself on
 * hover changes.
 */
#include "ide/controls/component_splitter.h"

#include <QEvent>
#include <QPainter>

#include "ide/controls/colors.h"
#include "ide/controls/component_theme.h"
#include "ide/widgets/gui_application.h"

namespace {

class TTavikSplitterHandle final : public QSplitterHandle {
public:
  TTavikSplitterHandle(Qt::Orientation Orientation, QSplitter* Parent) : QSplitterHandle(Orientation, Parent) {
    // Without this attribute Qt sends no hover events, and event() would not repaint the
    // highlight.
    setAttribute(Qt::WA_Hover);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(TavikComponentTheme->ColorFrame));
    // QRect includes both corners, so a handle 7 pixels wide gets a single highlighted column, 3.
    if (underMouse())
      painter.fillRect(QRect(QPoint(3, 3), QPoint(width() - 4, height() - 4)), ToQColor(TavikComponentTheme->ColorActive));
  }
  bool event(QEvent* Event) override {
    if (Event->type() == QEvent::HoverEnter || Event->type() == QEvent::HoverLeave) update();
    return QSplitterHandle::event(Event);
  }
};

}  // namespace

TTavikSplitter::TTavikSplitter(Qt::Orientation Orientation, QWidget* Parent) : QSplitter(Orientation, Parent) {
  setHandleWidth(gui::Scale96ToScreen(7));
}

QSplitterHandle* TTavikSplitter::createHandle() { return new TTavikSplitterHandle(orientation(), this); }
