#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <map>

#include "ide/controls/colors.h"
#include "ide/controls/component_button.h"
#include "ide/controls/component_divider.h"
#include "ide/controls/component_edit.h"
#include "ide/controls/component_statusbar.h"
#include "ide/controls/component_theme.h"

namespace {

// Shows the control as a bare window at a fixed place on the display and
// takes what the X server shows there.
QImage Screenshot(QWidget& Control, QSize Size) {
  // The pointer stays away, so nothing shows hovered.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  QCursor::setPos(screen.bottomRight() - QPoint(5, 5));
  Control.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  Control.setGeometry(40, 40, Size.width(), Size.height());
  Control.show();
  for (int i = 0; i < 500 && !(Control.windowHandle() != nullptr && Control.windowHandle()->isExposed()); ++i) {
    QApplication::processEvents();
    QThread::msleep(5);
  }
  Control.repaint();
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  return QGuiApplication::primaryScreen()->grabWindow(0, 40, 40, Size.width(), Size.height()).toImage();
}

// Each character of a row names the colour of one pixel.
void ExpectPicture(const QImage& Shot, QPoint Origin, const std::vector<std::string>& Rows,
                   const std::map<char, TColor>& Colors) {
  for (size_t y = 0; y < Rows.size(); ++y)
    for (size_t x = 0; x < Rows[y].size(); ++x) {
      const QPoint at = Origin + QPoint(int(x), int(y));
      EXPECT_EQ(Shot.pixel(at) & 0xFFFFFF, ToQColor(Colors.at(Rows[y][x])).rgb() & 0xFFFFFF)
          << "pixel " << at.x() << "," << at.y();
    }
}

class ScreenshotTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "no X display";
  }
  const TTavikComponentTheme& Theme = *TavikComponentTheme;
};

TEST_F(ScreenshotTest, ButtonCornersAreRounded) {
  TTavikButton button;
  const QImage shot = Screenshot(button, {30, 12});
  const std::map<char, TColor> colors = {
      {'o', Theme.ColorFrame}, {'b', BlendHalf(Theme.ColorControl, Theme.ColorFrame)}, {'.', Theme.ColorControl}};
  ExpectPicture(shot, {0, 0}, {"ob.", "b..", "..."}, colors);
  ExpectPicture(shot, {27, 0}, {".bo", "..b", "..."}, colors);
  ExpectPicture(shot, {0, 9}, {"...", "b..", "ob."}, colors);
  ExpectPicture(shot, {27, 9}, {"...", "..b", ".bo"}, colors);
}

TEST_F(ScreenshotTest, DividerEndsBlendIntoTheFrame) {
  TTavikDivider divider;
  const QImage shot = Screenshot(divider, {20, 4});
  const std::map<char, TColor> colors = {
      {'o', Theme.ColorFrame}, {'b', BlendHalf(Theme.ColorControl, Theme.ColorFrame)}, {'.', Theme.ColorControl}};
  ExpectPicture(shot, {0, 0}, {"ob..", "b...", "b...", "ob.."}, colors);
  ExpectPicture(shot, {16, 0}, {"..bo", "...b", "...b", "..bo"}, colors);
}

TEST_F(ScreenshotTest, StatusBarLines) {
  TTavikStatusBar bar;
  bar.SetPanelCount(2);
  bar.SetPanelMeasureText(0, "(1234, 1234)");
  const int right = bar.PanelWidth(0);
  const QImage shot = Screenshot(bar, {right + 40, bar.height()});
  const std::map<char, TColor> colors = {{'l', BlendHalf(Theme.ColorFrame, Theme.ColorLine)}, {'.', Theme.ColorFrame}};
  // The top edge and the column at the first panel's right edge are lines;
  // the next panel starts one pixel further right.
  ExpectPicture(shot, {right - 2, 0}, {"lllll", "..l..", "..l.."}, colors);
  ExpectPicture(shot, {right - 2, bar.height() - 1}, {"..l.."}, colors);
}

TEST_F(ScreenshotTest, EditCaretInvertsTheBackground) {
  TTavikEdit edit;
  const QSize size(100, edit.height());
  const QImage before = Screenshot(edit, size);
  QApplication::setActiveWindow(&edit);
  edit.setFocus();
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  ASSERT_TRUE(edit.hasFocus());
  // The caret shows on every other paint: shots are taken until one shows it.
  const QPoint at(2 * TTavikEdit::BorderWidth, size.height() / 2);
  const QRgb background = before.pixel(at) & 0xFFFFFF;
  EXPECT_EQ(background, ToQColor(Theme.ColorBackground).rgb() & 0xFFFFFF);
  QRgb shown = background;
  for (int i = 0; i < 8 && shown == background; ++i) {
    edit.repaint();
    QApplication::processEvents();
    shown = QGuiApplication::primaryScreen()->grabWindow(0, 40, 40, size.width(), size.height()).toImage().pixel(at) &
            0xFFFFFF;
  }
  EXPECT_EQ(shown, background ^ 0xFFFFFF);
}

}  // namespace
