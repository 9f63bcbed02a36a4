// The image box and the shape box as controls of the widget layer: the
// native box fills the control, and its image events call the script's
// handlers with the control as Sender.
#pragma once

#include "ide/controls/component_theme.h"
#include "ide/imageviewer/component_imagebox.h"
#include "ide/imageviewer/component_shapebox.h"
#include "ide/widgets/gui_borrowed.h"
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

// The controls a box lends a script over its own widgets, made at the first
// request; one the script freed is made again. The box frees them before
// its widgets go.
class TBorrowedControls {
public:
  ~TBorrowedControls() { Clear(); }
  void Clear();
  template <class T, class Make>
  T* Get(T*& slot, Make make) {
    if (slot == nullptr || !TObject::IsLive(slot)) {
      slot = make();
      FMade.push_back(slot);
    }
    return slot;
  }

private:
  std::vector<TControl*> FMade;
};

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
  // The panel beside the status bar that scripts may fill.
  TPanel* UserPanel();

  TImageBoxPaintEvent OnImgPaint;
  TImageBoxEvent OnImgMouseEnter, OnImgMouseLeave;
  TMouseEvent OnImgMouseDown, OnImgMouseUp;
  TMouseMoveEvent OnImgMouseMove;
  TImageBoxClickEvent OnImgClick, OnImgDoubleClick;
  TImageBoxKeyEvent OnImgKeyDown, OnImgKeyUp;
  bool HandleEvent(QEvent* event) override;

protected:
  TImageBoxControl(TComponent* owner, TTavikImageBox* box);
  TBorrowedControls FBorrowed;

private:
  TTavikImageBox* FBox;
  TBitmap* FBackground;
  TPanel* FUserPanel = nullptr;
};

class TShapeBoxControl : public TImageBoxControl {
  GUI_NATIVE_CLASS(TShapeBoxControl, "TTavikShapeBox", TImageBoxControl)
public:
  TShapeBoxControl(TComponent* owner, int32_t userDataSize)
      : TImageBoxControl(owner, (EnsureTavikComponentTheme(), new TTavikShapeBox(nullptr, userDataSize))) {}
  TTavikShapeBox& Shapes() const { return static_cast<TTavikShapeBox&>(Box()); }
  TNotifyEvent OnSelectionChange;
  // The box's own controls: the "New Shape", "Print Shapes" and "Clear
  // Shapes" buttons, the side panel and the list of shape names.
  TButton* NewButton();
  TButton* PrintButton();
  TButton* ClearButton();
  TPanel* Panel();
  TListBox* ListBox();

private:
  TButton* FNewButton = nullptr;
  TButton* FPrintButton = nullptr;
  TButton* FClearButton = nullptr;
  TPanel* FPanel = nullptr;
  TListBox* FListBox = nullptr;
  TButton* Lent(TButton*& slot, TTavikButton* button);
};

}  // namespace gui
