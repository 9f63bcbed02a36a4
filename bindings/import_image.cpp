/*
 * Exposes the native image class to scripts as TImage. ImportImage holds a table that pairs each
 * script signature with a small lambda; the lambda receives the image as TSelf, followed by the
 * script arguments already turned into C++ values, and forwards the call to the matching
 * TTavikImage member. Results travel back through TScriptValue conversions, and the one defined
 * here carries the elements of GetLoadedImages, whose images stay with their present owner. The
 * two macros above ImportImage shorten the property rows for plain fields and for font settings.
 * Type rows come before the rows whose signatures mention them, and new rows should keep to that.
 */
#include "bindings/binding.h"
#include "bindings/geometry_values.h"
#include "bindings/imports.h"
#include "bindings/script_objectutil.h"
#include "image/image.h"

namespace {

using TImageArg = TObjectArg<TTavikImage>;
using TSelf = TObjectArg<TTavikImage>;

// An element of an image array that native code keeps owning: its record
// is unmanaged, so dropping the array frees no image.
struct TUnmanagedImage {
  // A borrowed pointer: nothing here deletes it, so an element can be used just as long as the
  // image itself is alive. Copying the struct copies the pointer and leaves the image alone.
  TTavikImage* Instance;
};

}  // namespace

// Tells the binding layer how one array element is laid out, written and released in script
// memory. It stands at global scope, between two anonymous namespaces, because a specialization
// has to be declared in a scope that encloses the primary template. It also has to come before the
// GetLoadedImages row, since that row is what first needs the conversion for a vector of these
// elements; a specialization declared after its first use is an error.
template <>
struct TScriptValue<TUnmanagedImage> {
  // Managed speaks of the slot, not of the image: the slot holds a counted record that needs
  // Finalize when the array goes away. The image behind the record is left out of this by the
  // false passed in Store.
  static constexpr bool Managed = true;
  // A slot is one pointer wide because it refers to the record and doesn't contain it. Three
  // loaded images on a 64-bit build therefore take 24 bytes of array elements, plus the three
  // records.
  static constexpr size_t Size = sizeof(void*);
  // The slot is ignored and the result has a null Instance. Elements of this type travel from
  // native code to the script, as the result of GetLoadedImages, and no row in the table takes one
  // as an argument. A function that accepted such an array from a script would need a real
  // conversion here first.
  static TUnmanagedImage Read(const void*) { return {}; }
  // Builds a new script record around the existing image and puts it in the slot. The last
  // argument marks the record as unmanaged; with true there, releasing the array would take images
  // away from the code that still uses them. Two calls of GetLoadedImages give separate records
  // for the same image.
  static void Store(void* slot, const TUnmanagedImage& value) { MakeScriptObject(slot, value.Instance, false); }
  // Releases what Store put in the slot. The order matters: the record is fetched while the slot
  // still refers to it, its count is lowered, it is freed if that was the last reference, and the
  // slot is emptied at the end.
  static void Finalize(void* slot) {
    // Keeps the record in a local, since the slot is cleared below and the pointer is needed for
    // both the count and the free.
    void* record = LoadManaged(slot);
    // Memory is given back just when the decrement reports that no reference is left. If a script
    // copied one element into a variable before dropping the array, that variable still holds a
    // count, so the record survives this call and goes when the variable does.
    if (NoltDecRef(record)) NoltArrayFree(record);
    // An empty slot keeps a later pass over the same memory from lowering the count a second time
    // for a reference that is already gone.
    StoreManaged(slot, nullptr);
  }
};

