// A window around a shape box: the user draws named points, boxes, polygons
// and paths over an image; the shapes are read from "shapes.json" in the
// data folder when it is shown and printed and written back when it hides.
#pragma once

#include <QWidget>
#include <string>

class TTavikShapeBox;

class TTavikShapeBoxForm : public QWidget {
public:
  explicit TTavikShapeBoxForm(QWidget* Parent = nullptr);
  static std::string ShapesFile();

  TTavikShapeBox* ShapeBox;

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
};
