/*
 * Covers the colour picker, which gathers colours, works out one best colour with a tolerance and
 * multipliers, and searches an image for it. Colours arrive from clicks, the clipboard or saved
 * sets, and a changed list recalculates the edits. GetBestColor reads those edits back, so typed
 * values count as much as calculated ones. A search fills either Points or MatchMatrix and is
 * repeated when the colour space or the image changes. Tests that save sets point the global data
 * path at a temporary folder and restore it afterwards.
 */
#include "ide/shell/aca.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTemporaryDir>

#include "core/env.h"
#include "ide/controls/component_button.h"
#include "ide/controls/component_edit.h"
#include "ide/controls/controlhelpers.h"
#include "ide/controls/component_treeview.h"
#include "ide/imageviewer/component_imagebox.h"

namespace {

// TColor has red in the lowest byte and blue in the highest of the three.
constexpr TColor Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000;

// A 4x4 image: three red pixels, the rest black.
TTavikImage* SampleImage() {
  auto* image = new TTavikImage(4, 4);
  for (int x : {0, 1, 2}) image->SetPixel(x, 0, Red);
  return image;
}

// Clicks the button, as a user would, so that the change handlers run too. A caption that matches
// no button changes nothing, and the test would go on in the earlier space.
void ChooseSpace(TTavikACA& aca, const std::string& caption) {
  for (TTavikToggleButton* b : ChildrenOfClass<TTavikToggleButton>(aca.ColorSpaceGroup->ButtonGroup))
    if (b->Caption() == caption) b->Click();
}

// Edit 0 is the colour, 1 the tolerance and 2 to 4 the multipliers.
std::string EditText(TTavikACA& aca, int i) { return aca.Edits[i]->Edit->Text(); }

TEST(AcaText, ColorTextsAndLiterals) {
  // Numbers outside 32 bits are dropped, not clipped. In the fourth text -5 is negative, and
  // 4294967296 and $100000000 are both one past the largest value, so what remains is 0, from -0,
  // and 0xFFFFFFFF.
  const struct {
    const char* Text;
    TColorArray Colors;
  } cases[] = {
      {"", {}},
      {"no numbers here", {}},
      {"$FF, 12,", {255, 12}},
      {"-5 -0 4294967295 4294967296 $100000000", {0, static_cast<TColor>(0xFFFFFFFF)}},
      {"[$0000FF, 7]", {255, 7}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseColorText(c.Text), c.Colors) << c.Text;
  EXPECT_EQ(ColorSetText({255, 0x123456}), "$0000FF,$123456,");
  // The written form ends in a comma, and reading it back must not make an extra colour of that.
  EXPECT_EQ(ParseColorText(ColorSetText({255, 0x123456})), (TColorArray{255, 0x123456}));
  EXPECT_EQ(FoundMatchesText(1234567), "Found 1,234,567 matches");
  EXPECT_EQ(FoundMatchesText(0), "Found 0 matches");
  // The colour is rewritten as six hex digits, 255 becoming $0000FF, while the tolerance and the
  // multipliers are taken over as text, so their digits stay as they were.
  EXPECT_EQ(ColorToleranceLiteral("255", "1.500", EColorSpace::DELTAE, {"1.000", "2.000", "0.500"}),
            "[$0000FF, 1.500, EColorSpace.DELTAE, [1.000, 2.000, 0.500]]");
}

TEST(Aca, ColorListKeepsEachColourOnceInOrder) {
  // The form can also be made with a TScriptSupplier, so the cast says which constructor the null
  // is for.
  TTavikACA aca(TTavikACA::TImageGetter(nullptr));
  aca.SetColors({Blue, Red, Blue, Green, Red});
  EXPECT_EQ(aca.GetColors(), (TColorArray{Blue, Red, Green}));

  // A colour already there changes nothing, not even the edited results.
  aca.Edits[1]->Edit->SetText("99");
  aca.AddColor(Red);
  EXPECT_EQ(aca.GetColors(), (TColorArray{Blue, Red, Green}));
  EXPECT_EQ(EditText(aca, 1), "99");
  aca.AddColor(0x123456);
  EXPECT_EQ(aca.GetColors().back(), TColor(0x123456));
  EXPECT_NE(EditText(aca, 1), "99");

  // A single colour is its own best colour, and RGB is the space before a choice is made.
  aca.SetColors({Red});
  const TColorTolerance best = aca.GetBestColor();
  EXPECT_EQ(best.Color, Red);
  EXPECT_EQ(EditText(aca, 0), "$0000FF");
  EXPECT_EQ(best.ColorSpace, EColorSpace::RGB);

  aca.SetColors({});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(EditText(aca, i), "") << i;
}

TEST(Aca, BestColorReadsTheEdits) {
  // Text that is no number counts as 0: "abc" gives tolerance 0, an empty multiplier gives 0 and
  // "red" gives colour 0. Exponents are understood, so "1e1" is 10.
  const struct {
    const char *Color, *Tolerance, *M0;
    TColor WantColor;
    float WantTolerance, WantM0;
  } cases[] = {
      {"$00FF00", "12.5", "0.25", Green, 12.5f, 0.25f},
      {"255", "abc", "", Red, 0, 0},
      {"red", "1e1", "2", 0, 10, 2},
  };
  TTavikACA aca(TTavikACA::TImageGetter(nullptr));
  ChooseSpace(aca, "DeltaE");
  for (const auto& c : cases) {
    aca.Edits[0]->Edit->SetText(c.Color);
    aca.Edits[1]->Edit->SetText(c.Tolerance);
    aca.Edits[2]->Edit->SetText(c.M0);
    const TColorTolerance t = aca.GetBestColor();
    EXPECT_EQ(t.Color, c.WantColor) << c.Color;
    EXPECT_FLOAT_EQ(t.Tolerance, c.WantTolerance) << c.Tolerance;
    EXPECT_FLOAT_EQ(t.Multipliers[0], c.WantM0) << c.M0;
    EXPECT_EQ(t.ColorSpace, EColorSpace::DELTAE);
  }
}

TEST(Aca, SearchesShowAndFollowTheColourSpace) {
  TTavikACA aca(TTavikACA::TImageGetter(nullptr));
  aca.SetImage(SampleImage());
  aca.SetColors({Red});
  // Black is too far from the single red in the list, so the three red pixels are the matches.
  aca.FindColorButton->Click();
  EXPECT_EQ(aca.Points.size(), 3u);
  EXPECT_TRUE(aca.MatchMatrix.empty());
  EXPECT_EQ(aca.ImageBox->Status(), "Found 3 matches");

  // A new space repeats the same kind of search with the new values.
  aca.Points = {{0, 0}};
  ChooseSpace(aca, "HSV");
  EXPECT_EQ(aca.GetBestColor().ColorSpace, EColorSpace::HSV);
  EXPECT_EQ(aca.Points.size(), 3u);

  // The two kinds of result exclude each other: matching empties the points and fills one row per
  // image line. A red pixel scores 1 and a black one 0.
  aca.MatchColorButton->Click();
  EXPECT_TRUE(aca.Points.empty());
  ASSERT_EQ(aca.MatchMatrix.size(), 4u);
  EXPECT_FLOAT_EQ(aca.MatchMatrix[0][0], 1);
  EXPECT_FLOAT_EQ(aca.MatchMatrix[3][3], 0);

  aca.ClearImageButton->Click();
  EXPECT_TRUE(aca.Points.empty() && aca.MatchMatrix.empty());
  EXPECT_EQ(aca.ImageBox->Background().width(), 4);  // the image stays

  // A change of the list clears what a search showed.
  aca.FindColorButton->Click();
  aca.AddColor(Green);
  EXPECT_TRUE(aca.Points.empty());
}

TEST(Aca, UpdateImageAsksTheSupplierAndRepeatsTheSearch) {
  int calls = 0;
  TTavikACA aca(TTavikACA::TScriptSupplier([&](TTavikImageBox& box) {
    // The supplier puts the image into the box itself instead of returning one, and it keeps
    // ownership, which is why it deletes the image after the copy.
    ++calls;
    TTavikImage* image = SampleImage();
    box.SetImage(image, false);  // the box copies it
    delete image;
  }));
  aca.SetColors({Red});
  aca.UpdateImageButton->Click();
  EXPECT_EQ(calls, 1);
  aca.FindColorButton->Click();
  // As above, a wrong point stands in for the result, so that the update has to search again to
  // reach 3.
  aca.Points.clear();
  aca.Points.push_back({3, 3});
  aca.UpdateImageButton->Click();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(aca.Points.size(), 3u);
}

TEST(Aca, ColourSetsAndClipboard) {
  QTemporaryDir dir;
  const std::string saved = TavikEnv::DataPath;
  // The sets live in aca.ini under this global path, so the test moves it to a folder that
  // vanishes with the test. The slash is needed because the file name is simply appended.
  TavikEnv::DataPath = dir.path().toStdString() + "/";
  {
    TTavikACA empty(TTavikACA::TImageGetter(nullptr));
    EXPECT_TRUE(TAcaColorSets(TavikEnv::DataPath + "aca.ini").Names().empty());
    empty.LoadColors("missing");
    EXPECT_TRUE(empty.GetColors().empty());
  }
  TTavikACA aca(TTavikACA::TImageGetter(nullptr));
  aca.SetColors({Green, Red});
  aca.SaveColors("two");
  aca.SetColors({Blue});
  aca.SaveColors("one");
  aca.SaveColors("two");  // replaces the earlier set
  TTavikACA other(TTavikACA::TImageGetter(nullptr));
  other.LoadColors("one");
  EXPECT_EQ(other.GetColors(), (TColorArray{Blue}));
  const TAcaColorSets sets(TavikEnv::DataPath + "aca.ini");
  // "two" was saved again after "one" but keeps its first place: replacing a set does not move it
  // to the end.
  EXPECT_EQ(sets.Names(), (TStringArray{"two", "one"}));
  aca.DeleteColors("two");
  // The sets object was made before the deletion, yet it answers with the new names, so Names has
  // to look at the file anew and not at a copy from its construction.
  EXPECT_EQ(sets.Names(), (TStringArray{"one"}));
  aca.SetColors({Green, Red});
  aca.SaveColors("pair");
  other.LoadColors("pair");
  EXPECT_EQ(other.GetColors(), (TColorArray{Green, Red}));
  TavikEnv::DataPath = saved;

  // 65280 is 0x00FF00, green. The negative number and the one beyond 32 bits are skipped, which
  // leaves red and green.
  QApplication::clipboard()->setText("take $FF and 65280, not -3 or 99999999999");
  other.SetColors({});
  other.AddFromClipboard();
  EXPECT_EQ(other.GetColors(), (TColorArray{Red, Green}));
  ChooseSpace(other, "DeltaE");
  other.CopyBestColor();
  const std::string copied = QApplication::clipboard()->text().toStdString();
  // The numbers come from a calculation, so the test checks just the fixed part around the chosen
  // space.
  EXPECT_NE(copied.find(", EColorSpace.DELTAE, ["), std::string::npos) << copied;
}

}  // namespace

namespace {

TEST(Aca, KeysAndClicksCollectColours) {
  TTavikACA aca(TTavikACA::TImageGetter(nullptr));
  aca.SetImage(SampleImage());
  // Neither a right click nor a left click outside the 4 by 4 image picks a colour. The next two
  // take red at (0, 0) and black, which is 0, at (3, 3).
  aca.DoImgMouseDown(aca.ImageBox, Qt::RightButton, Qt::NoModifier, 0, 0);
  aca.DoImgMouseDown(aca.ImageBox, Qt::LeftButton, Qt::NoModifier, 9, 9);  // outside the image
  EXPECT_TRUE(aca.GetColors().empty());
  aca.DoImgMouseDown(aca.ImageBox, Qt::LeftButton, Qt::NoModifier, 0, 0);
  aca.DoImgMouseDown(aca.ImageBox, Qt::LeftButton, Qt::NoModifier, 3, 3);
  EXPECT_EQ(aca.GetColors(), (TColorArray{Red, 0}));

  QApplication::clipboard()->setText("$FF0000");
  // A handled key comes back as 0, so nobody else acts on it. Ctrl+V and Ctrl+C are handled, and
  // Ctrl+A keeps its value and stays available to other controls.
  int key = Qt::Key_V;
  aca.FormKeyDown(key, Qt::ControlModifier);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(aca.GetColors(), (TColorArray{Red, 0, Blue}));
  key = Qt::Key_C;
  aca.FormKeyDown(key, Qt::ControlModifier);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString().rfind("[$", 0), 0u);
  key = Qt::Key_A;
  aca.FormKeyDown(key, Qt::ControlModifier);
  EXPECT_EQ(key, Qt::Key_A);

