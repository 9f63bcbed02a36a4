// The image viewer: a background bitmap at eight zoom levels, panned with
// the right button, zoomed with Ctrl + wheel, with an overlay canvas every
// paint hands the owner in image coordinates, and a status bar of mouse
// position, image size and zoom. Every position it reports is an image
// pixel.
#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "geometry/matrix.h"
#include "geometry/point.h"
#include "image/colormath_distance.h"
#include "image/image.h"
#include "ide/imageviewer/component_imageboxcanvas.h"

class QHBoxLayout;
class TTavikImageBox;
class TTavikScrollBar;
class TTavikStatusBar;
struct TDTM;

inline constexpr std::array<int32_t, 8> ZoomLevels = {25, 50, 100, 200, 400, 800, 1600, 3200};
inline constexpr std::array<int32_t, 8> ZoomFactors = {4, 2, 1, 2, 4, 8, 16, 32};

// The raw pixel moves the view scales with, by the source's pixel size (3 or
// 4 bytes; other sizes copy nothing). Four-byte destinations get 0xFF in
// the fourth byte, so the overlay's padding byte never shows as alpha.
void CopyPixels(const QImage& Source, int X, int Y, int W, int H, QImage& Dest);
void ReplicatePixels(int Factor, const QImage& Source, int X, int Y, int W, int H, QImage& Dest);
void DecimatePixels(int Factor, const QImage& Source, int X, int Y, int W, int H, QImage& Dest);

class TTavikImageScrollBox : public QWidget {
public:
  explicit TTavikImageScrollBox(TTavikImageBox* Box);
  ~TTavikImageScrollBox() override;

  int32_t Zoom() const { return FZoom; }
  int32_t Factor() const { return FFactor; }
  bool AllowZoom = true;
  bool AllowMoving = true;
  bool Panning() const { return FPanning; }

  // Only values of ZoomLevels are taken.
  void SetZoom(int32_t Zoom);
  // The zoom centre is the mouse when it is over the view.
  void SetZoomLevel(int32_t Zoom, int32_t Factor);
  // Mouse: the client point to keep under the mouse (the view's centre
  // afterwards), none when the mouse is elsewhere.
  void SetZoomLevel(int32_t Zoom, int32_t Factor, std::optional<QPoint> Mouse);
  void ZoomStep(bool ZoomIn, std::optional<QPoint> Mouse = std::nullopt);
  void MoveTo(TPoint ImageXY);
  bool IsPointVisible(TPoint ImageXY) const;
  void UpdateScrollBars();
  void BackgroundChanged();

  TPoint ClientToImage(TPoint Client) const;
  TPoint ImageToClient(TPoint Image) const;
  int32_t ScrollOffsetX() const;
  int32_t ScrollOffsetY() const;
  int32_t Scaled(int32_t Length) const { return FZoom < 100 ? Length / FFactor : Length * FFactor; }

  TTavikScrollBar* VertScrollBar() const { return FVert; }
  TTavikScrollBar* HorzScrollBar() const { return FHorz; }
  TTavikImageBoxCanvas& Canvas() { return FCanvas; }
  // Draws the view's content (black, background part, overlay, scaled) into
  // the display bitmap; returns its visible size, empty when nothing shows.
  QSize Render();
  const QImage& Display() const { return FDisplay; }

protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;

private:
  static int32_t OffsetFor(int32_t Position, int32_t Factor);
  TPoint Content(QPoint Client) const;
  void UpdateMouse(QPoint Client);
  void LayoutBars();

  TTavikImageBox* FBox;
  TTavikImageBoxCanvas FCanvas;
  QImage FDisplay;
  TTavikScrollBar* FVert;
  TTavikScrollBar* FHorz;
  int32_t FImageWidth = 0, FImageHeight = 0;
  int32_t FZoom = 100, FFactor = 1;
  TPoint FPanStart;
  bool FPanning = false;
  bool FPressed = false;
};

class TTavikImageBox : public QWidget {
public:
  explicit TTavikImageBox(QWidget* Parent = nullptr);
  ~TTavikImageBox() override;

  // Copies the image into the background; frees it when FreeImage.
  void SetImage(TTavikImage* Image, bool FreeImage);
  // Shows Bitmap without freeing it; the caller keeps it alive.
  void SetBackground(const QImage* Bitmap);
  const QImage& Background() const { return *FBackground; }

  TPointArray FindDTM(TDTM& DTM);
  TPointArray FindColor(const TColorTolerance& ColorTolerance);
  TSingleMatrix MatchColor(const TColorTolerance& ColorTolerance);

  void MoveTo(TPoint ImageXY) { FScrollBox->MoveTo(ImageXY); }
  bool IsPointVisible(TPoint ImageXY) const { return FScrollBox->IsPointVisible(ImageXY); }

  int32_t Zoom() const { return FScrollBox->Zoom(); }
  void SetZoom(int32_t Zoom) { FScrollBox->SetZoom(Zoom); }
  bool ShowScrollBars() const { return FShowScrollBars; }
  void SetShowScrollBars(bool Value);
  bool ShowStatusBar() const { return FShowStatusBar; }
  void SetShowStatusBar(bool Value);
  std::string Status() const;
  void SetStatus(const std::string& Text);

  int32_t MouseX = 0, MouseY = 0;
  TPoint MouseXY() const { return {MouseX, MouseY}; }

  TTavikImageScrollBox* ScrollBox() const { return FScrollBox; }
  TTavikStatusBar* StatusBar() const { return FStatusBar; }
  QWidget* UserPanel() const { return FUserPanel; }

  std::function<void(TTavikImageBox*, int& Key, Qt::KeyboardModifiers)> OnImgKeyDown, OnImgKeyUp;
  std::function<void(TTavikImageBox*)> OnImgMouseEnter, OnImgMouseLeave;
  std::function<void(TTavikImageBox*, Qt::MouseButton, Qt::KeyboardModifiers, int32_t X, int32_t Y)> OnImgMouseDown,
      OnImgMouseUp;
  std::function<void(TTavikImageBox*, Qt::KeyboardModifiers, int32_t X, int32_t Y)> OnImgMouseMove;
  std::function<void(TTavikImageBox*, int32_t X, int32_t Y)> OnImgClick, OnImgDoubleClick;
  std::function<void(TTavikImageBox*, TTavikImageBoxCanvas&, const TRect&)> OnImgPaint;

  virtual void ImgKeyDown(int& Key, Qt::KeyboardModifiers Shift);
  virtual void ImgKeyUp(int& Key, Qt::KeyboardModifiers Shift);
  virtual void ImgMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
  virtual void ImgMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
  virtual void ImgMouseMove(Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
  virtual void ImgPaint(TTavikImageBoxCanvas& Canvas, const TRect& R);
  virtual void ImgClick(int32_t X, int32_t Y);
  virtual void ImgDoubleClick(int32_t X, int32_t Y);
  virtual void ImgMouseEnter();
  virtual void ImgMouseLeave();

protected:
  // Places a control left of the view and the bottom panel.
  void InsertLeft(QWidget* Control);

private:
  // Runs Body on an image target over a copy of the background.
  template <class R, class F>
  R WithTarget(F&& Body);

  QHBoxLayout* FRow;
  TTavikImageScrollBox* FScrollBox;
  QWidget* FBottomPanel;
  QWidget* FUserPanel;
  TTavikStatusBar* FStatusBar;
  QImage FOwnBackground;
  const QImage* FBackground;
  bool FShowStatusBar = true, FShowScrollBars = true;
};
