// A thin bar with rounded ends that separates groups of controls.
#pragma once

#include <QWidget>

class TTavikDivider : public QWidget {
public:
  // Four pixels high at every screen density.
  static constexpr int BarHeight = 4;
  explicit TTavikDivider(QWidget* Parent = nullptr);

protected:
  void paintEvent(QPaintEvent* Event) override;
};
