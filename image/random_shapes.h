// Random test material: uniform and centre-crowded point sets over a box, and
// an image of randomly chosen, scaled and rotated stock shapes on a grid.
#pragma once

#include <cstdint>
#include <memory>

#include "geometry/box.h"
#include "geometry/point.h"
#include "image/image.h"

// Y then X per point, each with RandomRange: the box's last column and row
// are never drawn unless it is one pixel wide or high.
TPointArray RandomTPA(int32_t Amount, const TBox& Box);
// The k-th point lies in a window around the centre that grows linearly to
// the box's half size at the last point.
TPointArray RandomCenterTPA(int32_t Amount, const TBox& Box);
std::unique_ptr<TTavikImage> RandomShapes(int32_t Amount, int32_t ShapesPerRow = 5, float RandScale = 0.5f,
                                          float RandRotate = 0.05f);

// The number of stock shapes and the picture of one (0 <= Index < count),
// transparent around the shape.
inline constexpr int32_t STOCK_SHAPE_COUNT = 24;
std::unique_ptr<TTavikImage> StockShape(int32_t Index);
