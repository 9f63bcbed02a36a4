/*
 * Publishes the drawing layer to Tavik scripts: fonts, pens, brushes, canvases, bitmaps and
 * pictures, with the record, enum and set types they use. DeclareLCLGraphics lists them in one
 * table and passes it to Declare; a member's lambda forwards the script call to the native object.
 * Font styles are translated bit by bit on the way, and point arrays are copied into Qt points.
 * Objects nest: a picture gives out its bitmap, a bitmap its canvas, and a canvas its brush, font
 * and pen, as pointers to the live inner objects and not as copies.
 */
#include "bindings/import_lcl.h"
#include "bindings/gui_units.h"
#include "geometry/point.h"
#include "ide/widgets/gui_graphics.h"
#include "ide/widgets/gui_streams.h"

using namespace gui;

namespace {

// The script's TLazRect is four 32-bit Integers, Left, Top, Right and Bottom: 16 bytes, with
// Bottom at offset 12. Canvas methods receive it directly as this struct, with no conversion field
// by field, so an added or widened field would make both sides read different coordinates. The
// assert stops the build in that case. Swapping two of the first three fields would still pass, so
// their order has to be kept by hand.
static_assert(sizeof(gui::TRect) == 16 && offsetof(gui::TRect, Bottom) == 12);

// Scripts name the styles Bold, Italic, StrikeOut, Underline; the layer
// keeps bold, italic, underline, strike-out. Each bit crosses by name.
constexpr uint32_t StyleBits[][2] = {{1, fsBold}, {2, fsItalic}, {4, fsStrikeOut}, {8, fsUnderline}};

// Builds the layer's style from a script set. For [Bold, Underline] the script value is 1 | 8 = 9;
// the rows for 1 and 8 match and the result is fsBold | fsUnderline. Handing 9 over unchanged
// would confuse underline with strike-out, because the two sides order these differently. The
// empty set gives 0.
uint32_t StyleFromScript(uint32_t bits) {
  uint32_t style = 0;
  // Any number of rows may match, so the bits are collected with OR and the loop runs to the end.
  // A bit that has no row is dropped and never reaches the font.
  for (const auto& [script, layer] : StyleBits)
    if (bits & script) style |= layer;
  return style;
}

// The reverse direction, used when a script reads Style: a font with italic and strike-out gives 2
// | 4 = 6. Both functions walk StyleBits, so a new style needs one row there, and its script bit
// must follow the position of its name in ELazFontStyles: the first name is 1, the second 2, the
// third 4.
uint32_t StyleToScript(uint32_t style) {
  uint32_t bits = 0;
  for (const auto& [script, layer] : StyleBits)
    if (style & layer) bits |= script;
  return bits;
}

// Copies a script point array into the form the canvas's Polygon and Polyline take, keeping order
// and count: (1,2), (3,4) becomes two QPoints with the same coordinates. An empty array gives an
// empty vector. The result is a separate copy, so drawing can't change the script's array.
std::vector<QPoint> QPoints(const TPointArray& points) {
  std::vector<QPoint> q;
  // The final size is known, so one allocation serves the whole loop.
  q.reserve(points.size());
  // The leading :: picks the point type of the global namespace, the element type of script
  // arrays, whatever the using directive brings in from gui.
  for (const ::TPoint& p : points) q.emplace_back(p.X, p.Y);
  return q;
}

}  // namespace

