/*
 * Freezes the desktop into an image, shows it in a full-screen window and lets the user choose one
 * pixel with the pointer or the keys. Pick takes the capture, sets Window, shows the form and
 * hint, and then pumps events until the form is hidden. The form passes its input to the picker,
 * where MouseMoved keeps Point, Color and the hint current. Confirm and Escape both end in
 * closeEvent and so in Closed, which looks at Picked to tell a pick from a cancel.
 */
#include "ide/shell/tools/colorpicker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <chrono>
#include <thread>

#include "core/base.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/dialog.h"
#include "ide/imageviewer/bitmap_bridge.h"
#include "ide/imageviewer/component_imageboxzoom.h"
#include "ide/shell/ide_maintoolbar.h"
#include "ide/shell/tools/form_colorpickhistory.h"
#include "image/image.h"
#include "target/platform/windowhandle.h"

TTavikColorPicker* TavikColorPicker = nullptr;

TColor TTavikColorPickerHint::FrameColor() {
  return BlendHalf(TavikComponentTheme->ColorControl, TavikComponentTheme->ColorFrame);
}

TTavikColorPickerHint::TTavikColorPickerHint(QWidget* Owner)
    : QWidget(Owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  // The capture form needs the keyboard for Enter, Escape and the arrows, so the hint must not
  // take activation when shown.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ToQColor(TavikComponentTheme->ColorControl));
  palette.setColor(QPalette::WindowText, ToQColor(TavikComponentTheme->ColorFont));
  setPalette(palette);
  ZoomPanel = new TTavikImageBoxZoomPanel(this);
  ZoomPanel->SetBorderColor(FrameColor());
  ZoomPanel->OnInfoText = [](TTavikImageBoxZoomPanel*, std::string& Text, TColor C, int X, int Y) {
    Text = "Color: " + ColorToStr(C) + "\nPosition: " + std::to_string(X) + ", " + std::to_string(Y);
  };
  ZoomPanel->OnMeasureText = [](TTavikImageBoxZoomPanel*, std::string& Text) { Text = "Position: 12345, 12345"; };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(ZoomPanel);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TTavikColorPickerHint::paintEvent(QPaintEvent* Event) {
  QWidget::paintEvent(Event);
  QPainter painter(this);
  painter.setPen(ToQColor(FrameColor()));
  // A one-pixel pen draws one pixel past the rectangle's width and height. A 100-pixel-wide hint
  // passes 99 and gets columns 0 to 99; the full rectangle would lose its right and bottom edges.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

TColorPickerForm::TColorPickerForm(TTavikColorPicker* Picker)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FPicker(Picker) {
  // Without tracking, Qt sends move events only while a button is held, and the hint would not
  // follow.
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void TColorPickerForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Drawn unscaled from the corner, because MouseMoved takes widget positions as pixel positions
  // in Capture.
  painter.drawImage(0, 0, Capture);
}

void TColorPickerForm::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  FPicker->MouseMoved(p.x(), p.y());
}

void TColorPickerForm::mouseReleaseEvent(QMouseEvent*) { FPicker->Confirm(); }

void TColorPickerForm::keyPressEvent(QKeyEvent* Event) {
  FPicker->KeyPressed(Event->key());
  Event->accept();
}

void TColorPickerForm::closeEvent(QCloseEvent* Event) {
  FPicker->Closed();
  // Hidden, not freed: the next pick reuses the window.
  Event->accept();
}

// Hint is a child of Form and goes with it.
TTavikColorPicker::~TTavikColorPicker() { delete Form; }

void TTavikColorPicker::MouseMoved(int X, int Y) {
  Point = WindowGetRelativeCursorPos(Window);
  Color = ColorAt(Form->Capture, X, Y);
  // The hint sits 25 pixels right of the pointer, centred on its height: 200 high with the pointer
  // at Y 500, its top is at 400.
  const QPoint screen = Form->mapToGlobal(QPoint(X + 25, Y - Hint->height() / 2));
  Hint->move(screen);
  Hint->ZoomPanel->Move(&Form->Capture, X, Y);
}

void TTavikColorPicker::Confirm() {
  // Set before the close, which runs Closed before it returns.
  Picked = true;
  Form->close();
}

void TTavikColorPicker::KeyPressed(int Key) {
  // Moves the real pointer only; Point and Color follow when the resulting move event reaches
  // MouseMoved.
  const auto nudge = [](int DX, int DY) {
    const TWindowHandle desktop = GetDesktopWindow();
    const TPoint p = NativeInterface().MousePosition(desktop);
    NativeInterface().MouseTeleport(desktop, {p.X + DX, p.Y + DY});
  };
  switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Confirm(); break;
    case Qt::Key_Escape: Form->close(); break;
    case Qt::Key_Left: nudge(-1, 0); break;
    case Qt::Key_Up: nudge(0, -1); break;
    case Qt::Key_Right: nudge(1, 0); break;
    case Qt::Key_Down: nudge(0, 1); break;
  }
}

void TTavikColorPicker::Closed() {
  if (Picked) {
    OutputLine(EOutputLineFlag::FOCUS, "Color picked: %s at (%d, %d)", ColorToStr(Color), Point.X, Point.Y);
    if (TavikColorPickHistoryForm != nullptr) {
      TavikColorPickHistoryForm->Add(Point, Color, true);
      TavikColorPickHistoryForm->ShowDocked();
    }
  }
  Hint->hide();
  Form->Capture = QImage();
}

void TTavikColorPicker::Pick() {
  Picked = false;
  try {
    if (Form == nullptr) {
      Form = new TColorPickerForm(this);
      Hint = new TTavikColorPickerHint(Form);
    }
    const TWindowHandle desktop = GetDesktopWindow();
    const TBox b = WindowGetBounds(desktop);
    // Captured before the form is shown, or the picker would photograph itself.
    std::unique_ptr<TTavikImage> capture = TTavikImage::CreateFromWindow(desktop);
    Window = WindowGetValidOrDesktop(ToolbarSelectedWindow());
    // Bounds are inclusive: X1 = 0 and X2 = 1919 make a width of 1920.
    Form->setGeometry(b.X1, b.Y1, b.X2 - b.X1 + 1, b.Y2 - b.Y1 + 1);
    Form->Capture = TavikImageToBitmap(*capture);
    capture.reset();
    Form->show();
    Form->raise();
    Form->activateWindow();
    Form->setFocus();
    Hint->show();
    Hint->raise();
    // Input handlers run inside processEvents on this thread; the sleep keeps the wait from using
    // a full core.
    while (Form->isVisible()) {
      QApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  } catch (const std::exception& e) {
    TavikMessageDlg("Color Picker", Format("Exception occurred while picking color %s", e.what()));
    if (Form != nullptr) Form->close();
  }
}
