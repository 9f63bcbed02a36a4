// A row of text panels whose texts may change on every mouse move: a
// change stores the text and queues a repaint of that one panel.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "ide/controls/queuedcalls.h"

class TTavikStatusBar : public QWidget {
public:
  explicit TTavikStatusBar(QWidget* Parent = nullptr);
  ~TTavikStatusBar() override;

  int PanelCount() const { return int(FPanelTexts.size()); }
  void SetPanelCount(int Count);
  std::string GetPanelText(int Index) const { return FPanelTexts[Index]; }
  // An unchanged text queues nothing.
  void SetPanelText(int Index, const std::string& Text);
  // A panel without measure text reaches the right edge.
  void SetPanelMeasureText(int Index, const std::string& Text);
  int PanelWidth(int Index) const { return FPanelWidths[Index]; }
  QRect PanelRect(int Index) const;

  // The rectangle of the paint in progress, kept for tests of which panels
  // a paint covered.
  QRect LastPaintRect() const { return FPaintRect; }
  int LastPaintedPanels() const { return FPaintedPanels; }

protected:
  void paintEvent(QPaintEvent* Event) override;
  void changeEvent(QEvent* Event) override;

private:
  void CheckIndex(int Index) const;
  void MeasurePanels();
  void InvalidatePanel(int Index);
  TQueuedCalls FQueued;
  void PaintPanel(class QPainter& Painter, int Index);

  std::vector<std::string> FPanelTexts, FPanelMeasureTexts;
  std::vector<int> FPanelWidths;
  QRect FPaintRect;
  int FPaintedPanels = 0;
};
