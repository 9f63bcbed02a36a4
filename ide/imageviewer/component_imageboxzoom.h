// A few image pixels around a point, enlarged, with the centre pixel
// marked (or a plain colour swatch), and a panel that puts one beside a
// description of the pixel. The panel defers its updates and a newer one
// replaces a pending one, so fast mouse movement never piles up work.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <string>

#include "ide/controls/queuedcalls.h"
#include "image/colormath.h"

class QLabel;

class TTavikImageBoxZoom : public QWidget {
public:
  explicit TTavikImageBoxZoom(QWidget* Parent = nullptr);

  // N := Count made odd; S := Count + Size.
  void SetZoom(int Count, int Size);
  void SetColor(TColor Color);
  // Copies N × N pixels centred on (X, Y); pixels outside Source are black.
  void LoadPixels(const QImage& Source, int X, int Y);
  int N() const { return FN; }
  int S() const { return FS; }
  TColor Colour() const { return FColour; }
  TColor BorderColor = 0;
  const QImage& Bitmap() const { return FBitmap; }

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  QImage FBitmap;
  int FN = 5, FS = 10;
  TColor FColour = -1;
};

class TTavikImageBoxZoomPanel : public QWidget {
public:
  explicit TTavikImageBoxZoomPanel(QWidget* Parent = nullptr);
  ~TTavikImageBoxZoomPanel() override;

  // Source must outlive the queued update (or the panel).
  void Move(const QImage* Source, int X, int Y);
  void ShowColor(TColor Color);
  void SetBorderColor(TColor Color) { FZoom->BorderColor = Color; }

  // "Color: %s", "RGB: %d, %d, %d" and "HSL: %.2f, %.2f, %.2f" on three lines.
  static std::string DefaultInfoText(TColor Color);

  std::function<void(TTavikImageBoxZoomPanel*, std::string& Text, TColor Color, int X, int Y)> OnInfoText;
  std::function<void(TTavikImageBoxZoomPanel*, std::string& Text)> OnMeasureText;

  TTavikImageBoxZoom* Zoom() const { return FZoom; }
  std::string LabelText() const;
  QSize sizeHint() const override;

private:
  void UpdateFromImage();
  void UpdateFromColor(TColor Color);
  // At most one update waits: a newer one replaces it.
  TQueuedCalls FQueued;
  std::string InfoText(TColor Color, int X, int Y);

  TTavikImageBoxZoom* FZoom;
  QLabel* FLabel;
  const QImage* FSource = nullptr;
  int FX = 0, FY = 0;
};
