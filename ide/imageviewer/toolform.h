// The base window of the IDE's image tools: an image from a getter shown in
// an image box, a zoom panel following the pointer, an "Image" menu
// (load, update with F5, drawing colour) and a side panel where a tool puts
// its own controls and a grid of buttons.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "image/colormath.h"
#include "image/image.h"

class QAction;
class QGridLayout;
class QMenu;
class TTavikButton;
class TTavikImageBox;
class TTavikImageBoxCanvas;
class TTavikImageBoxZoomPanel;
class TTavikMenuBar;
struct TRect;

class TTavikToolForm : public QWidget {
public:
  // Each call returns a new image the form takes over.
  using TImageGetter = std::function<TTavikImage*()>;
  using TImagesGetter = std::function<std::vector<TTavikImage*>()>;

  explicit TTavikToolForm(TImageGetter GetImage);
  static TTavikToolForm* CreateWithImages(TImagesGetter GetImages);

  // A button in the side panel's grid, two to a line.
  TTavikButton* AddButton(const std::string& Caption, std::function<void(TTavikButton*)> OnClick);
  // Shows a fresh image from the getter.
  void UpdateImage();

  TTavikMenuBar* MenuBar;
  QMenu* ImageMenu;
  QAction* DrawColorMenu;
  TColor DrawColor = 0x0000FF;
  QWidget* SidePanel;
  QWidget* ButtonArea;
  TTavikImageBox* ImageBox;
  TTavikImageBoxZoomPanel* ZoomPanel;
  TImageGetter GetImage;
  TImagesGetter GetImages;
  // Closing frees the window; otherwise closing hides it.
  bool FreeOnClose = false;

  virtual void LoadImageClick();
  // Sender is one of the "Draw Color" items.
  virtual void DrawColorClick(QAction* Sender);
  // Key 0 afterwards means consumed.
  virtual void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift);
  virtual void DoImgPaint(TTavikImageBox* Sender, TTavikImageBoxCanvas& Canvas, const TRect& R);
  virtual void DoImgMouseMove(TTavikImageBox* Sender, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
  virtual void DoImgMouseDown(TTavikImageBox* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X,
                              int32_t Y);
  virtual void DoImgMouseUp(TTavikImageBox* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X,
                            int32_t Y);
  virtual void DoImageUpdated();

protected:
  // Every key for the window passes here before the control it is for.
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

private:
  QGridLayout* FButtonGrid;
  std::vector<QAction*> FDrawColorItems;
  bool FShown = false;
};
