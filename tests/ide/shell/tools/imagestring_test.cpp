/*
 * Checks the source text generated for an image string, first as a plain function and then through
 * the form, which puts it on the clipboard and in the output.
 */
#include "ide/shell/tools/form_imagestring.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>

#include "core/base.h"
#include "image/image.h"

namespace {

TEST(ImageString, PaddedLinesOfSixtyFiveCharacters) {
  const std::string a(65, 'a'), b(65, 'b');
  // Exactly 130 characters fill two lines, with no empty third piece after them.
  EXPECT_EQ(ImageStringSource(a + b, true), "Image := TImage.CreateFromString(\n  '" + a + "' +\n  '" + b + "');");
  EXPECT_EQ(ImageStringSource(a + "xy", true),
            "Image := TImage.CreateFromString(\n  '" + a + "' +\n  'xy');");
  EXPECT_EQ(ImageStringSource("IMG:abc", false), "Image := TImage.CreateFromString('IMG:abc');");
}

TEST(ImageString, ConvertPutsTheSourceOnTheClipboardAndInTheOutput) {
  std::vector<std::string> lines;
  OutputLineHook = [&](const std::string& Line) { lines.push_back(Line); };
  TTavikImageStringForm form;
  QApplication::clipboard()->setText("before");
  form.Convert();  // no picture: nothing
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "before");

  QImage picture(3, 2, QImage::Format_RGB32);
  picture.fill(qRgb(10, 20, 30));
  form.SetPicture(picture);
  EXPECT_EQ(form.GroupBox->title().toStdString(), "(3,2)");
  // Without padding the source is a single line, which the test can rebuild below.
  form.PadOutput->setChecked(false);
  form.Convert();
  // The same colour in TColor order: R 10, G 20, B 30 becomes 0x1E140A, blue first.
  TTavikImage expected(3, 2);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 3; x++) expected.SetPixel(x, y, 0x1E140A);
  const std::string source = "Image := TImage.CreateFromString('" + expected.SaveToString() + "');";
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), source);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(source), std::string::npos);
  OutputLineHook = nullptr;

  form.LoadFile("/no/such/picture.png");
  // A failed load leaves no picture, not the one set earlier.
  EXPECT_TRUE(form.Picture.isNull());
}

}  // namespace
