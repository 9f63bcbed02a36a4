/*
 * Pins the theme's default colours and sizes, the start-up steps that hand them to the settings,
 * and the arithmetic of the font and scaling helpers. Several tests change process-wide state,
 * namely the shared theme pointer or the screen PPI, and set it again before they end so that
 * later tests do not inherit their values.
 */
#include "ide/controls/component_theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "core/initializations.h"
#include "core/settings.h"
#include "ide/controls/fonthelpers.h"
#include "ide/widgets/gui_application.h"

namespace {

TEST(ComponentTheme, ColoursAndScrollBarRecord) {
  TTavikComponentTheme theme;
  EXPECT_EQ(theme.ColorBackground, 0x1C1E1E);
  EXPECT_EQ(theme.ColorActive, 0x854F31);
  EXPECT_EQ(theme.ColorLine, 0x657076);
  EXPECT_EQ(theme.GetScrollBarSize(), 18);
  EXPECT_EQ(theme.GetScrollBarArrowSize(), 2);
  EXPECT_EQ(ScrollBarTheme().ThumbMinSize, 24);
  EXPECT_EQ(ScrollBarTheme().ColorTrack, theme.ColorPopup);
  EXPECT_TRUE(ScrollBarTheme().ClickJumps);
}

TEST(ComponentTheme, StartUpFeedsTheSettingsDefaults) {
  // The shared theme is set aside and put back at the end. In between, level 4 creates a theme and
  // feeds the settings, and level 5 frees it and leaves the pointer null, so the levels must run
  // in this order.
  TTavikComponentTheme* const shared = TavikComponentTheme;
  TavikComponentTheme = nullptr;
  RegisterTavikComponentTheme();
  RunInitMethods(4);
  ASSERT_NE(TavikComponentTheme, nullptr);
  EXPECT_EQ(TavikSettingsPlatform.ScrollBarSize(), 18);
  EXPECT_EQ(TavikSettingsPlatform.ScrollBarArrowSize(), 2);
  RunInitMethods(5);
  EXPECT_EQ(TavikComponentTheme, nullptr);
  TavikComponentTheme = shared;
}

TEST(FontHelpers, SizesRoundHalvesToEven) {
  struct {
    int Height, PPI, Increment, Expected;
  } cases[] = {{-13, 96, 0, 10}, {13, 96, 0, 10}, {-13, 96, 2, 12}, {-4, 96, 0, 3}, {-20, 144, 0, 10}, {2, 96, 0, 2}};
  for (const auto& c : cases) EXPECT_EQ(FontSizeFromPixelHeight(c.Height, c.PPI, c.Increment), c.Expected);
}

TEST(FontHelpers, ScaleRoundsHalvesAwayFromZero) {
  gui::SetScreenPixelsPerInch(144);
  // At 144 PPI the factor is 1.5, so 7 becomes 10.5 and rounds up to 11.
  EXPECT_EQ(gui::Scale96ToScreen(7), 11);
  EXPECT_EQ(gui::Scale96ToScreen(18), 27);
  EXPECT_EQ(gui::Scale96ToScreen(1), 2);
  gui::SetScreenPixelsPerInch(0);
}

TEST(FontHelpers, FixedPitchFamilies) {
  EXPECT_FALSE(FontExists(""));
  const TStringArray fonts = GetFixedPitchFonts();
  // Strictly less means sorted without regard to case and also free of duplicates.
  for (size_t i = 1; i < fonts.size(); ++i)
    EXPECT_LT(QString::fromStdString(fonts[i - 1]).compare(QString::fromStdString(fonts[i]), Qt::CaseInsensitive), 0);
  for (const std::string& font : fonts) EXPECT_TRUE(FontExists(font)) << font;
  EXPECT_FALSE(FontExists("No Such Family 42"));
  QWidget w;
  QFont f = w.font();
  f.setPixelSize(13);
  w.setFont(f);
  gui::SetScreenPixelsPerInch(96);
  // 13 pixels at 96 PPI make 9.75, rounded to 10, plus the increment of 1.
  EXPECT_EQ(GetFontSize(&w, 1), 11);
  gui::SetScreenPixelsPerInch(0);
}

}  // namespace
