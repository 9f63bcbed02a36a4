#include "bindings/binding.h"
#include "bindings/geometry_values.h"
#include "bindings/imports.h"
#include "image/image.h"
#include "target/externalcanvas.h"

// A plain handle the script frees; the canvas does the locking and the
// update protocol, the properties reach its inner image without either.
namespace {

using TCanvas = TTavikExternalCanvas*;

TPolygonArray Polygons(const T2DPointArray& points) { return TPolygonArray(points.begin(), points.end()); }

#define TAVIK_CANVAS_IMAGE_FIELD(name, type, member)                                                    \
  Property<"TExternalCanvas", name, type, [](TCanvas c) { return c->Image().member; },                  \
           [](TCanvas c, decltype(TTavikImage::member) v) { c->Image().member = v; }>()
#define TAVIK_CANVAS_FONT(name, type, value)                                                             \
  Property<"TExternalCanvas", #name, type, [](TCanvas c) { return c->Image().name(); },                \
           [](TCanvas c, value v) { c->Image().Set##name(v); }>()

}  // namespace

void ImportExternalCanvas(TTavikScript& script) {
  static constexpr TDeclaration table[] = {
      Type("TExternalCanvas", "type TBaseClass"),
      Func<"function TExternalCanvas.Create: TExternalCanvas; static;", [] { return new TTavikExternalCanvas; }>(),
      Func<"procedure TExternalCanvas.Free;", [](TCanvas c) { delete c; }>(),
      Func<"procedure TExternalCanvas.SetMemory(Data: PColorBGRA; AWidth, AHeight: Integer);",
           [](TCanvas c, void* data, int32_t w, int32_t h) { c->SetMemory(static_cast<TColorBGRA*>(data), w, h); }>(),

      Property<"TExternalCanvas", "UserData", "Pointer", [](TCanvas c) { return c->UserData; },
               [](TCanvas c, void* v) { c->UserData = v; }>(),
      Property<"TExternalCanvas", "DoubleBuffered", "Boolean", [](TCanvas c) { return c->DoubleBuffered(); },
               [](TCanvas c, bool v) { c->SetDoubleBuffered(v); }>(),
      Property<"TExternalCanvas", "Width", "Integer", [](TCanvas c) { return c->Width(); }, nullptr>(),
      Property<"TExternalCanvas", "Height", "Integer", [](TCanvas c) { return c->Height(); }, nullptr>(),
      TAVIK_CANVAS_IMAGE_FIELD("DefaultPixel", "TColorBGRA", DefaultPixel),
      TAVIK_CANVAS_FONT(FontName, "String", const std::string&),
      TAVIK_CANVAS_FONT(FontSize, "Single", float),
      TAVIK_CANVAS_FONT(FontAntialiasing, "Boolean", bool),
      TAVIK_CANVAS_FONT(FontBold, "Boolean", bool),
      TAVIK_CANVAS_FONT(FontItalic, "Boolean", bool),
      TAVIK_CANVAS_IMAGE_FIELD("DrawColor", "TColor", DrawColor),
      TAVIK_CANVAS_IMAGE_FIELD("DrawAlpha", "Byte", DrawAlpha),
      IndexedProperty<"TExternalCanvas", "Alpha", "X, Y: Integer", "Byte",
                      [](TCanvas c, int32_t x, int32_t y) { return c->Image().GetAlpha(x, y); },
                      [](TCanvas c, int32_t x, int32_t y, uint8_t v) { c->Image().SetAlpha(x, y, v); }>(),
      IndexedProperty<"TExternalCanvas", "Pixel", "X, Y: Integer", "TColor",
                      [](TCanvas c, int32_t x, int32_t y) { return c->Image().GetPixel(x, y); },
                      [](TCanvas c, int32_t x, int32_t y, TColor v) { c->Image().SetPixel(x, y, v); }>(),

      Func<"function TExternalCanvas.TextWidth(Text: String): Integer;",
           [](TCanvas c, const std::string& t) { return c->TextWidth(t); }>(),
      Func<"function TExternalCanvas.TextHeight(Text: String): Integer;",
           [](TCanvas c, const std::string& t) { return c->TextHeight(t); }>(),
      Func<"function TExternalCanvas.TextSize(Text: String): TPoint;",
           [](TCanvas c, const std::string& t) { return c->TextSize(t); }>(),
      Func<"procedure TExternalCanvas.SetPixels(Points: TPointArray; Color: TColor); overload",
           [](TCanvas c, const TPointArray& p, TColor color) { c->SetPixels(p, color); }>(),
      Func<"procedure TExternalCanvas.SetPixels(Points: TPointArray; Colors: TColorArray); overload",
           [](TCanvas c, const TPointArray& p, const TColorArray& colors) { c->SetPixels(p, colors); }>(),
      Func<"procedure TExternalCanvas.DrawText(Text: String; Position: TPoint); overload",
           [](TCanvas c, const std::string& t, TPoint p) { c->DrawText(t, p); }>(),
      Func<"procedure TExternalCanvas.DrawText(Text: String; Box: TBox; Alignments: EImageTextAlign); overload",
           [](TCanvas c, const std::string& t, TBox b, uint32_t a) { c->DrawText(t, b, EImageTextAlignSet(a)); }>(),
      Func<"procedure TExternalCanvas.DrawTextLines(Text: TStringArray; Position: TPoint);",
           [](TCanvas c, const TStringArray& t, TPoint p) { c->DrawTextLines(t, p); }>(),
      Func<"procedure TExternalCanvas.Fill(Color: TColor)", [](TCanvas c, TColor color) { c->Fill(color); }>(),
      Func<"procedure TExternalCanvas.FillWithAlpha(Value: Byte);", [](TCanvas c, uint8_t v) { c->FillWithAlpha(v); }>(),
      Func<"procedure TExternalCanvas.Clear; overload", [](TCanvas c) { c->Clear(); }>(),
      Func<"procedure TExternalCanvas.Clear(Box: TBox); overload;", [](TCanvas c, TBox b) { c->Clear(b); }>(),
      Func<"procedure TExternalCanvas.ClearInverted(Box: TBox);", [](TCanvas c, TBox b) { c->ClearInverted(b); }>(),
      Func<"procedure TExternalCanvas.DrawATPA(ATPA: T2DPointArray)",
           [](TCanvas c, const T2DPointArray& a) { c->DrawATPA(a); }>(),
      Func<"procedure TExternalCanvas.DrawTPA(TPA: TPointArray)", [](TCanvas c, const TPointArray& a) { c->DrawTPA(a); }>(),
      Func<"procedure TExternalCanvas.DrawImage(Image: TImage; Position: TPoint);",
           [](TCanvas c, TObjectArg<TTavikImage> i, TPoint p) { c->DrawImage(*i, p); }>(),
      Func<"procedure TExternalCanvas.DrawBox(B: TBox);", [](TCanvas c, TBox b) { c->DrawBox(b); }>(),
      Func<"procedure TExternalCanvas.DrawBoxFilled(B: TBox);", [](TCanvas c, TBox b) { c->DrawBoxFilled(b); }>(),
      Func<"procedure TExternalCanvas.DrawBoxInverted(B: TBox);", [](TCanvas c, TBox b) { c->DrawBoxInverted(b); }>(),
      Func<"procedure TExternalCanvas.DrawPolygon(Points: TPointArray);",
           [](TCanvas c, const TPointArray& p) { c->DrawPolygon(TPolygon(p)); }>(),
      Func<"procedure TExternalCanvas.DrawPolygonFilled(Points: TPointArray);",
           [](TCanvas c, const TPointArray& p) { c->DrawPolygonFilled(TPolygon(p)); }>(),
      Func<"procedure TExternalCanvas.DrawPolygonInverted(Points: TPointArray);",
           [](TCanvas c, const TPointArray& p) { c->DrawPolygonInverted(TPolygon(p)); }>(),
      Func<"procedure TExternalCanvas.DrawQuad(Quad: TQuad);", [](TCanvas c, const TQuad& q) { c->DrawQuad(q); }>(),
      Func<"procedure TExternalCanvas.DrawQuadFilled(Quad: TQuad);",
           [](TCanvas c, const TQuad& q) { c->DrawQuadFilled(q); }>(),
      Func<"procedure TExternalCanvas.DrawQuadInverted(Quad: TQuad);",
           [](TCanvas c, const TQuad& q) { c->DrawQuadInverted(q); }>(),
      Func<"procedure TExternalCanvas.DrawCircle(Center: TPoint; Radius: Integer)",
           [](TCanvas c, TPoint p, int32_t r) { c->DrawCircle(p, r); }>(),
      Func<"procedure TExternalCanvas.DrawCircleFilled(Center: TPoint; Radius: Integer)",
           [](TCanvas c, TPoint p, int32_t r) { c->DrawCircleFilled(p, r); }>(),
      Func<"procedure TExternalCanvas.DrawCircleInverted(Center: TPoint; Radius: Integer)",
           [](TCanvas c, TPoint p, int32_t r) { c->DrawCircleInverted(p, r); }>(),
      Func<"procedure TExternalCanvas.DrawCircle(Circle: TCircle); overload",
           [](TCanvas c, TCircle circle) { c->DrawCircle(circle); }>(),
      Func<"procedure TExternalCanvas.DrawCircleFilled(Circle: TCircle); overload",
           [](TCanvas c, TCircle circle) { c->DrawCircleFilled(circle); }>(),
      Func<"procedure TExternalCanvas.DrawCircleInverted(Circle: TCircle); overload",
           [](TCanvas c, TCircle circle) { c->DrawCircleInverted(circle); }>(),
      Func<"procedure TExternalCanvas.DrawCrosshairs(ACenter: TPoint; Size: Integer);",
           [](TCanvas c, TPoint p, int32_t s) { c->DrawCrosshairs(p, s); }>(),
      Func<"procedure TExternalCanvas.DrawCross(ACenter: TPoint; Radius: Integer);",
           [](TCanvas c, TPoint p, int32_t r) { c->DrawCross(p, r); }>(),
      Func<"procedure TExternalCanvas.DrawLine(Start, Stop: TPoint);",
           [](TCanvas c, TPoint a, TPoint b) { c->DrawLine(a, b); }>(),
      Func<"procedure TExternalCanvas.DrawLineGap(Start, Stop: TPoint; GapSize: Integer);",
           [](TCanvas c, TPoint a, TPoint b, int32_t g) { c->DrawLineGap(a, b, g); }>(),
      Func<"procedure TExternalCanvas.DrawCircleAA(ACenter: TPoint; Radius: Integer; Thickness: Single = 1.5)",
           [](TCanvas c, TPoint p, int32_t r, float t) { c->DrawCircleAA(p, r, t); }>(),
      Func<"procedure TExternalCanvas.DrawLineAA(Start, Stop: TPoint; Thickness: Single = 1.5)",
           [](TCanvas c, TPoint a, TPoint b, float t) { c->DrawLineAA(a, b, t); }>(),
      Func<"procedure TExternalCanvas.DrawEllipseAA(ACenter: TPoint; XRadius, YRadius: Integer; Thickness: Single = "
           "1.5)",
           [](TCanvas c, TPoint p, int32_t xr, int32_t yr, float t) { c->DrawEllipseAA(p, xr, yr, t); }>(),
      Func<"procedure TExternalCanvas.DrawQuadArray(Quads: TQuadArray; Filled: Boolean);",
           [](TCanvas c, const TQuadArray& q, bool f) { c->DrawQuadArray(q, f); }>(),
      Func<"procedure TExternalCanvas.DrawBoxArray(Boxes: TBoxArray; Filled: Boolean);",
           [](TCanvas c, const TBoxArray& b, bool f) { c->DrawBoxArray(b, f); }>(),
      Func<"procedure TExternalCanvas.DrawPolygonArray(Polygons: T2DPointArray; Filled: Boolean);",
           [](TCanvas c, const T2DPointArray& p, bool f) { c->DrawPolygonArray(Polygons(p), f); }>(),
      Func<"procedure TExternalCanvas.DrawCircleArray(Centers: TPointArray; Radius: Integer; Filled: Boolean);",
           [](TCanvas c, const TPointArray& p, int32_t r, bool f) { c->DrawCircleArray(p, r, f); }>(),
      Func<"procedure TExternalCanvas.DrawCrossArray(Points: TPointArray; Radius: Integer);",
           [](TCanvas c, const TPointArray& p, int32_t r) { c->DrawCrossArray(p, r); }>(),
      Func<"procedure TExternalCanvas.BeginUpdate;", [](TCanvas c) { c->BeginUpdate(); }>(),
      Func<"procedure TExternalCanvas.EndUpdate;", [](TCanvas c) { c->EndUpdate(); }>(),
  };
  Declare(script, table);
}
