// The IDE's flat tool bar: a row (or column) of image buttons, drop-down
// buttons, dividers and groups of other controls, drawn at one image size
// whatever the screen density.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "ide/controls/component_button.h"
#include "ide/controls/imagelist.h"

class QBoxLayout;
class QMenu;
class TTavikToolbar;

// Square: Round(ImageSize × 1.5), halves to even, plus its children's widths.
class TTavikToolButton : public TTavikTransparentButton {
public:
  explicit TTavikToolButton(TTavikToolbar* Toolbar);
  TTavikToolbar* const Toolbar;
  QSize sizeHint() const override;
};

// A 1-pixel line across the bar in the blend of frame and line colours.
class TTavikToolButtonDivider : public TTavikToolButton {
public:
  using TTavikToolButton::TTavikToolButton;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* Event) override;
};

// A narrow button with a triangle that pops its menu up below itself.
class TTavikDropToolButton : public TTavikToolButton {
public:
  using TTavikToolButton::TTavikToolButton;
  QMenu* DropdownMenu = nullptr;  // not owned
  QSize sizeHint() const override;
  void Click() override;
  // Half the triangle's height; its width is four times this.
  int TriangleExtent() const;

protected:
  void paintEvent(QPaintEvent* Event) override;
};

// Holds other controls put into the bar; sized by its contents.
class TTavikToolbarButtonGroup : public QWidget {
public:
  explicit TTavikToolbarButtonGroup(QWidget* Parent);
};

class TTavikToolbar : public QWidget {
public:
  // The images are a copy of MainImages (may be null), always drawn at
  // ImageSize pixels.
  explicit TTavikToolbar(const TTavikImageList* MainImages, QWidget* Parent = nullptr);

  TTavikToolButton* AddButton(int ImageIndex, const std::string& Hint, std::function<void(TTavikButton*)> OnClick);
  TTavikDropToolButton* AddDropdownButton(const std::string& Hint, QMenu* PopupMenu);
  TTavikToolButtonDivider* AddDivider();
  TTavikToolbarButtonGroup* AddButtonGroup();

  int ImageSize() const { return FImageSize; }
  void SetImageSize(int Size);
  bool Vertical() const { return FVertical; }
  void SetVertical(bool Value);
  // The space around the buttons, at 96 PPI.
  void SetSpacing(int Value);
  // v × 2 above 24 pixels, Round(v × 1.5) above 16, else v.
  int ScaleForImageSize(int Value) const;

  TTavikImageList Images;
  QWidget* FlowPanel;

private:
  template <class T>
  T* Add(const std::string& Hint);
  void RelayoutButtons();

  QBoxLayout* FFlow;
  int FImageSize = 24;
  bool FVertical = false;
};
