/*
 * These buttons measure and paint themselves: what changes a size goes through AdjustSize, and
 * paintEvent lays out with the same paddings, spacing and image size that sizeHint adds up, so the
 * two must change together. A left press and release inside a button leads to the virtual Click,
 * where a toggle button changes its state before the base class calls OnClick. A toggle group
 * listens there to raise its other members and then reports through OnChange. Setting the state
 * from code calls neither callback.
 */
#include "ide/controls/component_button.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "ide/controls/colors.h"
#include "ide/controls/component_images.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/stockglyphs.h"
#include "ide/widgets/gui_application.h"

namespace {

QString ToQString(const std::string& Text) { return QString::fromStdString(Text); }

// Lengths of the labeled controls, at 96 PPI like everything else here.
constexpr int ToggleSpacing = 3;
constexpr int LabelSpacing = 5;
constexpr int CheckLabelGap = 8;

}  // namespace

TTavikButton::TTavikButton(QWidget* Parent)
    : QWidget(Parent),
      Images(&TavikStockGlyphs()),
      Color(TavikComponentTheme->ColorControl),
      FImageSpacing(gui::Scale96ToScreen(5)),
      FXPadding(gui::Scale96ToScreen(10)),
      FYPadding(gui::Scale96ToScreen(2)) {
  // Qt no longer clears the background before painting, so paintEvent has to fill the whole
  // rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  AdjustSize();
}

void TTavikButton::AdjustSize() {
  updateGeometry();
  // A parent with a layout is taken to place this button, so code that positions it by hand there
  // must resize it as well.
  if (parentWidget() == nullptr || parentWidget()->layout() == nullptr) resize(sizeHint());
  update();
}

void TTavikButton::SetImageIndex(int Index) {
  FImageIndex = Index;
  AdjustSize();
}

void TTavikButton::SetButtonGlyph(int Kind) {
  // The list goes back to the stock glyphs even for an unknown kind, and the index kept then
  // counts in that list.
  Images = &TavikStockGlyphs();
  if (const int index = StockGlyphIndex(Kind); index >= 0) FImageIndex = index;
  AdjustSize();
}

void TTavikButton::SetScaled(int& Field, int Value) {
  const int scaled = gui::Scale96ToScreen(Value);
  // Compared after scaling, as the fields hold screen pixels: values that scale to the same length
  // cause no new layout.
  if (Field == scaled) return;
  Field = scaled;
  AdjustSize();
}

void TTavikButton::SetXPadding(int Value) { SetScaled(FXPadding, Value); }
void TTavikButton::SetYPadding(int Value) { SetScaled(FYPadding, Value); }
void TTavikButton::SetImageSpacing(int Value) { SetScaled(FImageSpacing, Value); }

void TTavikButton::SetCaption(const std::string& Caption) {
  FCaption = Caption;
  AdjustSize();
}

void TTavikButton::SetMeasureText(const std::string& Text) {
  FMeasureText = Text;
  AdjustSize();
}

void TTavikButton::SetDown(bool Value) {
  if (FDown == Value) return;
  FDown = Value;
  update();
}

QSize TTavikButton::GetImageSize() const {
  if (!HasImage() || Images == nullptr) return {0, 0};
  // Images are taken as square, so the width serves as the height too.
  const int width = Images->WidthForPPI(Images->Width96(), gui::ScreenPixelsPerInch());
  return {width, width};
}

QSize TTavikButton::sizeHint() const {
  // At 96 PPI with the default lengths, a text 40 wide and 14 high beside a 16 pixel image gives
  // 40 + 5 + 16 + 2 * 10 = 81 by 16 + 2 * 2 = 20. The spacing is added for an image without text
  // as well: 5 + 16 + 20 = 41.
  const std::string& text = FMeasureText.empty() ? FCaption : FMeasureText;
  int width = 0, height = 0;
  if (!text.empty()) {
    const QFontMetrics metrics(font());
    width = metrics.horizontalAdvance(ToQString(text));
    height = metrics.height();
  }
  if (HasImage()) {
    const QSize image = GetImageSize();
    width += FImageSpacing + image.width();
    height = std::max(height, image.height());
  }
  return {width + 2 * FXPadding, height + 2 * FYPadding};
}

void TTavikButton::Click() {
  if (OnClick) OnClick(this);
}

void TTavikButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const TColor face = underMouse() || FDown ? TavikComponentTheme->ColorActive : Color;
  painter.fillRect(rect(), ToQColor(face));
  PaintRoundedCorners(painter, rect(), TavikComponentTheme->ColorFrame, face);

  const QRect content = rect().adjusted(FXPadding, FYPadding, -FXPadding, -FYPadding);
  const QSize image = GetImageSize();
  if (HasImage() && Images != nullptr && ImageShown()) {
    int x, y;
    if (!FCaption.empty()) {
      x = content.left();
      y = content.top() + content.height() / 2 - image.height() / 2;
    } else {
      // Alone, the image is centred, which also spreads the unused spacing: in a button 41 wide, x
      // = 10 + 21 / 2 - 16 / 2 = 12.
      x = content.left() + content.width() / 2 - image.width() / 2;
      y = content.top() + content.height() / 2 - image.height() / 2;
    }
    Images->Draw(painter, x, y, FImageIndex, image.width(), isEnabled());
  }
  if (!FCaption.empty()) {
    QRect text = rect();
    // The left padding is left out since centring brings it back: in the button 81 wide the text
    // area starts at 21 and is 60 wide, so a text of 40 starts at 31, 5 after the image's end at
    // 26. The offset stays while ImageShown is false, so the caption does not jump.
    if (HasImage()) text.setLeft(text.left() + image.width() + FImageSpacing);
    painter.setPen(ToQColor(TavikComponentTheme->ColorFont));
    painter.drawText(text, Qt::AlignCenter, ToQString(FCaption));
  }
}

void TTavikButton::enterEvent(QEnterEvent*) { update(); }
void TTavikButton::leaveEvent(QEvent*) { update(); }

// Pressing another button while the left one is held cancels the click. A double click's second
// press arrives here through QWidget's default handler, so quick clicks count one by one.
void TTavikButton::mousePressEvent(QMouseEvent* Event) { FPressed = Event->button() == Qt::LeftButton; }

void TTavikButton::mouseReleaseEvent(QMouseEvent* Event) {
  // Qt sends the release to the widget that took the press, even when the mouse has left it, hence
  // the test of the position.
  const bool click = FPressed && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
  FPressed = false;
  if (click) Click();
}

void TTavikButton::changeEvent(QEvent* Event) {
  // A new font, also one passed down by the parent, changes the size.
  if (Event->type() == QEvent::FontChange) AdjustSize();
  QWidget::changeEvent(Event);
}

void TTavikToggleButton::Click() {
  // Only the direct parent counts. Clicking a member that is already down leaves it down but still
  // reaches OnClick, and with it the group's OnChange.
  if (dynamic_cast<TTavikToggleButtonGroup*>(parentWidget()) != nullptr)
    SetDown(true);
  else
    SetDown(!Down());
  TTavikButton::Click();
}

TTavikCheckButton::TTavikCheckButton(QWidget* Parent) : TTavikToggleButton(Parent) {
  // The list comes first: the index counts in it, and SetImageIndex measures with it.
  Images = &TavikComponentImages();
  SetImageIndex(TavikComponentImages().Tick);
  SetYPadding(3);
}

void TTavikTransparentButton::paintEvent(QPaintEvent* Event) {
  // Read at each paint, so a later change of the parent's colour is picked up with the next
  // repaint.
  if (parentWidget() != nullptr) Color = BackgroundColorOf(parentWidget());
  TTavikButton::paintEvent(Event);
}

TTavikLabeledCheckButton::TTavikLabeledCheckButton(QWidget* Parent) : QWidget(Parent) {
  SetThemeColors(this, TavikComponentTheme->ColorFrame);
  auto* row = TightBox(QBoxLayout::LeftToRight, this);
  Label = new QLabel(this);
  CheckButton = new TTavikCheckButton(this);
  row->addWidget(Label, 0, Qt::AlignVCenter);
  row->addSpacing(gui::Scale96ToScreen(CheckLabelGap));
  auto* box = new QVBoxLayout;
  const int spacing = gui::Scale96ToScreen(LabelSpacing);
  // No left margin, as CheckLabelGap already sets the distance to the label.
  box->setContentsMargins(0, spacing, spacing, spacing);
  box->addWidget(CheckButton);
  row->addLayout(box);
  row->addStretch(1);
}

