// The themed scroll bar: look from the shared scroll-bar record, thickness
// and arrow size following the user's settings, and wheel turns passed on
// to the control it scrolls.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class QScrollBar;
class TManagedTavikSetting;

class TTavikScrollBar : public QWidget {
public:
  explicit TTavikScrollBar(Qt::Orientation Kind, QWidget* Parent = nullptr);
  ~TTavikScrollBar() override;

  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int PageSize() const { return FPageSize; }
  int Position() const { return FPosition; }
  int SmallChange = 1;
  int LargeChange = 1;
  void SetMin(int Value);
  void SetMax(int Value);
  void SetPageSize(int Value);
  // Kept within Min .. max(Min, Max - PageSize).
  void SetPosition(int Value);
  // Called after every change of the position.
  std::function<void()> OnChange;

  // Copies a platform scroll bar; its maximum excludes the last value.
  void Assign(const QScrollBar& Source);
  // Not owned; wheel turns over the bar go there when set.
  QWidget* ForwardWheelTo = nullptr;

  void DoScrollBarSizeChanged(int Size);
  void DoScrollBarArrowSizeChanged(int Size);
  // Width when vertical, height when horizontal.
  int Thickness() const;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;

private:
  int Along(const QPoint& P) const { return FKind == Qt::Vertical ? P.y() : P.x(); }
  int Length() const { return FKind == Qt::Vertical ? height() : width(); }
  int TrackStart() const { return Thickness(); }
  int TrackLength() const { return std::max(0, Length() - 2 * Thickness()); }
  int ThumbLength() const;
  int ThumbStart() const;
  int MaxPosition() const { return std::max(FMin, FMax - FPageSize); }
  int ValueAt(int Pixel) const;
  void Resize();

  Qt::Orientation FKind;
  int FMin = 0, FMax = 100, FPageSize = 20, FPosition = 0;
  int FDragOffset = -1;
  std::unique_ptr<TManagedTavikSetting> FSizeHandler, FArrowSizeHandler;
};
