// The image box and the shape box as controls of the widget layer: the
// native box fills the control, and its image events call the script's
// handlers with the control as Sender.
#pragma once

#include "ide/controls/component_theme.h"
#include "ide/imageviewer/component_imagebox.h"
#include "ide/imageviewer/component_shapebox.h"
#include "ide/widgets/gui_controls.h"

namespace gui {

// Named after the native class, as ClassName reports it.
#define GUI_NATIVE_CLASS(Self, Name, Base)                                       \
public:                                                                          \
  static inline const ::gui::TClassInfo ClassInfo{Name, &Base::ClassInfo};       \
  const ::gui::TClassInfo& Class() const override { return ClassInfo; }        \
                                                                                 \
private:

using TImageBoxPaintEvent = TEvent<TObject*, TTavikImageBoxCanvas*, TRect>;
using TImageBoxEvent = TEvent<TObject*>;
using TImageBoxClickEvent = TEvent<TObject*, int32_t, int32_t>;
using TImageBoxKeyEvent = TEvent<TObject*, uint16_t*, TShiftState>;

class TImageBoxControl : public TCustomControl {
  GUI_NATIVE_CLASS(TImageBoxControl, "TTavikImageBox", TCustomControl)
public:
  // The boxes paint with the component theme, which a script process makes
  // on first use (the IDE makes it at start-up).
  explicit TImageBoxControl(TComponent* owner)
      : TImageBoxControl(owner, (EnsureTavikComponentTheme(), new TTavikImageBox)) {}
  ~TImageBoxControl() override;
  TTavikImageBox& Box() const { return *FBox; }
  // A copy of what the box shows, taken at each read.
  TBitmap& Background();

  TImageBoxPaintEvent OnImgPaint;
  TImageBoxEvent OnImgMouseEnter, OnImgMouseLeave;
  TMouseEvent OnImgMouseDown, OnImgMouseUp;
  TMouseMoveEvent OnImgMouseMove;
  TImageBoxClickEvent OnImgClick, OnImgDoubleClick;
  TImageBoxKeyEvent OnImgKeyDown, OnImgKeyUp;
  bool HandleEvent(QEvent* event) override;

protected:
  TImageBoxControl(TComponent* owner, TTavikImageBox* box);

private:
  TTavikImageBox* FBox;
  TBitmap* FBackground;
};

class TShapeBoxControl : public TImageBoxControl {
  GUI_NATIVE_CLASS(TShapeBoxControl, "TTavikShapeBox", TImageBoxControl)
public:
  TShapeBoxControl(TComponent* owner, int32_t userDataSize)
      : TImageBoxControl(owner, (EnsureTavikComponentTheme(), new TTavikShapeBox(nullptr, userDataSize))) {}
  TTavikShapeBox& Shapes() const { return static_cast<TTavikShapeBox&>(Box()); }
  TNotifyEvent OnSelectionChange;
};

}  // namespace gui