void TTavikLabeledCheckButton::SetCaption(const std::string& Caption) { Label->setText(ToQString(Caption)); }

TTavikCheckButtonGroup::TTavikCheckButtonGroup(QWidget* Parent) : QWidget(Parent) {
  TightBox(QBoxLayout::TopToBottom, this);
}

int TTavikCheckButtonGroup::AddButton(const std::string& Caption) {
  auto* button = new TTavikLabeledCheckButton(this);
  button->SetCaption(Caption);
  layout()->addWidget(button);
  // Searched for because Child counts widgets of every kind, so the index can be higher than the
  // number of check buttons before it.
  for (int i = 0;; ++i)
    if (Child(i) == button) return i;
}

QWidget* TTavikCheckButtonGroup::Child(int Index) const {
  // The group's layout is among the children too and is skipped as no widget. A negative or too
  // large index gives null.
  const QObjectList& all = children();
  int n = 0;
  for (QObject* child : all) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr) continue;
    if (n++ == Index) return widget;
  }
  return nullptr;
}

bool TTavikCheckButtonGroup::GetChecked(int Index) const {
  auto* button = dynamic_cast<TTavikLabeledCheckButton*>(Child(Index));
  return button != nullptr && button->CheckButton->Down();
}

void TTavikCheckButtonGroup::SetChecked(int Index, bool Value) {
  if (auto* button = dynamic_cast<TTavikLabeledCheckButton*>(Child(Index))) button->CheckButton->SetDown(Value);
}

TTavikToggleButtonGroup::TTavikToggleButtonGroup(QWidget* Parent) : QWidget(Parent) {
  SetThemeColors(this, TavikComponentTheme->ColorBackground);
  FFlow = TightBox(QBoxLayout::LeftToRight, this);
}

TTavikToggleButton* TTavikToggleButtonGroup::AddButton(const std::string& Caption) {
  // Asked before the new button is made, which is a child from its construction on.
  const bool first = ChildrenOfClass<TTavikToggleButton>(this).empty();
  auto* button = new TTavikToggleButton(this);
  button->SetCaption(Caption);
  button->SetDown(first);
  // The group depends on this callback: replacing a member's OnClick stops the others from going
  // up, so outside code listens to OnChange.
  button->OnClick = [this](TTavikButton* Sender) { DoButtonClick(Sender); };
  auto* spaced = new QVBoxLayout;
  const int spacing = gui::Scale96ToScreen(ToggleSpacing);
  spaced->setContentsMargins(spacing, spacing, spacing, spacing);
  spaced->addWidget(button);
  FFlow->addLayout(spaced);
  return button;
}

std::string TTavikToggleButtonGroup::GetSelectedName() const {
  for (TTavikToggleButton* button : ChildrenOfClass<TTavikToggleButton>(this))
    if (button->Down()) return button->Caption();
  return "";
}

void TTavikToggleButtonGroup::DoButtonClick(TTavikButton* Sender) {
  // Sender is already down from its own Click. SetDown calls no OnClick, so this does not
  // re-enter, and OnChange then finds the new selection in place.
  for (TTavikToggleButton* button : ChildrenOfClass<TTavikToggleButton>(this))
    if (button != Sender) button->SetDown(false);
  if (OnChange) OnChange(this);
}

TTavikLabeledToggleButtonGroup::TTavikLabeledToggleButtonGroup(QWidget* Parent) : QWidget(Parent) {
  SetThemeColors(this, TavikComponentTheme->ColorFrame);
  auto* row = TightBox(QBoxLayout::LeftToRight, this);
  Label = new QLabel(this);
  ButtonGroup = new TTavikToggleButtonGroup(this);
  SetThemeColors(ButtonGroup, TavikComponentTheme->ColorFrame);  // takes the parent's colour
  const int spacing = gui::Scale96ToScreen(LabelSpacing);
  row->addSpacing(spacing);
  row->addWidget(Label, 0, Qt::AlignVCenter);
  row->addSpacing(spacing);
  row->addWidget(ButtonGroup, 1);
}

void TTavikLabeledToggleButtonGroup::SetCaption(const std::string& Caption) { Label->setText(ToQString(Caption)); }
