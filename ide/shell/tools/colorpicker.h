// The colour picker: the whole desktop frozen in a borderless full-screen
// window with a magnifier beside the pointer; a click or Enter reports the
// pixel's colour and the pointer's position relative to the target window
// and adds the pick to the history.
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

#include "geometry/point.h"
#include "image/colormath.h"
#include "target/platform/nativeinterface.h"

class TTavikImageBoxZoomPanel;
class TTavikColorPicker;

// The magnifier that follows the pointer.
class TTavikColorPickerHint : public QWidget {
public:
  explicit TTavikColorPickerHint(QWidget* Owner);
  TTavikImageBoxZoomPanel* ZoomPanel;
  // The per-byte average of the theme's panel and border colours.
  static TColor FrameColor();

protected:
  void paintEvent(QPaintEvent* Event) override;
};

// The frozen desktop: shows the capture and hands pointer and keys to the picker.
class TColorPickerForm : public QWidget {
public:
  explicit TColorPickerForm(TTavikColorPicker* Picker);
  QImage Capture;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

private:
  TTavikColorPicker* FPicker;
};

class TTavikColorPicker {
public:
  ~TTavikColorPicker();
  // Returns when the capture window has closed; errors become a dialog.
  void Pick();

  // The pointer is over image pixel (X, Y).
  void MouseMoved(int X, int Y);
  // Enter or a button release: the pixel under the pointer is the pick.
  void Confirm();
  // Arrow keys nudge the system pointer one pixel.
  void KeyPressed(int Key);
  // The capture window closes: report when confirmed, release the capture.
  void Closed();

  TColorPickerForm* Form = nullptr;
  TTavikColorPickerHint* Hint = nullptr;
  bool Picked = false;
  TPoint Point;
  TColor Color = 0;
  TWindowHandle Window = 0;
};

extern TTavikColorPicker* TavikColorPicker;
