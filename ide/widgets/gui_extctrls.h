// The timer, the image control and the panel the user drags and resizes.
#pragma once

#include "ide/widgets/gui_stdctrls.h"

class QTimer;

namespace gui {

// Ticks on the GUI thread while enabled, with a handler and a non-zero
// interval.
class TTimer : public TComponent {
  GUI_CLASS(TTimer, TComponent)
public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  uint32_t Interval() const { return FInterval; }
  void SetInterval(uint32_t ms);
  TMethod OnTimer() const { return FOnTimer; }
  void SetOnTimer(TMethod handler);
  TNotifyEvent OnStartTimer, OnStopTimer;

private:
  QTimer* FTimer;
  bool FEnabled = true;
  uint32_t FInterval = 1000;
  TNotifyEvent FOnTimer;
  void Update();
};

class TImage : public TGraphicControl {
  GUI_CLASS(TImage, TGraphicControl)
public:
  explicit TImage(TComponent* owner);
  ~TImage() override;
  TPicture& Picture() { return *FPicture; }
  void SetPicture(TPicture* picture) { FPicture->SetBitmap(picture == nullptr ? nullptr : &picture->Bitmap()); }
  // Where the picture is drawn in the client area.
  TRect DestRect();
  bool Center = false, Stretch = false, Transparent = false, Proportional = false;
  TNotifyEvent OnPictureChanged;
  bool HandleEvent(QEvent* event) override;

private:
  TPicture* FPicture;
};

// A panel that the mouse moves by its inside and resizes by its edges and
// corners. The zone of a press holds for the whole drag.
class TDragablePanel : public TPanel {
  GUI_CLASS(TDragablePanel, TPanel)
public:
  explicit TDragablePanel(TComponent* owner);
  int32_t MouseEdgeSize = 5;
  bool AllowMoving = true, AllowResizing = true;

  // 0 inside, 1 left, 2 right, 3 top, 4 bottom edge, 5 top-left,
  // 6 top-right, 7 bottom-left, 8 bottom-right corner.
  static int32_t ZoneAt(int32_t x, int32_t y, const TRect& client, int32_t edge);
  // The cursor shown over a zone while no button is held.
  static int16_t ZoneCursor(int32_t zone);
  bool HandleEvent(QEvent* event) override;

private:
  int32_t FZone = 0;
  int32_t FPressX = 0, FPressY = 0;
  bool FPressed = false;
  // screen: the mouse position on the screen.
  void DragTo(TPoint screen);
};

}  // namespace gui
