// The IDE's owner-drawn buttons in the theme: the plain button with an
// optional image, its toggle, check and transparent variants, and the
// small groups built from them (labeled check buttons, a column of them,
// a row of toggle buttons of which one is down, and a labeled row).
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "ide/controls/controlhelpers.h"
#include "image/colormath.h"

class QLabel;
class QBoxLayout;
class TTavikImageList;

class TTavikButton : public QWidget {
public:
  explicit TTavikButton(QWidget* Parent = nullptr);

  // Not owned; the stock glyph list until set.
  TTavikImageList* Images;
  int ImageIndex() const { return FImageIndex; }
  // Below 0 shows no image.
  void SetImageIndex(int Index);
  // Kinds 1 .. 8 take that stock glyph; other kinds keep the index.
  void SetButtonGlyph(int Kind);

  // Lengths are given at 96 PPI and stored scaled to the screen.
  int XPadding() const { return FXPadding; }
  int YPadding() const { return FYPadding; }
  int ImageSpacing() const { return FImageSpacing; }
  void SetXPadding(int Value);
  void SetYPadding(int Value);
  void SetImageSpacing(int Value);

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Caption);
  // Measured instead of the caption, so a row of buttons can share a width.
  const std::string& MeasureText() const { return FMeasureText; }
  void SetMeasureText(const std::string& Text);

  bool Down() const { return FDown; }
  void SetDown(bool Value);

  bool HasImage() const { return FImageIndex >= 0; }
  QSize GetImageSize() const;

  // The face when neither hovered nor down.
  TColor Color;
  std::function<void(TTavikButton*)> OnClick;
  // What a full press and release inside the button does.
  virtual void Click();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  // Recomputes the preferred size and takes it when no layout decides.
  void AdjustSize();
  // Whether the image is drawn now; its room is kept either way.
  virtual bool ImageShown() const { return true; }

private:
  void SetScaled(int& Field, int Value);

  int FImageIndex = -1;
  int FImageSpacing, FXPadding, FYPadding;
  std::string FCaption, FMeasureText;
  bool FDown = false;
  bool FPressed = false;
};

// Click flips Down; inside a toggle-button group it only goes down.
class TTavikToggleButton : public TTavikButton {
public:
  using TTavikButton::TTavikButton;
  void Click() override;
};

// A toggle button that shows the tick while checked, on the active face;
// unchecked it is an empty box of the same size.
class TTavikCheckButton : public TTavikToggleButton {
public:
  explicit TTavikCheckButton(QWidget* Parent = nullptr);

protected:
  bool ImageShown() const override { return Down(); }
};

// Its face is the parent's background, so only hover and Down show.
class TTavikTransparentButton : public TTavikButton {
public:
  using TTavikButton::TTavikButton;

protected:
  void paintEvent(QPaintEvent* Event) override;
};

class TTavikLabeledCheckButton : public QWidget {
public:
  explicit TTavikLabeledCheckButton(QWidget* Parent = nullptr);
  void SetCaption(const std::string& Caption);
  QLabel* Label;
  TTavikCheckButton* CheckButton;
};

class TTavikCheckButtonGroup : public QWidget {
public:
  explicit TTavikCheckButtonGroup(QWidget* Parent = nullptr);
  // The new button's index among the group's children.
  int AddButton(const std::string& Caption);
  // A child that is not a labeled check button reads False and ignores sets.
  bool GetChecked(int Index) const;
  void SetChecked(int Index, bool Value);

private:
  QWidget* Child(int Index) const;
};

class TTavikToggleButtonGroup : public QWidget {
public:
  explicit TTavikToggleButtonGroup(QWidget* Parent = nullptr);
  // The first button added starts down.
  TTavikToggleButton* AddButton(const std::string& Caption);
  // The caption of the first button that is down, '' when none is.
  std::string GetSelectedName() const;
  std::function<void(TTavikToggleButtonGroup*)> OnChange;
  // Every click of a member: the others go up, then OnChange.
  void DoButtonClick(TTavikButton* Sender);

private:
  QBoxLayout* FFlow;
};

class TTavikLabeledToggleButtonGroup : public QWidget {
public:
  explicit TTavikLabeledToggleButtonGroup(QWidget* Parent = nullptr);
  void SetCaption(const std::string& Caption);
  QLabel* Label;
  TTavikToggleButtonGroup* ButtonGroup;
};
