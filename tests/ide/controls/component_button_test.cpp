/*
 * Exercises buttons, their groups, the button panel and the image helpers with synthetic mouse
 * events, then compares sizes, pixels and callbacks. ClickAt sends press and release straight to
 * the widget, so its handlers have run by the time it returns and no event loop is needed for
 * that. Expected colours come from the shared theme. Forced screen density and the settings object
 * are global state, so a test that sets either one undoes it at its end.
 */
#include "ide/controls/component_button.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

#include "core/base.h"
#include "core/settings.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_buttonpanel.h"
#include "ide/controls/component_images.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/stockglyphs.h"
#include "ide/widgets/gui_application.h"

namespace {

void ClickAt(QWidget& W, QPoint At) {
  QMouseEvent press(QEvent::MouseButtonPress, At, W.mapToGlobal(At), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // Qt reports the buttons still held after the event, so a release names the left button as its
  // cause but none as held.
  QMouseEvent release(QEvent::MouseButtonRelease, At, W.mapToGlobal(At), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&W, &press);
  QApplication::sendEvent(&W, &release);
}

void Click(QWidget& W) { ClickAt(W, W.rect().center()); }

QColor Themed(TColor C) { return ToQColor(C); }

TEST(Button, PreferredSizes) {
  for (int ppi : {96, 144}) {
    gui::SetScreenPixelsPerInch(ppi);
    TTavikButton empty;
    // Without caption or image only the padding is left, scaled by density: 20 x 4 at 96, and 20 *
    // 144 / 96 = 30 by 6 at 144.
    EXPECT_EQ(empty.sizeHint(), QSize(20 * ppi / 96, 4 * ppi / 96)) << ppi;
  }
  gui::SetScreenPixelsPerInch(96);
  TTavikButton button;
  button.SetXPadding(10);  // the stored value does not change
  EXPECT_EQ(button.size(), QSize(20, 4));
  button.SetCaption("Ok");
  const int withCaption = button.width();
  // The measure text sets the width in place of the caption, which itself stays "Ok".
  button.SetMeasureText("A much longer text");
  EXPECT_GT(button.width(), withCaption);
  EXPECT_EQ(button.Caption(), "Ok");
  button.SetButtonGlyph(int(ETavikStockGlyph::OK));
  EXPECT_EQ(button.ImageIndex(), 0);
  button.SetButtonGlyph(42);  // not a stock kind: the index stays
  EXPECT_EQ(button.ImageIndex(), 0);
  EXPECT_EQ(button.GetImageSize(), QSize(16, 16));
  EXPECT_EQ(StockGlyphName(3), "btnfiltercancel");
  gui::SetScreenPixelsPerInch(0);
}

// A solid image shows exactly where the button put it.
TEST(Button, PaintPlacesImageAndFace) {
  // The coordinates below are worked out for 96 pixels per inch, where padding and image are not
  // scaled.
  gui::SetScreenPixelsPerInch(96);
  // The button holds only the address of the list, so the list is declared first and destroyed
  // last.
  TTavikImageList list;
  QImage solid(16, 16, QImage::Format_ARGB32);
  solid.fill(QColor(0, 255, 0));
  list.AddMultipleResolutions({solid});
  TTavikButton button;
  button.Images = &list;
  button.SetImageIndex(0);
  button.resize(60, 30);
  QImage shot = button.grab().toImage();
  // Empty caption: centred in the content rectangle (10, 2) - (50, 28).
  const int left = 10 + 40 / 2 - 8, top = 2 + 26 / 2 - 8;
  // The sums give left = 22 and top = 7, so the image covers x 22 to 37 and y 7 to 22. The checks
  // take its first pixel and the columns just beside it, 21 and 38.
  EXPECT_EQ(shot.pixelColor(left, top), QColor(0, 255, 0));
  EXPECT_EQ(shot.pixelColor(left - 1, top), Themed(TavikComponentTheme->ColorControl));
  EXPECT_EQ(shot.pixelColor(left + 16, top + 15), Themed(TavikComponentTheme->ColorControl));
  EXPECT_EQ(shot.pixelColor(0, 0), Themed(TavikComponentTheme->ColorFrame));
  EXPECT_EQ(shot.pixelColor(59, 29), Themed(TavikComponentTheme->ColorFrame));
  button.SetCaption("x");
  // A new caption can resize the button to its content, so the size is set again to keep top
  // valid.
  button.resize(60, 30);
  button.SetDown(true);
  shot = button.grab().toImage();
  // With a caption the image is no longer centred across but starts at x = 10; its height in the
  // button is unchanged.
  EXPECT_EQ(shot.pixelColor(10, top), QColor(0, 255, 0));  // at the left padding
  EXPECT_EQ(shot.pixelColor(9, top), Themed(TavikComponentTheme->ColorActive));
  gui::SetScreenPixelsPerInch(0);
}

// Unchecked is an empty box of the checked one's size; checked shows the tick.
TEST(Button, CheckButtonShowsTheTickOnlyWhenChecked) {
  gui::SetScreenPixelsPerInch(96);
  TTavikImageList list;
  QImage solid(16, 16, QImage::Format_ARGB32);
  solid.fill(QColor(0, 255, 0));
  list.AddMultipleResolutions({solid});
  TTavikCheckButton check;
  check.Images = &list;
  check.SetImageIndex(0);
  // Taken while unchecked and compared again after checking, so that a row of these does not shift
  // when one is ticked.
  const QSize size = check.sizeHint();
  check.resize(size);
  const auto greenPixels = [&] {
    const QImage shot = check.grab().toImage();
    int green = 0;
    for (int y = 0; y < shot.height(); y++)
      for (int x = 0; x < shot.width(); x++) green += shot.pixelColor(x, y) == QColor(0, 255, 0);
    return green;
  };
  EXPECT_EQ(greenPixels(), 0);
  check.SetDown(true);
  // All 256 pixels in pure green mean that the tick is drawn whole, unscaled and with nothing over
  // it.
  EXPECT_EQ(greenPixels(), 16 * 16);
  EXPECT_EQ(check.sizeHint(), size);
  gui::SetScreenPixelsPerInch(0);
}

TEST(Button, ToggleGroupKeepsOneDown) {
  TTavikToggleButtonGroup group;
  int changes = 0;
  group.OnChange = [&](TTavikToggleButtonGroup*) { ++changes; };
  TTavikToggleButton* a = group.AddButton("RGB");
  TTavikToggleButton* b = group.AddButton("HSL");
  group.show();
  // The first button added goes down by itself, so a group starts with a selection.
  EXPECT_TRUE(a->Down());
  EXPECT_FALSE(b->Down());
  Click(*a);  // already down: stays down, still reports
  EXPECT_TRUE(a->Down());
  EXPECT_EQ(changes, 1);
  Click(*b);
  EXPECT_FALSE(a->Down());
  EXPECT_TRUE(b->Down());
  EXPECT_EQ(group.GetSelectedName(), "HSL");
  EXPECT_EQ(changes, 2);
  // A click cannot leave the group without a selection, but the program can, and the name is then
  // empty.
  b->SetDown(false);
  EXPECT_EQ(group.GetSelectedName(), "");

  // Outside a group there is no other button to take over, so a second click releases it.
  TTavikToggleButton alone;
  alone.show();
  Click(alone);
  EXPECT_TRUE(alone.Down());
  Click(alone);
  EXPECT_FALSE(alone.Down());
  ClickAt(alone, QPoint(-5, -5));  // released outside: no click
  EXPECT_FALSE(alone.Down());
}

TEST(Button, CheckButtonGroup) {
  TTavikCheckButtonGroup group;
  EXPECT_EQ(group.AddButton("First"), 0);
  // Takes index 1, because indexes count the children of the group and not only its buttons;
  // "Third" therefore gets 2.
  new QWidget(&group);  // a child that is no labeled check button
  EXPECT_EQ(group.AddButton("Third"), 2);
  group.SetChecked(2, true);
  // Index 1 is the plain widget: the call is ignored and reads back as unchecked, as does index 7,
  // which is past the end.
  group.SetChecked(1, true);
  EXPECT_TRUE(group.GetChecked(2));
  EXPECT_FALSE(group.GetChecked(0));
  EXPECT_FALSE(group.GetChecked(1));
  EXPECT_FALSE(group.GetChecked(7));
  TTavikCheckButton check;
  EXPECT_EQ(check.Images, &TavikComponentImages());
  EXPECT_EQ(check.ImageIndex(), TavikComponentImages().Tick);
}

TEST(ButtonPanel, ResultsCloseBeforeTheClickEvent) {
  struct {
    // A pointer to member lets the table name a button before any panel exists; each case then
    // applies it to its own panel.
    TButtonPanelButton* TTavikButtonPanel::*Button;
    bool CloseOnOk, CloseOnCancel;
    int Result;
    bool Closed;
  } cases[] = {
      {&TTavikButtonPanel::ButtonOk, true, true, ModalResultOk, true},
      {&TTavikButtonPanel::ButtonOk, false, true, ModalResultOk, false},
      {&TTavikButtonPanel::ButtonCancel, true, true, ModalResultCancel, true},
      {&TTavikButtonPanel::ButtonCancel, true, false, ModalResultCancel, false},
      {&TTavikButtonPanel::ButtonClose, false, false, ModalResultClose, true},
  };
  for (const auto& c : cases) {
    QDialog dialog;
    auto* panel = new TTavikButtonPanel(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(panel);
    panel->CloseOnOk = c.CloseOnOk;
    panel->CloseOnCancel = c.CloseOnCancel;
    // Hidden by default, as the check on the second panel below shows, so it has to be shown
    // before it can be used.
    panel->ButtonClose->show();
    dialog.show();
    bool visibleAtClick = true;
    // Differs from the results expected below, so a click event that never runs fails the check.
    int resultAtClick = -1;
    TButtonPanelButton* button = panel->*c.Button;
    // Looks at the dialog from inside the click event: the result must already be set and, where
    // the case closes, the dialog already hidden.
    button->OnClick = [&](TTavikButton*) {
      visibleAtClick = dialog.isVisible();
      resultAtClick = dialog.result();
    };
    Click(*button);
    EXPECT_EQ(resultAtClick, c.Result) << button->Caption();
    EXPECT_EQ(visibleAtClick, !c.Closed) << button->Caption();
  }
  TTavikButtonPanel panel;
  panel.resize(400, panel.sizeHint().height());
  panel.show();
  QApplication::processEvents();
  EXPECT_FALSE(panel.ButtonClose->isVisible());
  EXPECT_GT(panel.ButtonCancel->x(), panel.ButtonOk->x());  // Cancel at the right edge
  // Index 0 is the right edge and higher ones lie further left. Moving OK to 0 pushes Cancel to 1,
  // and an index the panel cannot use returns false.
  EXPECT_EQ(panel.ButtonCancel->GetControlIndex(), 0);
  EXPECT_TRUE(panel.ButtonOk->SetControlIndex(0));
  EXPECT_EQ(panel.ButtonCancel->GetControlIndex(), 1);
  EXPECT_FALSE(panel.ButtonOk->SetControlIndex(3));
}

// A form held inside another window (as a docked form is inside the main
// window): the panel closes its own form and leaves the outer window open.
TEST(ButtonPanel, ClosesItsOwnFormNotTheWindowAroundIt) {
  QWidget outer;
  auto* form = new QWidget(&outer);
  auto* panel = new TTavikButtonPanel(form);
  (new QVBoxLayout(form))->addWidget(panel);
  (new QVBoxLayout(&outer))->addWidget(form);
  panel->ButtonClose->show();
  outer.show();
  QApplication::processEvents();
  // The form is a child, so its window() is the outer widget; a panel that closed window() would
  // take the outer one down and fail here.
  Click(*panel->ButtonClose);
  EXPECT_TRUE(outer.isVisible());
  EXPECT_FALSE(form->isVisible());
}

TEST(ComponentImages, WidthsForDensities) {
  const TTavikImageComponents& images = TavikComponentImages();
  for (int image : {images.ArrowRight, images.ArrowDown, images.Tick})
    for (int width : {16, 24, 32}) EXPECT_EQ(images.Image(image, width).size(), QSize(width, width));
  EXPECT_THROW(LoadEmbeddedImage("NO_SUCH_IMAGE"), ETavikException);

  struct {
    // The pairs sit on both sides of each limit: 120 still gives 16 and 121 gives 24, 168 still
    // gives 24 and 169 gives 32.
    int PPI, Width;
  } widths[] = {{96, 16}, {120, 16}, {121, 24}, {168, 24}, {169, 32}};
  for (const auto& c : widths) EXPECT_EQ(ImageWidthForPPI(c.PPI), c.Width) << c.PPI;
  QAction item("Item"), separator;
  separator.setSeparator(true);
  struct {
    const QAction* Item;
    int PPI, Height;
  } heights[] = {{&item, 96, 22}, {&item, 144, 36}, {&item, 192, 48}, {&separator, 192, 7}};
  for (const auto& c : heights) {
    // Goes in as the measured height and comes back adjusted. At 96 the 22 stays; at 144 the image
    // width 24 gives 36 and at 192 the width 32 gives 48, one and a half times each. A separator
    // keeps its 7.
    int height = c.Item == &separator ? 7 : 22;
    MenuItemHeight(c.Item, c.PPI, height);
    EXPECT_EQ(height, c.Height) << c.PPI;
  }

  // Menus measure through the style: 36 at 144 PPI, separators untouched.
  QMenu menu;
  menu.setStyle(TavikMenuStyle());
  QAction* entry = menu.addAction("Entry");
  QAction* line = menu.addSeparator();
  // Set before the menu is polished and laid out, since the entries are measured then.
  gui::SetScreenPixelsPerInch(144);
  menu.ensurePolished();
  menu.adjustSize();
  EXPECT_EQ(menu.actionGeometry(entry).height(), 36);
  EXPECT_LT(menu.actionGeometry(line).height(), 36);
  gui::SetScreenPixelsPerInch(0);

  // Made only now, so the density checks above do not see the custom size. From here on 20
  // replaces the width at any density tested, and the item height becomes 20 * 1.5 = 30 even at
  // 96.
  CreateTavikSettings();
  TavikSettings().General.CustomImageSize->SetValue(int64_t(20));
  for (int ppi : {96, 144, 200}) EXPECT_EQ(ImageWidthForPPI(ppi), 20);
  int height = 22;
  MenuItemHeight(&item, 96, height);
  EXPECT_EQ(height, 30);
  // Takes the custom size away again, which would otherwise change image widths in later tests.
  FreeTavikSettings();
}

}  // namespace