  // The colour wheel: a new image of twice the radius; no radius, no change.
  aca.LoadHSLCircle(0);
  EXPECT_EQ(aca.ImageBox->Background().width(), 4);
  aca.LoadHSLCircle(5);
  EXPECT_EQ(aca.ImageBox->Background().size(), QSize(10, 10));
}

}  // namespace

namespace {

// Separators are listed as "-" and so take up an index, which makes the positions in the expected
// list the ones to use with actions().
std::vector<std::string> Captions(const QMenu* Menu) {
  std::vector<std::string> captions;
  for (const QAction* a : Menu->actions()) captions.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  return captions;
}

TEST(Aca, ColourListMenuAndSwatches) {
  QTemporaryDir dir;
  const std::string saved = TavikEnv::DataPath;
  TavikEnv::DataPath = dir.path().toStdString() + "/";
  TTavikACA aca(TTavikACA::TImageGetter(nullptr));
  EXPECT_EQ(Captions(aca.ColorListMenu),
            (std::vector<std::string>{"Delete Selected", "-", "Clear", "Add From Clipboard", "-", "Save ...", "Load",
                                      "Delete"}));
  aca.SetColors({Green, Red});
  aca.SaveColors("pair");
  aca.SetColors({});
  // The submenus list the sets each time the menu opens; a choice loads.
  emit aca.ColorListMenu->aboutToShow();
  // Item 6 is Load and item 7 Delete. Both submenus were filled by the signal sent above, since
  // the menu itself does not open in this test.
  QMenu* load = aca.ColorListMenu->actions()[6]->menu();
  ASSERT_EQ(Captions(load), (std::vector<std::string>{"pair"}));
  load->actions()[0]->trigger();
  EXPECT_EQ(aca.GetColors(), (TColorArray{Green, Red}));
  QMenu* remove = aca.ColorListMenu->actions()[7]->menu();
  remove->actions()[0]->trigger();
  EXPECT_TRUE(TAcaColorSets(TavikEnv::DataPath + "aca.ini").Names().empty());
  TavikEnv::DataPath = saved;

  // Each row shows a swatch of its colour before its text.
  aca.resize(600, 500);
  aca.show();
  QApplication::processEvents();
  const QImage shot = aca.ColorList->Tree->viewport()->grab().toImage();
  // Counts exact matches of the colour on the middle line of a row, from its left end over twice
  // the row height. That strip covers the swatch, and a full-strength colour there cannot come
  // from the other row.
  const auto swatchPixels = [&](int Row, QRgb Colour) {
    const QRect row = aca.ColorList->Tree->visualItemRect(aca.ColorList->Tree->topLevelItem(Row));
    int n = 0;
    for (int x = row.left(); x < row.left() + row.height() * 2; ++x) n += shot.pixel(x, row.center().y()) == Colour;
    return n;
  };
  EXPECT_GT(swatchPixels(0, qRgb(0, 255, 0)), 0);
  EXPECT_EQ(swatchPixels(0, qRgb(255, 0, 0)), 0);
  EXPECT_GT(swatchPixels(1, qRgb(255, 0, 0)), 0);
  // Row 0 is green, so deleting the selection leaves red.
  aca.ColorList->Tree->topLevelItem(0)->setSelected(true);
  aca.ColorListMenu->actions()[0]->trigger();
  EXPECT_EQ(aca.GetColors(), (TColorArray{Red}));
}

}  // namespace