// Canvas drawing and measuring methods are GFunc rows, and a new one should be too: as a plain
// Func it would touch a control's canvas from the script's own thread. Locking, HandleAllocated
// and the canvas properties are plain rows. Outside the canvas, plain rows are the rule, with two
// exceptions: IsMonoSpace runs its query through Sync, and LoadFromClipboardFormat is a GFunc.
// TLazFont.Handle is the address of the TFont object as a number, not a system font handle, so it
// is of use only for identity.
void DeclareLCLGraphics(TTavikScript& script) {
  // Where a method has two forms, the second declaration carries "overload". The short Polygon and
  // Polyline forms call the long ones with start 0 and count -1, and Polygon also with winding
  // off. Setting a canvas's Brush, Font or Pen calls Assign on the object the canvas already has,
  // so a reference a script took earlier stays valid and shows the new values. TLazPicture.Graphic
  // takes a bare pointer through Nilable, since nil is a possible value there.
  static const TDeclaration table[] = {
      Type<gui::TRect>("TLazRect", "record Left, Top, Right, Bottom: Integer; end"),
      Type("ELazFontQuality", "enum(Default, Draft, Proof, NonAntialiased, Antialiased, Cleartype, CleartypeNatural)"),
      Type("ELazFontStyles", "set of enum(Bold, Italic, StrikeOut, Underline)"),
      Type("ELazFontPitch", "enum(Default, Variable, Fixed)"),
      Type("ELazPenStyle", "enum(Solid, Dash, Dot, DashDot, DashDotDot, InsideFrame, Pattern, Clear)"),
      Type("ELazPenMode",
           "enum(Black, White, Nop, Nott, Copy, NotCopy, MergePenNot, MaskPenNot, MergeNotPen, MaskNotPen, Merge, "
           "NotMerge, Mask, NotMask, Xorr, NotXor)"),
      Type("ELazBrushStyle", "enum(Solid, Clear, Horizontal, Vertical, FDiagonal, BDiagonal, Cross, DiagCross, Image, Pattern)"),
      Type("ELazTransparentMode", "enum(Auto, Fixed)"),
      Type("ELazAntialiasingMode", "enum(DontCare, On, Off)"),
      Type("ELazTextLayout", "enum(Top, Center, Bottom)"),

      LazClass<TGraphicsObject>("TLazGraphicsObject", "TLazObject"),
      Property<"TLazGraphicsObject", "OnChanging", "TLazNotifyEvent",
               [](TGraphicsObject* self) -> TMethod { return self->OnChanging; },
               [](TGraphicsObject* self, TMethod m) { self->OnChanging = m; }>(),
      Property<"TLazGraphicsObject", "OnChange", "TLazNotifyEvent",
               [](TGraphicsObject* self) -> TMethod { return self->OnChange; },
               [](TGraphicsObject* self, TMethod m) { self->OnChange = m; }>(),
      Constructor<"TLazGraphicsObject", "", [] { return new TGraphicsObject; }>(),

      LazClass<TFont>("TLazFont", "TLazGraphicsObject"),
      Constructor<"TLazFont", "", [] { return new TFont; }>(),
      Func<"procedure TLazFont.BeginUpdate;", [](TFont* self) { self->BeginUpdate(); }>(),
      Func<"procedure TLazFont.EndUpdate;", [](TFont* self) { self->EndUpdate(); }>(),
      Func<"function TLazFont.HandleAllocated: Boolean;", [](TFont*) { return true; }>(),
      Property<"TLazFont", "Handle", "TLazHandle", [](TFont* self) { return reinterpret_cast<uint64_t>(self); },
               nullptr>(),
      Func<"function TLazFont.IsDefault: Boolean;", [](TFont* self) { return self->IsDefault(); }>(),
      Func<"function TLazFont.IsEqual(AFont: TLazFont): Boolean;", [](TFont* self, TFont* o) { return self->IsEqual(*o); }>(),
      Property<"TLazFont", "IsMonoSpace", "Boolean", [](TFont* self) { return Sync([&] { return self->IsMonoSpace(); }); },
               nullptr>(),
      Func<"procedure TLazFont.SetDefault;", [](TFont* self) { self->SetDefault(); }>(),
      Property<"TLazFont", "PixelsPerInch", "Integer", [](TFont* self) { return self->PixelsPerInch; },
               [](TFont* self, int32_t v) { self->PixelsPerInch = v; }>(),
      Property<"TLazFont", "Color", "TColor", [](TFont* self) { return self->Color(); },
               [](TFont* self, int32_t v) { self->SetColor(v); }>(),
      Property<"TLazFont", "Height", "Integer", [](TFont* self) { return self->Height(); },
               [](TFont* self, int32_t v) { self->SetHeight(v); }>(),
      Property<"TLazFont", "Name", "String", [](TFont* self) { return self->Name(); },
               [](TFont* self, const std::string& v) { self->SetName(v); }>(),
      Property<"TLazFont", "Orientation", "Integer", [](TFont* self) { return self->Orientation; },
               [](TFont* self, int32_t v) { self->Orientation = v; }>(),
      Property<"TLazFont", "Pitch", "ELazFontPitch", [](TFont* self) { return self->Pitch; },
               [](TFont* self, EFontPitch v) { self->Pitch = v; }>(),
      Property<"TLazFont", "Size", "Integer", [](TFont* self) { return self->Size(); },
               [](TFont* self, int32_t v) { self->SetSize(v); }>(),
      Property<"TLazFont", "Style", "ELazFontStyles", [](TFont* self) { return StyleToScript(self->Style()); },
               [](TFont* self, uint32_t v) { self->SetStyle(StyleFromScript(v)); }>(),
      Property<"TLazFont", "Quality", "ELazFontQuality", [](TFont* self) { return self->Quality; },
               [](TFont* self, EFontQuality v) { self->Quality = v; }>(),

      LazClass<TPen>("TLazPen", "TLazGraphicsObject"),
      Constructor<"TLazPen", "", [] { return new TPen; }>(),
      Property<"TLazPen", "Color", "Integer", [](TPen* self) { return self->Color; }, [](TPen* self, int32_t v) { self->Color = v; }>(),
      Property<"TLazPen", "Cosmetic", "Boolean", [](TPen* self) { return self->Cosmetic; },
               [](TPen* self, bool v) { self->Cosmetic = v; }>(),
      Property<"TLazPen", "Mode", "ELazPenMode", [](TPen* self) { return self->Mode; },
               [](TPen* self, EPenMode v) { self->Mode = v; }>(),
      Property<"TLazPen", "Style", "ELazPenStyle", [](TPen* self) { return self->Style; },
               [](TPen* self, EPenStyle v) { self->Style = v; }>(),
      Property<"TLazPen", "Width", "Integer", [](TPen* self) { return self->Width; }, [](TPen* self, int32_t v) { self->Width = v; }>(),

      LazClass<TBrush>("TLazBrush", "TLazGraphicsObject"),
      Constructor<"TLazBrush", "", [] { return new TBrush; }>(),
      Property<"TLazBrush", "Color", "Integer", [](TBrush* self) { return self->Color; },
               [](TBrush* self, int32_t v) { self->Color = v; }>(),
      Property<"TLazBrush", "Style", "ELazBrushStyle", [](TBrush* self) { return self->Style; },
               [](TBrush* self, EBrushStyle v) { self->Style = v; }>(),

      LazClass<TGraphic>("TLazGraphic", "TLazObject"),
      Func<"procedure TLazGraphic.Clear;", [](TGraphic* self) { self->Clear(); }>(),
      Func<"procedure TLazGraphic.LoadFromFile(const Filename: String);",
           [](TGraphic* self, const std::string& f) { self->LoadFromFile(f); }>(),
      Func<"procedure TLazGraphic.SaveToFile(const Filename: String);",
           [](TGraphic* self, const std::string& f) { self->SaveToFile(f); }>(),
      GFunc<"procedure TLazGraphic.LoadFromClipboardFormat;", [](TGraphic* self) {
        // The row is declared on the base class, but only bitmaps can load from the clipboard
        // here. For any other graphic the cast gives null and the call does nothing, without an
        // error, so a script can't tell from the call itself that nothing was loaded.
        if (auto* bitmap = dynamic_cast<TBitmap*>(self)) bitmap->LoadFromClipboard();
      }>(),
      Property<"TLazGraphic", "Empty", "Boolean", [](TGraphic* self) { return self->Empty(); }, nullptr>(),
      Property<"TLazGraphic", "Height", "Integer", [](TGraphic* self) { return self->Height(); },
               [](TGraphic* self, int32_t v) { self->SetHeight(v); }>(),
      Property<"TLazGraphic", "Modified", "Boolean", [](TGraphic* self) { return self->Modified; },
               [](TGraphic* self, bool v) { self->Modified = v; }>(),
      Property<"TLazGraphic", "OnChange", "TLazNotifyEvent", [](TGraphic* self) -> TMethod { return self->OnChange; },
               [](TGraphic* self, TMethod m) { self->OnChange = m; }>(),
      Property<"TLazGraphic", "Transparent", "Boolean", [](TGraphic* self) { return self->Transparent; },
               [](TGraphic* self, bool v) { self->Transparent = v; }>(),
      Property<"TLazGraphic", "Width", "Integer", [](TGraphic* self) { return self->Width(); },
               [](TGraphic* self, int32_t v) { self->SetWidth(v); }>(),

      // A control's canvas draws on the GUI thread, a bitmap's anywhere:
      // the GUI rows serve both.
      LazClass<TCanvas>("TLazCanvas", "TLazObject"),
      Func<"procedure TLazCanvas.Lock;", [](TCanvas* self) { self->Lock(); }>(),
      Func<"function TLazCanvas.TryLock: Boolean;", [](TCanvas* self) { return self->TryLock(); }>(),
      Func<"procedure TLazCanvas.Unlock;", [](TCanvas* self) { self->Unlock(); }>(),
      GFunc<"procedure TLazCanvas.Refresh;", [](TCanvas* self) { self->Refresh(); }>(),
      GFunc<"procedure TLazCanvas.Changing;", [](TCanvas* self) { self->Changing(); }>(),
      GFunc<"procedure TLazCanvas.Changed;", [](TCanvas* self) { self->Changed(); }>(),
      GFunc<"procedure TLazCanvas.CopyRect(Dest: TLazRect; SrcCanvas: TLazCanvas; Source: TLazRect);",
            [](TCanvas* self, gui::TRect d, TCanvas* src, gui::TRect s) { self->CopyRect(d, *src, s); }>(),
      GFunc<"procedure TLazCanvas.Draw(X,Y: Integer; SrcGraphic: TLazGraphic);",
            [](TCanvas* self, int32_t x, int32_t y, TGraphic* g) { self->Draw(x, y, *g); }>(),
      GFunc<"procedure TLazCanvas.DrawFocusRect(ARect: TLazRect);", [](TCanvas* self, gui::TRect r) { self->DrawFocusRect(r); }>(),
      GFunc<"procedure TLazCanvas.Ellipse(x1, y1, x2, y2: Integer);",
            [](TCanvas* self, int32_t a, int32_t b, int32_t c, int32_t d) { self->Ellipse(a, b, c, d); }>(),
      GFunc<"procedure TLazCanvas.FillRect(X1,Y1,X2,Y2: Integer);",
            [](TCanvas* self, int32_t a, int32_t b, int32_t c, int32_t d) { self->FillRect(a, b, c, d); }>(),
      GFunc<"procedure TLazCanvas.Pie(EllipseX1,EllipseY1,EllipseX2,EllipseY2, StartX,StartY,EndX,EndY: Integer);",
            [](TCanvas* self, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h) {
              // All eight arguments are plain integers, so the compiler won't notice a swapped
              // pair. The first four are the corners of the ellipse's box, then come the start
              // point and the end point: 0,0,100,100, 100,50, 50,0 means a box of 100 by 100,
              // starting towards (100,50) and ending towards (50,0).
              self->Pie(a, b, c, d, e, f, g, h);
            }>(),
      GFunc<"procedure TLazCanvas.Polygon(Points: TPointArray;Winding: Boolean;StartIndex: Integer; NumPts: Integer);",
            [](TCanvas* self, const TPointArray& p, bool w, int32_t s, int32_t n) { self->Polygon(QPoints(p), w, s, n); }>(),
      GFunc<"procedure TLazCanvas.Polygon(Points: TPointArray); overload",
            [](TCanvas* self, const TPointArray& p) { self->Polygon(QPoints(p), false, 0, -1); }>(),
      GFunc<"procedure TLazCanvas.Polyline(Points: TPointArray;StartIndex: Integer;NumPts: Integer);",
            [](TCanvas* self, const TPointArray& p, int32_t s, int32_t n) { self->Polyline(QPoints(p), s, n); }>(),
      GFunc<"procedure TLazCanvas.Polyline(Points: TPointArray); overload",
            [](TCanvas* self, const TPointArray& p) { self->Polyline(QPoints(p), 0, -1); }>(),
      GFunc<"procedure TLazCanvas.Rectangle(X1,Y1,X2,Y2: Integer);",
            [](TCanvas* self, int32_t a, int32_t b, int32_t c, int32_t d) { self->Rectangle(a, b, c, d); }>(),
      GFunc<"procedure TLazCanvas.Rectangle(ARect: TLazRect); overload",
            [](TCanvas* self, gui::TRect r) { self->Rectangle(r.Left, r.Top, r.Right, r.Bottom); }>(),
      GFunc<"procedure TLazCanvas.RoundRect(X1, Y1, X2, Y2: Integer; RX,RY: Integer);",
            [](TCanvas* self, int32_t a, int32_t b, int32_t c, int32_t d, int32_t rx, int32_t ry) {
              // Corners first, then the two radii. The TLazRect overload below unpacks its record
              // into the same call: the rectangle (10,20,110,70) with radii 5 and 8 arrives as 10,
              // 20, 110, 70, 5, 8. Right and Bottom are passed as coordinates, not as a width and
              // height.
              self->RoundRect(a, b, c, d, rx, ry);
            }>(),
      GFunc<"procedure TLazCanvas.RoundRect(Rect: TLazRect; RX,RY: Integer); overload",
            [](TCanvas* self, gui::TRect r, int32_t rx, int32_t ry) { self->RoundRect(r.Left, r.Top, r.Right, r.Bottom, rx, ry); }>(),
      GFunc<"procedure TLazCanvas.TextOut(X,Y: Integer;  Text: String);",
            [](TCanvas* self, int32_t x, int32_t y, const std::string& t) { self->TextOut(x, y, t); }>(),
      GFunc<"procedure TLazCanvas.TextRect(ARect: TLazRect; X, Y: Integer;  Text: String);",
            [](TCanvas* self, gui::TRect r, int32_t x, int32_t y, const std::string& t) { self->TextRect(r, x, y, t); }>(),
      GFunc<"function TLazCanvas.TextHeight(Text: String): Integer;",
            [](TCanvas* self, const std::string& t) { return self->TextHeight(t); }>(),
      GFunc<"function TLazCanvas.TextWidth(Text: String): Integer;",
            [](TCanvas* self, const std::string& t) { return self->TextWidth(t); }>(),
      Func<"function TLazCanvas.HandleAllocated: Boolean;", [](TCanvas* self) { return self->HandleAllocated(); }>(),
      GFunc<"function TLazCanvas.GetPixel(x, y: Integer): TColor;",
            [](TCanvas* self, int32_t x, int32_t y) { return self->GetPixel(x, y); }>(),
      GFunc<"procedure TLazCanvas.SetPixel(x, y: Integer; Color: TColor);",
            [](TCanvas* self, int32_t x, int32_t y, int32_t c) { self->SetPixel(x, y, c); }>(),
      GFunc<"procedure TLazCanvas.Clear;", [](TCanvas* self) { self->Clear(); }>(),
      GFunc<"procedure TLazCanvas.Frame(X1, Y1, X2, Y2: Integer);",
            [](TCanvas* self, int32_t a, int32_t b, int32_t c, int32_t d) { self->Frame(a, b, c, d); }>(),
      Property<"TLazCanvas", "AutoRedraw", "Boolean", [](TCanvas* self) { return self->AutoRedraw; },
               [](TCanvas* self, bool v) { self->AutoRedraw = v; }>(),
      Property<"TLazCanvas", "Brush", "TLazBrush", [](TCanvas* self) { return &self->Brush(); },
               [](TCanvas* self, TBrush* b) { self->Brush().Assign(*b); }>(),
      Property<"TLazCanvas", "Font", "TLazFont", [](TCanvas* self) { return &self->Font(); },
               [](TCanvas* self, TFont* f) { self->Font().Assign(*f); }>(),
      Property<"TLazCanvas", "Pen", "TLazPen", [](TCanvas* self) { return &self->Pen(); },
               [](TCanvas* self, TPen* p) { self->Pen().Assign(*p); }>(),
      Property<"TLazCanvas", "OnChange", "TLazNotifyEvent", [](TCanvas* self) -> TMethod { return self->OnChange; },
               [](TCanvas* self, TMethod m) { self->OnChange = m; }>(),
      Property<"TLazCanvas", "OnChanging", "TLazNotifyEvent", [](TCanvas* self) -> TMethod { return self->OnChanging; },
               [](TCanvas* self, TMethod m) { self->OnChanging = m; }>(),
      Property<"TLazCanvas", "AntialiasingMode", "ELazAntialiasingMode", [](TCanvas* self) { return self->AntialiasingMode; },
               [](TCanvas* self, EAntialiasingMode v) { self->AntialiasingMode = v; }>(),
      Constructor<"TLazCanvas", "", [] { return new TCanvas; }>(),

      LazClass<TBitmap>("TLazBitmap", "TLazGraphic"),
      Constructor<"TLazBitmap", "", [] { return new TBitmap; }>(),
      Func<"procedure TLazBitmap.BeginUpdate(ACanvasOnly: Boolean);", [](TBitmap*, bool) {}>(),
      Func<"procedure TLazBitmap.EndUpdate(AStreamIsValid: Boolean);", [](TBitmap*, bool) {}>(),
      Func<"procedure TLazBitmap.FreeImage;", [](TBitmap*) {}>(),
      Func<"procedure TLazBitmap.LoadFromStream(AStream: TLazStream);",
           [](TBitmap* self, TStream* s) { self->LoadFromStream(*s); }>(),
      Func<"procedure TLazBitmap.LoadFromStream(AStream: TLazStream; ASize: UInt32); overload",
           [](TBitmap* self, TStream* s, uint32_t n) { self->LoadFromStream(*s, n); }>(),
      Func<"procedure TLazBitmap.SaveToStream(AStream: TLazStream);", [](TBitmap* self, TStream* s) { self->SaveToStream(*s); }>(),
      Func<"procedure TLazBitmap.GetSize(var AWidth, AHeight: Integer);", [](TBitmap* self, int32_t& w, int32_t& h) {
        // The script's var parameters arrive as references, so these two assignments are the whole
        // result. The values they held before are not read, and the script may pass variables it
        // hasn't set.
        w = self->Width();
        h = self->Height();
      }>(),
      Func<"function TLazBitmap.HandleAllocated: Boolean;", [](TBitmap* self) { return !self->Empty(); }>(),
      Property<"TLazBitmap", "Canvas", "TLazCanvas", [](TBitmap* self) { return &self->Canvas(); }, nullptr>(),
      Property<"TLazBitmap", "TransparentColor", "TColor", [](TBitmap* self) { return self->TransparentColor; },
               [](TBitmap* self, int32_t v) { self->TransparentColor = v; }>(),
      Property<"TLazBitmap", "TransparentMode", "ELazTransparentMode", [](TBitmap* self) { return self->TransparentMode; },
               [](TBitmap* self, int32_t v) { self->TransparentMode = v; }>(),

#define P "TLazPicture"
      LazClass<TPicture>(P, "TLazObject"),
      Constructor<P, "", [] { return new TPicture; }>(),
      Func<"procedure TLazPicture.Clear;", [](TPicture* self) { self->Clear(); }>(),
      Func<"procedure TLazPicture.LoadFromFile(const Filename: String);",
           [](TPicture* self, const std::string& f) { self->LoadFromFile(f); }>(),
      Func<"procedure TLazPicture.LoadFromStream(Stream: TLazStream);", [](TPicture* self, TStream* s) { self->LoadFromStream(*s); }>(),
      Func<"procedure TLazPicture.LoadFromStreamWithFileExt(Stream: TLazStream; const FileExt: String);",
           [](TPicture* self, TStream* s, const std::string& ext) { self->LoadFromStreamWithFileExt(*s, ext); }>(),
      Func<"procedure TLazPicture.SaveToFile(const Filename: String; const FileExt: String);",
           [](TPicture* self, const std::string& f, const std::string& ext) { self->SaveToFile(f, ext); }>(),
      Func<"procedure TLazPicture.SaveToStream(Stream: TLazStream);", [](TPicture* self, TStream* s) { self->SaveToStream(*s); }>(),
      Func<"procedure TLazPicture.SaveToStreamWithFileExt(Stream: TLazStream; const FileExt: String);",
           [](TPicture* self, TStream* s, const std::string& ext) { self->SaveToStreamWithFileExt(*s, ext); }>(),
      Property<P, "Bitmap", "TLazBitmap", [](TPicture* self) { return &self->Bitmap(); },
               [](TPicture* self, TBitmap* b) { self->SetBitmap(b); }>(),
      Property<P, "Graphic", "TLazGraphic", [](TPicture* self) { return self->Graphic(); },
               [](TPicture* self, void* g) { self->SetGraphic(Nilable<TGraphic>(g)); }>(),
      Property<P, "Height", "Integer", [](TPicture* self) { return self->Height(); }, nullptr>(),
      Property<P, "Width", "Integer", [](TPicture* self) { return self->Width(); }, nullptr>(),
      Property<P, "OnChange", "TLazNotifyEvent", [](TPicture* self) -> TMethod { return self->OnChange; },
               [](TPicture* self, TMethod m) { self->OnChange = m; }>(),
#undef P
  };
  // Other tables use names declared in this one: DeclareLCLExtCtrls gives TLazImage.Picture the
  // type TLazPicture and TLazImage.DestRect the type TLazRect. Those references are plain text, so
  // the C++ compiler won't report a name that was changed on one side only.
  Declare(script, table);
}