namespace {

// Takes a snapshot of the images tracked at the moment of the call and wraps each one for the
// script. Images made afterwards don't appear in it, and an image freed afterwards leaves its
// element pointing at an object that no longer exists, so a script should ask again instead of
// holding on to the array. The order is the one in which GetTrackedObjects yields them.
std::vector<TUnmanagedImage> LoadedImages() {
  // With no tracked images this stays empty, and the script gets an array of length zero.
  std::vector<TUnmanagedImage> images;
  // The braces build a TUnmanagedImage from the bare pointer. Wrapping here is what selects the
  // non-owning conversion above; a vector of another image type would go through that type's own
  // TScriptValue and its ownership rules.
  for (TTavikImage* image : GetTrackedObjects<TTavikImage>()) images.push_back({image});
  return images;
}

// Makes a read and write property straight on a public data member. The setter's parameter type
// comes from decltype, so it follows the member if its C++ type changes, but the script type is a
// separate string and has to be changed along with it. The row for DrawAlpha, for instance, gets a
// getter returning i->DrawAlpha and a setter that assigns v to the same member. No member function
// runs on assignment, so a setting that needs extra work when it changes doesn't belong here.
#define TAVIK_IMAGE_FIELD(name, type, member)                                                      \
  Property<"TImage", name, type, [](TSelf i) { return i->member; },                               \
           [](TSelf i, decltype(TTavikImage::member) v) { i->member = v; }>()
// Makes a property from a getter and setter pair instead of a field. The name is given without
// quotes because it is used three ways: FontSize becomes the script name "FontSize", the call
// i->FontSize() and, by token pasting, i->SetFontSize(v). A new font property therefore needs both
// members spelled to that pattern. The value argument is the setter's parameter type, which lets
// FontName take its string by const reference while the others pass by value.
#define TAVIK_IMAGE_FONT(name, type, value)                                                        \
  Property<"TImage", #name, type, [](TSelf i) { return i->name(); },                              \
           [](TSelf i, value v) { i->Set##name(v); }>()

}  // namespace

// Registers the whole TImage interface with one script. In each row the lambda's parameters must
// follow the script signature in number, order and type, after the leading self; static functions
// have no self. Default values live in the signature text, so the lambda still takes every
// argument: ReplaceColor called with two colours arrives with tol equal to 0. Overloads share a
// script name and differ in their parameter lists, and each has its own row. Images made with a
// plain new are wrapped in TNewObject, which hands them to the script as newly created objects.
void ImportImage(TTavikScript& script) {
  // The rows can be compile-time constants because their lambdas capture nothing and are template
  // arguments. A nullptr in place of a setter makes a property read-only, as with Width. Enum
  // names must stay in the order of the C++ enums, since the ordinal is what crosses over: LINE
  // arrives as 2. For the alignment set, [CENTER, VERTICAL_CENTER] is bit 1 plus bit 5, so
  // DrawText receives 2 + 32 = 34, and all eight members give 255, which still fits the byte.
  static constexpr TDeclaration table[] = {
      Type("TImage", ScriptObjectTypeText),
      Func<"procedure TImage.Destroy;", [](TScriptObjectValue self) { FreeScriptObject(self); }>(),
      Type("TImageArray", "array of TImage"),
      Type("EImageMirrorStyle", "enum(WIDTH, HEIGHT, LINE)"),
      Type("EImageResizeAlgo", "enum(NEAREST_NEIGHBOUR, BILINEAR)"),
      Type("EImageRotateAlgo", "enum(NEAREST_NEIGHBOUR, BILINEAR)"),
      Type("EImageBlurAlgo", "enum(BOX, GAUSS)"),
      // A script set of eight members takes four bytes; the natives read the
      // low byte, one bit per member in this order.
      Type("EImageTextAlign",
                               "set of enum(LEFT, CENTER, RIGHT, JUSTIFY, TOP, VERTICAL_CENTER, BASE_LINE, BOTTOM)"),

      Func<"function TImage.Construct: TImage; static; overload;",
           [] { return TNewObject<TTavikImage>{new TTavikImage}; }>(),
      Func<"function TImage.Construct(Width, Height: Integer): TImage; static; overload",
           [](int32_t w, int32_t h) { return TNewObject<TTavikImage>{new TTavikImage(w, h)}; }>(),
      Func<"function TImage.Construct(FileName: String): TImage; static; overload",
           [](const std::string& f) { return TTavikImage::CreateFromFile(f); }>(),

      Property<"TImage", "Data", "PColorBGRA", [](TSelf i) { return static_cast<void*>(i->Data()); }, nullptr>(),
      Property<"TImage", "Width", "Integer", [](TSelf i) { return i->Width(); }, nullptr>(),
      Property<"TImage", "Height", "Integer", [](TSelf i) { return i->Height(); }, nullptr>(),
      Property<"TImage", "Center", "TPoint", [](TSelf i) { return i->Center(); }, nullptr>(),
      TAVIK_IMAGE_FIELD("DefaultPixel", "TColorBGRA", DefaultPixel),
      TAVIK_IMAGE_FIELD("DrawColor", "TColor", DrawColor),
      TAVIK_IMAGE_FIELD("DrawAlpha", "Byte", DrawAlpha),
      TAVIK_IMAGE_FONT(FontName, "String", const std::string&),
      TAVIK_IMAGE_FONT(FontSize, "Single", float),
      TAVIK_IMAGE_FONT(FontAntialiasing, "Boolean", bool),
      TAVIK_IMAGE_FONT(FontBold, "Boolean", bool),
      TAVIK_IMAGE_FONT(FontItalic, "Boolean", bool),
      IndexedProperty<"TImage", "Alpha", "X, Y: Integer", "Byte",
                      [](TSelf i, int32_t x, int32_t y) { return i->GetAlpha(x, y); },
                      [](TSelf i, int32_t x, int32_t y, uint8_t v) { i->SetAlpha(x, y, v); }>(),
      IndexedProperty<"TImage", "Pixel", "X, Y: Integer", "TColor",
                      [](TSelf i, int32_t x, int32_t y) { return i->GetPixel(x, y); },
                      [](TSelf i, int32_t x, int32_t y, TColor v) { i->SetPixel(x, y, v); }>(),

      // Pixels and size.
      Func<"function TImage.GetPixels(Points: TPointArray): TColorArray;",
           [](TSelf i, const TPointArray& p) { return i->GetPixels(p); }>(),
      Func<"procedure TImage.SetPixels(Points: TPointArray; Color: TColor); overload",
           [](TSelf i, const TPointArray& p, TColor c) { i->SetPixels(p, c); }>(),
      Func<"procedure TImage.SetPixels(Points: TPointArray; Colors: TColorArray); overload",
           [](TSelf i, const TPointArray& p, const TColorArray& c) { i->SetPixels(p, c); }>(),
      Func<"procedure TImage.SetAlphas(Points: TPointArray; Value: Byte)",
           [](TSelf i, const TPointArray& p, uint8_t v) { i->SetAlphas(p, v); }>(),
      Func<"function TImage.InImage(X, Y: Integer): Boolean", [](TSelf i, int32_t x, int32_t y) { return i->InImage(x, y); }>(),
      Func<"procedure TImage.SetSize(NewWidth, NewHeight: Integer);",
           [](TSelf i, int32_t w, int32_t h) { i->SetSize(w, h); }>(),
      Func<"procedure TImage.SetExternalData(Data: PColorBGRA; DataWidth, DataHeight: Integer);",
           [](TSelf i, void* data, int32_t w, int32_t h) { i->SetExternalData(static_cast<PColorBGRA>(data), w, h); }>(),
      Func<"procedure TImage.ResetExternalData(NewWidth, NewHeight: Integer);",
           [](TSelf i, int32_t w, int32_t h) { i->ResetExternalData(w, h); }>(),
      Func<"procedure TImage.Fill(Color: TColor);", [](TSelf i, TColor c) { i->Fill(c); }>(),
      Func<"procedure TImage.FillWithAlpha(Value: Byte);", [](TSelf i, uint8_t v) { i->FillWithAlpha(v); }>(),
      Func<"procedure TImage.Clear; overload", [](TSelf i) { i->Clear(); }>(),
      Func<"procedure TImage.Clear(Area: TBox); overload", [](TSelf i, TBox b) { i->Clear(b); }>(),
      Func<"procedure TImage.ClearInverted(Area: TBox);", [](TSelf i, TBox b) { i->ClearInverted(b); }>(),

      // Copies and transforms.
      Func<"function TImage.Copy(Box: TBox): TImage; overload", [](TSelf i, TBox b) { return i->Copy(b); }>(),
      Func<"function TImage.Copy: TImage; overload", [](TSelf i) { return i->Copy(); }>(),
      Func<"procedure TImage.Crop(Box: TBox);", [](TSelf i, TBox b) { i->Crop(b); }>(),
      Func<"procedure TImage.Pad(Amount: Integer)", [](TSelf i, int32_t n) { i->Pad(n); }>(),
      Func<"procedure TImage.Offset(X,Y: Integer)", [](TSelf i, int32_t x, int32_t y) { i->Offset(x, y); }>(),
      Func<"function TImage.isBinary: Boolean;", [](TSelf i) { return i->isBinary(); }>(),
      Func<"procedure TImage.SplitChannels(var B,G,R: TByteArray)",
           [](TSelf i, TByteArray& b, TByteArray& g, TByteArray& r) { i->SplitChannels(b, g, r); }>(),
      Func<"procedure TImage.FromChannels(const B,G,R: TByteArray; W, H: Integer);",
           [](TSelf i, const TByteArray& b, const TByteArray& g, const TByteArray& r, int32_t w, int32_t h) {
             // The planes go in blue, green, red order, as in the script signature and in
             // SplitChannels. All three have the same type, so swapping two of them would compile
             // and merely exchange colours. They are const here because they are input;
             // SplitChannels takes plain references, since its var parameters are filled for the
             // script.
             i->FromChannels(b, g, r, w, h);
           }>(),
      Func<"function TImage.GetColors: TColorArray; overload", [](TSelf i) { return i->GetColors(); }>(),
      Func<"function TImage.GetColors(Box: TBox): TColorArray; overload", [](TSelf i, TBox b) { return i->GetColors(b); }>(),
      Func<"function TImage.GetColors(Points: TPointArray): TColorArray; overload",
           [](TSelf i, const TPointArray& p) { return i->GetColors(p); }>(),
      Func<"procedure TImage.ReplaceColor(OldColor, NewColor: TColor; Tolerance: Single = 0)",
           [](TSelf i, TColor o, TColor n, float tol) { i->ReplaceColor(o, n, tol); }>(),
      Func<"procedure TImage.ReplaceColorBinary(Invert: Boolean; Color: TColor; Tolerance: Single = 0); overload",
           [](TSelf i, bool inv, TColor c, float tol) { i->ReplaceColorBinary(inv, c, tol); }>(),
      Func<"procedure TImage.ReplaceColorBinary(Invert: Boolean; Colors: TColorArray; Tolerance: Single = 0); overload",
           [](TSelf i, bool inv, const TColorArray& c, float tol) { i->ReplaceColorBinary(inv, c, tol); }>(),
      Func<"function TImage.Resize(Algo: EImageResizeAlgo; NewWidth, NewHeight: Integer): TImage; overload;",
           [](TSelf i, EImageResizeAlgo a, int32_t w, int32_t h) { return i->Resize(a, w, h); }>(),
      Func<"function TImage.Resize(Algo: EImageResizeAlgo; Scale: Single): TImage; overload;",
           [](TSelf i, EImageResizeAlgo a, float s) { return i->Resize(a, s); }>(),
      Func<"function TImage.Rotate(Algo: EImageRotateAlgo; Radians: Single; Expand: Boolean): TImage;",
           [](TSelf i, EImageRotateAlgo a, float r, bool e) { return i->Rotate(a, r, e); }>(),
      Func<"function TImage.Downsample(Scale: Integer): TImage; overload", [](TSelf i, int32_t s) { return i->Downsample(s); }>(),
      Func<"function TImage.Downsample(Scale: Integer; IgnorePoints: TPointArray): TImage; overload",
           [](TSelf i, int32_t s, const TPointArray& p) { return i->Downsample(s, p); }>(),
      Func<"function TImage.Mirror(Style: EImageMirrorStyle): TImage", [](TSelf i, EImageMirrorStyle s) { return i->Mirror(s); }>(),

      // Text.
      Func<"function TImage.TextWidth(Text: String): Integer;", [](TSelf i, const std::string& t) { return i->TextWidth(t); }>(),
      Func<"function TImage.TextHeight(Text: String): Integer;", [](TSelf i, const std::string& t) { return i->TextHeight(t); }>(),
      Func<"function TImage.TextSize(Text: String): TPoint;", [](TSelf i, const std::string& t) { return i->TextSize(t); }>(),
      Func<"procedure TImage.DrawText(Text: String; Position: TPoint); overload",
           [](TSelf i, const std::string& t, TPoint p) { i->DrawText(t, p); }>(),
      Func<"procedure TImage.DrawText(Text: String; Box: TBox; Alignments: EImageTextAlign); overload",
           [](TSelf i, const std::string& t, TBox b, uint32_t a) { i->DrawText(t, b, EImageTextAlignSet(a)); }>(),
      Func<"procedure TImage.DrawTextLines(Text: TStringArray; Position: TPoint);",
           [](TSelf i, const TStringArray& t, TPoint p) { i->DrawTextLines(t, p); }>(),

      // Drawing.
      Func<"procedure TImage.DrawImage(Image: TImage; Position: TPoint)",
           [](TSelf i, TImageArg o, TPoint p) { i->DrawImage(*o, p); }>(),
      Func<"procedure TImage.DrawATPA(ATPA: T2DPointArray);", [](TSelf i, const T2DPointArray& a) { i->DrawATPA(a); }>(),
      Func<"procedure TImage.DrawTPA(TPA: TPointArray);", [](TSelf i, const TPointArray& a) { i->DrawTPA(a); }>(),
      Func<"procedure TImage.DrawLine(Start, Stop: TPoint)", [](TSelf i, TPoint a, TPoint b) { i->DrawLine(a, b); }>(),
      Func<"procedure TImage.DrawLineGap(Start, Stop: TPoint; GapSize: Integer)",
           [](TSelf i, TPoint a, TPoint b, int32_t g) { i->DrawLineGap(a, b, g); }>(),
      Func<"procedure TImage.DrawCrosshairs(ACenter: TPoint; Size: Integer);",
           [](TSelf i, TPoint c, int32_t s) { i->DrawCrosshairs(c, s); }>(),
      Func<"procedure TImage.DrawCross(ACenter: TPoint; Radius: Integer);",
           [](TSelf i, TPoint c, int32_t r) { i->DrawCross(c, r); }>(),
      Func<"procedure TImage.DrawBox(B: TBox);", [](TSelf i, TBox b) { i->DrawBox(b); }>(),
      Func<"procedure TImage.DrawBoxFilled(B: TBox);", [](TSelf i, TBox b) { i->DrawBoxFilled(b); }>(),
      Func<"procedure TImage.DrawBoxInverted(B: TBox);", [](TSelf i, TBox b) { i->DrawBoxInverted(b); }>(),
      Func<"procedure TImage.DrawPolygon(Points: TPolygon);", [](TSelf i, const TPolygon& p) { i->DrawPolygon(p); }>(),
      Func<"procedure TImage.DrawPolygonFilled(Points: TPolygon);",
           [](TSelf i, const TPolygon& p) { i->DrawPolygonFilled(p); }>(),
      Func<"procedure TImage.DrawPolygonInverted(Points: TPolygon);",
           [](TSelf i, const TPolygon& p) { i->DrawPolygonInverted(p); }>(),
      Func<"procedure TImage.DrawQuad(Quad: TQuad);", [](TSelf i, const TQuad& q) { i->DrawQuad(q); }>(),
      Func<"procedure TImage.DrawQuadFilled(Quad: TQuad);", [](TSelf i, const TQuad& q) { i->DrawQuadFilled(q); }>(),
      Func<"procedure TImage.DrawQuadInverted(Quad: TQuad);", [](TSelf i, const TQuad& q) { i->DrawQuadInverted(q); }>(),
      Func<"procedure TImage.DrawCircle(Center: TPoint; Radius: Integer); overload",
           [](TSelf i, TPoint c, int32_t r) { i->DrawCircle(c, r); }>(),
      Func<"procedure TImage.DrawCircleFilled(Center: TPoint; Radius: Integer); overload",
           [](TSelf i, TPoint c, int32_t r) { i->DrawCircleFilled(c, r); }>(),
      Func<"procedure TImage.DrawCircleInverted(Center: TPoint; Radius: Integer); overload",
           [](TSelf i, TPoint c, int32_t r) { i->DrawCircleInverted(c, r); }>(),
      Func<"procedure TImage.DrawCircle(Circle: TCircle); overload", [](TSelf i, TCircle c) { i->DrawCircle(c); }>(),
      Func<"procedure TImage.DrawCircleFilled(Circle: TCircle); overload",
           [](TSelf i, TCircle c) { i->DrawCircleFilled(c); }>(),
      Func<"procedure TImage.DrawCircleInverted(Circle: TCircle); overload",
           [](TSelf i, TCircle c) { i->DrawCircleInverted(c); }>(),
      Func<"procedure TImage.DrawLineAA(Start, Stop: TPoint; Thickness: Single = 1.5);",
           [](TSelf i, TPoint a, TPoint b, float t) { i->DrawLineAA(a, b, t); }>(),
      Func<"procedure TImage.DrawEllipseAA(ACenter: TPoint; XRadius, YRadius: Integer; Thickness: Single = 1.5);",
           [](TSelf i, TPoint c, int32_t xr, int32_t yr, float t) { i->DrawEllipseAA(c, xr, yr, t); }>(),
      Func<"procedure TImage.DrawCircleAA(ACenter: TPoint; Radius: Integer; Thickness: Single = 1.5); overload",
           [](TSelf i, TPoint c, int32_t r, float t) { i->DrawCircleAA(c, r, t); }>(),
      Func<"procedure TImage.DrawCircleAA(Circle: TCircle; Thickness: Single = 1.5); overload",
           [](TSelf i, TCircle c, float t) { i->DrawCircleAA(c, t); }>(),
      Func<"procedure TImage.DrawQuadArray(Quads: TQuadArray; Filled: Boolean);",
           [](TSelf i, const TQuadArray& q, bool f) { i->DrawQuadArray(q, f); }>(),
      Func<"procedure TImage.DrawBoxArray(Boxes: TBoxArray; Filled: Boolean);",
           [](TSelf i, const TBoxArray& b, bool f) { i->DrawBoxArray(b, f); }>(),
      Func<"procedure TImage.DrawPolygonArray(Polygons: TPolygonArray; Filled: Boolean);",
           [](TSelf i, const TPolygonArray& p, bool f) { i->DrawPolygonArray(p, f); }>(),
      Func<"procedure TImage.DrawCircleArray(Centers: TPointArray; Radius: Integer; Filled: Boolean);",
           [](TSelf i, const TPointArray& c, int32_t r, bool f) { i->DrawCircleArray(c, r, f); }>(),
      Func<"procedure TImage.DrawCrossArray(Points: TPointArray; Radius: Integer);",
           [](TSelf i, const TPointArray& p, int32_t r) { i->DrawCrossArray(p, r); }>(),
      Func<"procedure TImage.DrawHSLCircle(ACenter: TPoint; Radius: Integer)",
           [](TSelf i, TPoint c, int32_t r) { i->DrawHSLCircle(c, r); }>(),

      // Filters.
      Func<"function TImage.Sobel: TImage", [](TSelf i) { return i->Sobel(); }>(),
      Func<"function TImage.Enhance(Enchantment: Byte; C: Single): TImage",
           [](TSelf i, uint8_t e, float c) { return i->Enhance(e, c); }>(),
      Func<"function TImage.GreyScale: TImage", [](TSelf i) { return i->GreyScale(); }>(),
      Func<"function TImage.Brightness(Value: Integer): TImage", [](TSelf i, int32_t v) { return i->Brightness(v); }>(),
      Func<"function TImage.Invert: TImage", [](TSelf i) { return i->Invert(); }>(),
      Func<"function TImage.Posterize(Value: Integer): TImage", [](TSelf i, int32_t v) { return i->Posterize(v); }>(),
      Func<"function TImage.Convolute(Matrix: TDoubleMatrix): TImage",
           [](TSelf i, const TDoubleMatrix& m) { return i->Convolute(m); }>(),
      Func<"function TImage.Threshold(Invert: Boolean = False; C: Integer = 0): TImage",
           [](TSelf i, bool inv, int32_t c) { return i->Threshold(inv, c); }>(),
      Func<"function TImage.ThresholdAdaptive(Invert: Boolean = False; Radius: Integer = 25; C: Integer = 0): TImage",
           [](TSelf i, bool inv, int32_t r, int32_t c) { return i->ThresholdAdaptive(inv, r, c); }>(),
      Func<"function TImage.ThresholdAdaptiveSauvola(Invert: Boolean = False; Radius: Integer = 25; C: Single = 0.2): "
           "TImage",
           [](TSelf i, bool inv, int32_t r, float c) { return i->ThresholdAdaptiveSauvola(inv, r, c); }>(),
      Func<"function TImage.Blend(Points: TPointArray; Radius: Integer): TImage; overload",
           [](TSelf i, const TPointArray& p, int32_t r) { return i->Blend(p, r); }>(),
      Func<"function TImage.Blend(Points: TPointArray; Radius: Integer; IgnorePoints: TPointArray): TImage; overload",
           [](TSelf i, const TPointArray& p, int32_t r, const TPointArray& ig) { return i->Blend(p, r, ig); }>(),
      Func<"function TImage.Blur(Algo: EImageBlurAlgo; Radius: Integer): TImage;",
           [](TSelf i, EImageBlurAlgo a, int32_t r) { return i->Blur(a, r); }>(),

      // Matrices, strings and files.
      Func<"function TImage.ToGreyMatrix: TByteMatrix", [](TSelf i) { return i->ToGreyMatrix(); }>(),
      Func<"function TImage.ToMatrix: TIntegerMatrix; overload", [](TSelf i) { return i->ToMatrix(); }>(),
      Func<"function TImage.ToMatrix(Box: TBox): TIntegerMatrix; overload", [](TSelf i, TBox b) { return i->ToMatrix(b); }>(),
      Func<"procedure TImage.FromMatrix(Matrix: TIntegerMatrix); overload",
           [](TSelf i, const TIntegerMatrix& m) { i->FromMatrix(m); }>(),
      Func<"procedure TImage.FromMatrix(Matrix: TSingleMatrix; ColorMapType: Integer = 0); overload",
           [](TSelf i, const TSingleMatrix& m, int32_t t) { i->FromMatrix(m, t); }>(),
      Func<"procedure TImage.FromString(Str: String)", [](TSelf i, const std::string& s) { i->FromString(s); }>(),
      // The form Image To String prints, to be pasted into a script.
      Func<"function TImage.CreateFromString(Str: String): TImage; static;",
           [](const std::string& s) { return TTavikImage::CreateFromString(s); }>(),
      Func<"procedure TImage.FromZip(ZipFile: String; ZipEntry: String)",
           [](TSelf i, const std::string& z, const std::string& e) { i->FromZip(z, e); }>(),
      Func<"procedure TImage.FromData(AWidth, AHeight: Integer; AData: PColorBGRA; DataWidth: Integer)",
           [](TSelf i, int32_t w, int32_t h, void* data, int32_t dw) {
             // A script pixel pointer arrives as an untyped address and is given its pixel type
             // here. The cast goes to const because FromData reads from the buffer, whereas
             // SetExternalData above casts to a writable pointer. The script side has to keep the
             // buffer valid and large enough for the sizes it passes, as a bare pointer carries no
             // length that could be checked.
             i->FromData(w, h, static_cast<const TColorBGRA*>(data), dw);
           }>(),
      Func<"procedure TImage.Load(FileName: String); overload", [](TSelf i, const std::string& f) { i->FromFile(f); }>(),
      Func<"procedure TImage.Load(FileName: String; Area: TBox); overload",
           [](TSelf i, const std::string& f, TBox b) { i->Load(f, b); }>(),
      Func<"function TImage.Save(FileName: String; OverwriteIfExists: Boolean = False): Boolean;",
           [](TSelf i, const std::string& f, bool o) { return i->Save(f, o); }>(),
      Func<"function TImage.SaveToString: String;", [](TSelf i) { return i->SaveToString(); }>(),

      // Comparison; the toolkit bitmap bridge comes with the GUI classes.
      Func<"function TImage.Equals(Other: TImage): Boolean;", [](TSelf i, TImageArg o) { return i->Equals(*o); }>(),
      Func<"function TImage.Compare(Other: TImage): Single;", [](TSelf i, TImageArg o) { return i->Compare(*o); }>(),
      Func<"function TImage.PixelDifference(Other: TImage; Tolerance: Single = 0): TPointArray",
           [](TSelf i, TImageArg o, float t) { return i->PixelDifference(*o, t); }>(),

      // Fonts and finding.
      Func<"function TImage.Fonts: TStringArray; static;", [] { return TTavikImage::Fonts(); }>(),
      Func<"function TImage.LoadFonts(Dir: String): Boolean; static;",
           [](const std::string& d) { return TTavikImage::LoadFonts(d); }>(),
      Func<"function TImage.FindAlpha(Value: Byte): TPointArray;", [](TSelf i, uint8_t v) { return i->FindAlpha(v); }>(),
      Func<"function TImage.FindColor(Color: TColor; Tolerance: Single; Bounds: TBox = [-1,-1,-1,-1]): TPointArray;",
           [](TSelf i, TColor c, float t, TBox b) { return i->FindColor(c, t, b); }>(),
      Func<"function TImage.FindImage(Image: TImage; Tolerance: Single; Bounds: TBox = [-1,-1,-1,-1]): TPoint;",
           [](TSelf i, TImageArg o, float t, TBox b) { return i->FindImage(*o, t, b); }>(),

      Section(""),
      Func<"function GetLoadedImages: TImageArray", [] { return LoadedImages(); }>(),
  };
  // Hands the finished table over in row order. The table is static, so its rows remain valid
  // after this function returns, and running the import for another script uses the same rows
  // again.
  Declare(script, table);
}
