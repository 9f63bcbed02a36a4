/*
 * Stores each image as a map from pixel width to bitmap, and picks or scales one when drawing.
 * WidthForPPI gives the width to pass to Draw, which gets its bitmap from Image.
 */
#include "ide/controls/imagelist.h"

#include <QPainter>
#include <cmath>

void TTavikImageList::RegisterResolutions(const std::vector<int>& Widths) {
  FResolutions = Widths;
  if (!Widths.empty()) FWidth96 = Widths.front();
}

int TTavikImageList::AddMultipleResolutions(const std::vector<QImage>& Images) {
  std::map<int, QImage>& sizes = FImages.emplace_back();
  for (const QImage& image : Images) sizes[image.width()] = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return Count() - 1;
}

// OnGetWidthForPPI is not copied: this list keeps its own handler, or none.
void TTavikImageList::Assign(const TTavikImageList& Source) {
  FWidth96 = Source.FWidth96;
  FResolutions = Source.FResolutions;
  FImages = Source.FImages;
}

int TTavikImageList::WidthForPPI(int Width96, int PPI) const {
  if (OnGetWidthForPPI) return OnGetWidthForPPI(Width96, PPI);
  return int(std::lround(double(Width96) * PPI / 96.0));
}

QImage TTavikImageList::Image(int Index, int Width) const {
  if (Index < 0 || Index >= Count() || FImages[Index].empty() || Width <= 0) return {};
  const std::map<int, QImage>& sizes = FImages[Index];
  // With widths 16, 24 and 32, a request for 20 finds 24 and shrinks it; 40 finds none, so the
  // step back lands on 32, which is enlarged. That step needs the check for an empty map above.
  auto found = sizes.lower_bound(Width);
  if (found == sizes.end()) --found;
  if (found->first == Width) return found->second;
  return found->second.scaled(Width, Width, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void TTavikImageList::Draw(QPainter& Painter, int X, int Y, int Index, int Width, bool Enabled) const {
  QImage image = Image(Index, Width);
  if (image.isNull()) return;
  if (!Enabled) {
    // In unpremultiplied pixels the alpha can be halved without touching the colour: 255 becomes
    // 127.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        const int grey = qGray(row[x]);
        row[x] = qRgba(grey, grey, grey, qAlpha(row[x]) / 2);
      }
    }
  }
  Painter.drawImage(X, Y, image);
}
