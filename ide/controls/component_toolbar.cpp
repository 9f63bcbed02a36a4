/*
 * Builds a bar whose buttons take their size from one number, the bar's image size. Buttons,
 * dividers and groups sit in a flow layout that ends in a stretch, and each new one goes in just
 * before it. Changing the image size or the direction stores the new value first and then makes
 * the children ask for their size again, since their size hints read it back from the bar.
 */
#include "ide/controls/component_toolbar.h"

#include <QBoxLayout>
#include <QMenu>
#include <QPainter>
#include <cmath>

#include "ide/controls/colors.h"
#include "ide/controls/component_theme.h"
#include "ide/widgets/gui_application.h"

namespace {
constexpr int ButtonSpacing = 2;  // around every button
// Relies on the default rounding mode: 22.5 gives 22 and 25.5 gives 26.
int RoundHalfEven(double Value) { return int(std::nearbyint(Value)); }
}  // namespace

// The button is a child of the flow panel, not of the bar itself, so the panel must exist first.
// It draws from the bar's own image list.
TTavikToolButton::TTavikToolButton(TTavikToolbar* Toolbar) : TTavikTransparentButton(Toolbar->FlowPanel), Toolbar(Toolbar) {
  Images = &Toolbar->Images;
}

// An image size of 24 gives a 36-pixel square. Children add their current width, not their size
// hint, so they must have been sized before this is asked.
QSize TTavikToolButton::sizeHint() const {
  const int side = RoundHalfEven(Toolbar->ImageSize() * 1.5);
  int width = side;
  for (QObject* child : children())
    if (auto* widget = qobject_cast<QWidget*>(child)) width += widget->width();
  return {width, side};
}

// The line runs across the bar: 1 by 36 in a row at image size 24, 36 by 1 in a column.
QSize TTavikToolButtonDivider::sizeHint() const {
  const QSize button = TTavikToolButton::sizeHint();
  return Toolbar->Vertical() ? QSize(button.width(), 1) : QSize(1, button.height());
}

void TTavikToolButtonDivider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(BlendHalf(TavikComponentTheme->ColorFrame, TavikComponentTheme->ColorLine)));
}

// At image size 24 this is 15 by 36.
QSize TTavikDropToolButton::sizeHint() const {
  return {Toolbar->ScaleForImageSize(10), TTavikToolButton::sizeHint().height()};
}

int TTavikDropToolButton::TriangleExtent() const { return Toolbar->ImageSize() < 20 ? 1 : 2; }

void TTavikDropToolButton::paintEvent(QPaintEvent* Event) {
  TTavikToolButton::paintEvent(Event);
  QPainter painter(this);
  const QColor font = ToQColor(TavikComponentTheme->ColorFont);
  painter.setPen(font);
  painter.setBrush(font);
  const int cx = width() / 2, cy = height() / 2, e = TriangleExtent();
  // At image size 24 the button is 15 by 36 and e is 2, so the points are (3,16), (11,16) and
  // (7,20).
  const QPoint points[] = {{cx - 2 * e, cy - e}, {cx + 2 * e, cy - e}, {cx, cy + e}};
  painter.drawPolygon(points, 3);
}

void TTavikDropToolButton::Click() {
  TTavikToolButton::Click();
  // The point is the button's lower left corner. popup() returns at once and does not wait for a
  // choice.
  if (DropdownMenu != nullptr) DropdownMenu->popup(mapToGlobal(QPoint(0, height())));
}

TTavikToolbarButtonGroup::TTavikToolbarButtonGroup(QWidget* Parent) : QWidget(Parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  // Holds the group at its layout's size hint, so it follows the controls put into it.
  row->setSizeConstraint(QLayout::SetFixedSize);
}

TTavikToolbar::TTavikToolbar(const TTavikImageList* MainImages, QWidget* Parent) : QWidget(Parent) {
  if (MainImages != nullptr) Images.Assign(*MainImages);
  // Ignores the width and density it is given. It reads FImageSize at each call, so a new image
  // size needs no change to the list.
  Images.OnGetWidthForPPI = [this](int, int) { return FImageSize; };
  // Its background is filled in the frame colour; the buttons' flow panel
  // over it is transparent. (Marked opaque, the bar got no fill and kept
  // whatever the screen held around the buttons.)
  SetThemeColors(this, TavikComponentTheme->ColorFrame);
  // Also sets FlowPanel, the parent of every button and group, so nothing can be added before
  // this.
  FFlow = AddFlowPanel(this, QBoxLayout::LeftToRight, FlowPanel);
  FFlow->setSpacing(2 * ButtonSpacing);
  // Takes up the spare room and keeps the buttons at the start of the bar. It must stay the last
  // item, as the insertions count on it.
  FFlow->addStretch(1);
  SetSpacing(3);
}

template <class T>
T* TTavikToolbar::Add(const std::string& Hint) {
  auto* button = new T(this);
  button->setToolTip(QString::fromStdString(Hint));  // an empty tip shows none
  FFlow->insertWidget(FFlow->count() - 1, button);
  return button;
}

TTavikToolButton* TTavikToolbar::AddButton(int ImageIndex, const std::string& Hint,
                                           std::function<void(TTavikButton*)> OnClick) {
  auto* button = Add<TTavikToolButton>(Hint);
  button->SetImageIndex(ImageIndex);
  button->OnClick = std::move(OnClick);
  return button;
}

TTavikDropToolButton* TTavikToolbar::AddDropdownButton(const std::string& Hint, QMenu* PopupMenu) {
  auto* button = Add<TTavikDropToolButton>(Hint);
  button->DropdownMenu = PopupMenu;
  return button;
}

TTavikToolButtonDivider* TTavikToolbar::AddDivider() { return Add<TTavikToolButtonDivider>(""); }

TTavikToolbarButtonGroup* TTavikToolbar::AddButtonGroup() {
  auto* group = new TTavikToolbarButtonGroup(FlowPanel);
  FFlow->insertWidget(FFlow->count() - 1, group);
  return group;
}

// The bounds are exclusive: 10 becomes 10 at image size 16, 15 at 24 and 20 at 32.
int TTavikToolbar::ScaleForImageSize(int Value) const {
  if (FImageSize > 24) return Value * 2;
  if (FImageSize > 16) return RoundHalfEven(Value * 1.5);
  return Value;
}

void TTavikToolbar::RelayoutButtons() {
  for (QWidget* child : ChildrenOfClass<QWidget>(FlowPanel)) {
    // Tells the layout that the size hint has changed; the resize below then applies it without
    // waiting for a layout pass.
    child->updateGeometry();
    child->resize(child->sizeHint());
    child->update();
  }
  FFlow->invalidate();
}

void TTavikToolbar::SetImageSize(int Size) {
  if (Size == FImageSize) return;
  FImageSize = Size;
  RelayoutButtons();
}

void TTavikToolbar::SetVertical(bool Value) {
  if (Value == FVertical) return;
  FVertical = Value;
  // FVertical is already set here, because the dividers ask for it when they are measured again.
  FFlow->setDirection(Value ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  RelayoutButtons();
}

void TTavikToolbar::SetSpacing(int Value) {
  // At 96 PPI a value of 3 gives a margin of 5.
  const int margin = gui::Scale96ToScreen(Value) + ButtonSpacing;
  FFlow->setContentsMargins(margin, margin, margin, margin);
}
