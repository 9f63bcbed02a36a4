/*
 * Converts pixel heights to point sizes and looks up fixed-pitch families in Qt's font database
 * regardless of case.
 */
#include "ide/controls/fonthelpers.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "ide/widgets/gui_application.h"

// A negative height counts by its magnitude: -16 at 96 PPI gives 12. In the default rounding mode
// 10 pixels, or 7.5 points, give 8, while 14 pixels, or 10.5, give 10.
int FontSizeFromPixelHeight(int PixelHeight, int PPI, int Increment) {
  return static_cast<int>(std::nearbyint(std::abs(PixelHeight) * 72.0 / PPI)) + Increment;
}

int GetFontSize(const QWidget* Control, int Increment) {
  return FontSizeFromPixelHeight(QFontInfo(Control->font()).pixelSize(), gui::ScreenPixelsPerInch(), Increment);
}

bool FontExists(const std::string& Name) {
  if (Name.empty()) return false;
  const QString family = QString::fromStdString(Name);
  return QFontDatabase::families().contains(family, Qt::CaseInsensitive) && QFontDatabase::isFixedPitch(family);
}

TStringArray GetFixedPitchFonts() {
  QStringList names;
  for (const QString& family : QFontDatabase::families())
    if (QFontDatabase::isFixedPitch(family)) names.append(family);
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  TStringArray result;
  // The sort used the same comparison, so names differing just in case are neighbours and the
  // first of them stays.
  for (qsizetype i = 0; i < names.size(); ++i)
    if (i == 0 || names[i].compare(names[i - 1], Qt::CaseInsensitive) != 0) result.push_back(names[i].toStdString());
  return result;
}
