// Text on images through FreeType: a process-wide loader that finds TrueType
// files in the usual font folders and caches every font it creates, a drawer
// base that owns the font settings, measures and lays out text and hands the
// rendered coverage to five pixel operations, and the drawer of an image that
// blends those pixels into the image, clipped, recording what it changed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/base.h"
#include "geometry/box.h"
#include "geometry/point.h"
#include "image/colormath.h"
#include "image/image.h"

// 16 bits per channel, as the renderer hands colours over.
struct TFPColor {
  uint16_t Red = 0, Green = 0, Blue = 0, Alpha = 0;
};

// Right and bottom exclusive.
struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// One face at one pixel size with its rendering settings. Created and owned
// by the font loader for the life of the process.
class TFreeTypeFont {
public:
  ~TFreeTypeFont();
  // At the renderer's resolution of 96 dots per inch.
  float SizeInPoints() const { return FSizeInPixels * 72 / 96; }
  // Ascent plus descent plus gap.
  float LineHeight() const;
  float Ascent() const;
  float TextWidth(const std::string& Line) const;

  // Calls Plot(x, y, coverage) for every pixel the line covers, the baseline
  // at Y, the pen starting at X; coverage is 1..255.
  void Render(const std::string& Line, float X, float Y,
              const std::function<void(int32_t, int32_t, uint8_t)>& Plot) const;

private:
  friend class TTavikFreeTypeFontLoader;
  struct TGlyphBitmap {
    int32_t Left = 0, Top = 0, Width = 0, Rows = 0;
    std::vector<uint8_t> Coverage;
    float Advance = 0;
  };
  TGlyphBitmap RenderGlyph(uint32_t CodePoint) const;

  void* FFace = nullptr;  // FT_Face
  float FSizeInPixels = 0;
  uint8_t FStyleFlags = 0;
  bool FAntialiased = false;
  bool FSynthBold = false;
  bool FSynthItalic = false;
  mutable std::mutex FLock;  // FreeType faces are not thread-safe
};

class TTavikFreeTypeFontLoader {
public:
  TTavikFreeTypeFontLoader();
  ~TTavikFreeTypeFontLoader();

  TStringArray GetFontNames();
  void LoadSystemFonts();
  bool LoadFonts(const std::string& Dir);
  // Nil when the family or the style is not known.
  TFreeTypeFont* GetFont(const std::string& Name, bool Antialiased, bool Bold, bool Italic, float Size);

private:
  struct TFaceEntry {
    std::string File;
    int64_t Index = 0;
    std::string Family;
    std::string Style;
    uint8_t Flags = 0;
  };
  struct TFontCacheEntry {
    std::unique_ptr<TFreeTypeFont> Font;
    std::string Name;
  };
  void LoadSystemFontsLocked();
  bool AddFile(const std::string& Path);
  void RebuildNames();
  // The FT_Library, made by the first font read rather than with the
  // loader at start-up: most scripts draw no text. Lock held.
  void* Library();

  void* FLibrary = nullptr;
  std::vector<TFaceEntry> FCollection;
  std::vector<TFontCacheEntry> FontCache;
  TStringArray FontNames;
  std::recursive_mutex Lock;
  bool SystemFontsLoaded = false;
};

// The global loader of start-up stages 4 and 5.
TTavikFreeTypeFontLoader& FontLoader();

class TTavikTextDrawerBase {
public:
  TTavikTextDrawerBase() = default;
  virtual ~TTavikTextDrawerBase() = default;

  virtual void MoveToPixel(int32_t X, int32_t Y);
  virtual TFPColor GetCurrentColor();
  virtual void SetCurrentColorAndMoveRight(const TFPColor& Color);
  virtual void MoveRight();
  virtual TRect GetClipRect();
  virtual void BeginDrawing();
  virtual void EndDrawing() {}

  void DrawText(const std::string& Text, TPoint Position, TColor Color);
  void DrawText(const std::string& Text, const TBox& Box, EImageTextAlignSet Alignments, TColor Color);
  int32_t TextWidth(const std::string& Text);
  int32_t TextHeight(const std::string& Text);
  TPoint TextSize(const std::string& Text);

  TFreeTypeFont* Font = nullptr;
  std::string FontName;
  bool FontAntialiasing = false;
  float FontSize = 20;
  bool FontBold = false;
  bool FontItalic = false;

private:
  // Runs Body between BeginDrawing and EndDrawing, also when it raises.
  template <class F>
  auto Drawing(F&& Body);
  void RenderLine(const std::string& Line, float X, float Baseline, TColor Color);
};

class TTavikTextDrawer : public TTavikTextDrawerBase {
public:
  explicit TTavikTextDrawer(TTavikImage* AImage) : Image(AImage) {}

  void MoveToPixel(int32_t X, int32_t Y) override;
  TFPColor GetCurrentColor() override;
  void SetCurrentColorAndMoveRight(const TFPColor& Color) override;
  void MoveRight() override;
  TRect GetClipRect() override { return ClipRect; }
  void BeginDrawing() override;
  void EndDrawing() override;

  TRect ClipRect;
  int32_t ImageWidth = 0, ImageHeight = 0;
  PColorBGRA ImageData = nullptr;
  int32_t CurrentX = 0, CurrentY = 0;
  PColorBGRA CurrentPixel = nullptr;
  TTavikImage* Image;
  std::mutex Lock;
  bool DrawnAny = false;
  TBox DrawnBounds{0, 0, 0, 0};
};
