/*
 * Draws eight glyphs as vector shapes and keeps them in one shared image list. On the first call
 * TavikStockGlyphs renders each kind once per registered width, through RenderGlyph and DrawGlyph,
 * so the larger sizes are drawn afresh and not stretched. Kinds count from 1 and list indexes from
 * 0; the enum, the name table and the list must keep the same order.
 */
#include "ide/controls/stockglyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace {

// Entry n belongs to kind n + 1. The table's size also sets how many kinds are rendered and
// accepted, so a new glyph needs a name here as well as an enum member and a drawing case.
constexpr std::array<const char*, 8> GlyphNames = {"btn_ok",    "btn_cancel", "btnfiltercancel", "btnseldir",
                                                   "btnselfile", "btntime",    "btncalculator",   "btncalendar"};

const QColor Green(0x3C, 0xB0, 0x4A), Red(0xD8, 0x40, 0x40), Grey(0xB0, 0xB0, 0xB0), Amber(0xE8, 0xB0, 0x40),
    Paper(0xF0, 0xF0, 0xF0), Ink(0x50, 0x50, 0x50);

// Each glyph is drawn on a 16-unit grid; the painter is scaled to the size.
void DrawGlyph(QPainter& P, ETavikStockGlyph Kind) {
  // Widths are in grid units and grow with the painter's scale: 2.2 is 3.3 pixels wide at size 24.
  auto pen = [&](const QColor& c, double w) { P.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)); };
  switch (Kind) {
    case ETavikStockGlyph::OK:
      pen(Green, 2.2);
      P.drawPolyline(QPolygonF({{3, 8.5}, {6.5, 12}, {13, 4.5}}));
      break;
    case ETavikStockGlyph::CANCEL:
      pen(Red, 2.2);
      P.drawLine(QPointF(4, 4), QPointF(12, 12));
      P.drawLine(QPointF(12, 4), QPointF(4, 12));
      break;
    case ETavikStockGlyph::FILTER_CANCEL:
      P.setPen(Qt::NoPen);
      P.setBrush(Grey);
      P.drawEllipse(QRectF(2, 2, 12, 12));
      pen(Ink, 1.6);
      P.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
      P.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
      break;
    case ETavikStockGlyph::SELECT_DIR:
      pen(Ink, 1);
      P.setBrush(Amber);
      P.drawPolygon(QPolygonF({{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {14.5, 5}, {14.5, 13.5}, {1.5, 13.5}}));
      break;
    case ETavikStockGlyph::SELECT_FILE:
      pen(Ink, 1);
      P.setBrush(Paper);
      P.drawPolygon(QPolygonF({{3.5, 1.5}, {10, 1.5}, {12.5, 4}, {12.5, 14.5}, {3.5, 14.5}}));
      P.drawLine(QPointF(5.5, 7), QPointF(10.5, 7));
      P.drawLine(QPointF(5.5, 9.5), QPointF(10.5, 9.5));
      P.drawLine(QPointF(5.5, 12), QPointF(10.5, 12));
      break;
    case ETavikStockGlyph::TIME:
      pen(Ink, 1.2);
      P.setBrush(Paper);
      P.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      P.drawPolyline(QPolygonF({{8, 4}, {8, 8}, {11, 10}}));
      break;
    case ETavikStockGlyph::CALCULATOR:
      pen(Ink, 1);
      P.setBrush(Paper);
      P.drawRect(QRectF(3.5, 1.5, 9, 13));
      P.setBrush(Grey);
      P.drawRect(QRectF(5, 3, 6, 3));
      // The round pen turns each point into a dot; columns fall at 5.5, 8 and 10.5, rows at 8.5,
      // 10.5 and 12.5.
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) P.drawPoint(QPointF(5.5 + col * 2.5, 8.5 + row * 2));
      break;
    case ETavikStockGlyph::CALENDAR:
      pen(Ink, 1);
      P.setBrush(Paper);
      P.drawRect(QRectF(1.5, 2.5, 13, 12));
      P.setBrush(Red);
      P.drawRect(QRectF(1.5, 2.5, 13, 3));
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) P.drawPoint(QPointF(4 + col * 2.7, 8 + row * 2.2));
      break;
  }
}

QImage RenderGlyph(ETavikStockGlyph Kind, int Size) {
  QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so the background must be cleared before anything is
  // painted.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(Size / 16.0, Size / 16.0);
  DrawGlyph(painter, Kind);
  return image;
}

}  // namespace

TTavikImageList& TavikStockGlyphs() {
  static TTavikImageList* glyphs = [] {
    auto* list = new TTavikImageList();
    list->RegisterResolutions({16, 24, 32});
    for (int kind = 1; kind <= int(GlyphNames.size()); ++kind) {
      std::vector<QImage> sizes;
      for (int size : list->Resolutions()) sizes.push_back(RenderGlyph(ETavikStockGlyph(kind), size));
      list->AddMultipleResolutions(sizes);
    }
    return list;
  }();
  return *glyphs;
}

// Kind 8 gives 7; 0 and 9 give -1.
int StockGlyphIndex(int Kind) { return Kind >= 1 && Kind <= int(GlyphNames.size()) ? Kind - 1 : -1; }

// The index check comes first and keeps the table access in range.
std::string StockGlyphName(int Kind) { return StockGlyphIndex(Kind) < 0 ? "" : GlyphNames[Kind - 1]; }
