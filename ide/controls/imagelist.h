// A list of small images, each kept in several resolutions (square, one per
// registered width), drawn at the width a control asks for. Controls ask
// the list which width to use at a pixel density; the owner of the list
// may answer that question itself.
#pragma once

#include <QImage>
#include <functional>
#include <map>
#include <vector>

class QPainter;

class TTavikImageList {
public:
  explicit TTavikImageList(int Width96 = 16) : FWidth96(Width96) {}

  // The widths the list holds, in the order given; the first is the list's
  // width at 96 PPI.
  void RegisterResolutions(const std::vector<int>& Widths);
  const std::vector<int>& Resolutions() const { return FResolutions; }
  int Width96() const { return FWidth96; }

  // One image in several sizes; each bitmap goes to the resolution of its
  // width. Returns the new image's index.
  int AddMultipleResolutions(const std::vector<QImage>& Images);
  int Count() const { return int(FImages.size()); }
  void Assign(const TTavikImageList& Source);

  // The width drawn at PPI for a request of Width96 at 96 PPI: the handler's
  // answer when one is set, else Width96 scaled to PPI.
  std::function<int(int Width96, int PPI)> OnGetWidthForPPI;
  int WidthForPPI(int Width96, int PPI) const;

  // The image at Width: its own resolution of that width, else the nearest
  // larger one scaled down (the largest scaled up when none is larger).
  // A null image for an index out of range.
  QImage Image(int Index, int Width) const;
  // Draws the image at Width with its top-left at (X, Y); disabled images
  // are drawn grey and faint.
  void Draw(QPainter& Painter, int X, int Y, int Index, int Width, bool Enabled = true) const;

private:
  int FWidth96;
  std::vector<int> FResolutions;
  std::vector<std::map<int, QImage>> FImages;
};
