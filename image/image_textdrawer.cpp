#include "image/image_textdrawer.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "core/initializations.h"
#include "image/freetypelibrary.h"
#include "image/image_utils.h"

namespace {

namespace fs = std::filesystem;

constexpr uint8_t STYLE_BOLD = 1, STYLE_ITALIC = 2;

FT_Face AsFace(void* p) { return static_cast<FT_Face>(p); }

// Style words give the flags: "Bold" is bold, "Italic" or "Oblique" italic.
uint8_t StyleFlagsOf(const std::string& style) {
  std::istringstream words(style);
  std::string w;
  uint8_t flags = 0;
  while (words >> w) {
    if (w == "Bold") flags |= STYLE_BOLD;
    if (w == "Italic" || w == "Oblique") flags |= STYLE_ITALIC;
  }
  return flags;
}

// True when the style has words beyond the plain ones (e.g. "ExtraLight",
// "Condensed"), which a request without them should not pick first.
bool HasUnusualStyleWords(const std::string& style) {
  static const std::set<std::string> plain{"Bold", "Italic", "Oblique", "Regular", "Book", "Normal", "Roman"};
  std::istringstream words(style);
  std::string w;
  while (words >> w)
    if (!plain.count(w)) return true;
  return false;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// UTF-8 with a Latin-1 reading of bytes that do not form a sequence.
std::vector<uint32_t> DecodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len > 0 && i + len <= s.size();
    uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; ok && k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      ok = (cc >> 6) == 2;
      cp = cp << 6 | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(c);
      ++i;
    } else {
      out.push_back(cp);
      i += len;
    }
  }
  return out;
}

TStringArray SplitLines(const std::string& text) {
  TStringArray lines;
  if (text.empty()) return lines;
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += text[i];
    }
  }
  lines.push_back(cur);
  return lines;
}

TStringArray SplitWords(const std::string& line) {
  TStringArray words;
  std::istringstream in(line);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

std::string ExecutableDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string() + "/";
}

}  // namespace

// --- TFreeTypeFont ---------------------------------------------------------

TFreeTypeFont::~TFreeTypeFont() {
  if (FFace) FreeTypeLibrary().FT_Done_Face(AsFace(FFace));
}

float TFreeTypeFont::LineHeight() const { return AsFace(FFace)->size->metrics.height / 64.0f; }
float TFreeTypeFont::Ascent() const { return AsFace(FFace)->size->metrics.ascender / 64.0f; }

TFreeTypeFont::TGlyphBitmap TFreeTypeFont::RenderGlyph(uint32_t CodePoint) const {
  TGlyphBitmap g;
  FT_Face face = AsFace(FFace);
  const FT_Int32 target = FAntialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
  if (FreeTypeLibrary().FT_Load_Char(face, CodePoint, FT_LOAD_DEFAULT | target) != 0) return g;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (FSynthBold) FreeTypeLibrary().FT_Outline_Embolden(&slot->outline, FT_Pos(FSizeInPixels * 64 / 24));
    if (FSynthItalic) {
      FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
      FreeTypeLibrary().FT_Outline_Transform(&slot->outline, &shear);
    }
  }
  g.Advance = slot->advance.x / 64.0f + (FSynthBold ? FSizeInPixels / 24 : 0);
  if (FreeTypeLibrary().FT_Render_Glyph(slot, FAntialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
    return g;
  const FT_Bitmap& bm = slot->bitmap;
  g.Left = slot->bitmap_left;
  g.Top = slot->bitmap_top;
  g.Width = int32_t(bm.width);
  g.Rows = int32_t(bm.rows);
  g.Coverage.resize(size_t(g.Width) * g.Rows);
  for (int32_t y = 0; y < g.Rows; ++y) {
    const unsigned char* row = bm.buffer + int64_t(y) * bm.pitch;
    for (int32_t x = 0; x < g.Width; ++x)
      g.Coverage[size_t(y) * g.Width + x] =
          bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255 : row[x];
  }
  return g;
}

float TFreeTypeFont::TextWidth(const std::string& Line) const {
  std::lock_guard guard(FLock);
  float w = 0;
  FT_Face face = AsFace(FFace);
  const FT_Int32 target = FAntialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
  for (uint32_t cp : DecodeUtf8(Line)) {
    if (FreeTypeLibrary().FT_Load_Char(face, cp, FT_LOAD_DEFAULT | target) != 0) continue;
    w += face->glyph->advance.x / 64.0f + (FSynthBold ? FSizeInPixels / 24 : 0);
  }
  return w;
}

void TFreeTypeFont::Render(const std::string& Line, float X, float Y,
                           const std::function<void(int32_t, int32_t, uint8_t)>& Plot) const {
  std::lock_guard guard(FLock);
  float pen = X;
  const int64_t baseline = std::llround(Y);
  for (uint32_t cp : DecodeUtf8(Line)) {
    const TGlyphBitmap g = RenderGlyph(cp);
    const int64_t ox = std::llround(pen) + g.Left, oy = baseline - g.Top;
    pen += g.Advance;
    // A glyph that does not lie wholly in the 32-bit plane is off every image.
    if (ox < INT32_MIN || oy < INT32_MIN || ox + g.Width > INT32_MAX || oy + g.Rows > INT32_MAX) continue;
    for (int32_t y = 0; y < g.Rows; ++y)
      for (int32_t x = 0; x < g.Width; ++x)
        if (const uint8_t c = g.Coverage[size_t(y) * g.Width + x]) Plot(int32_t(ox + x), int32_t(oy + y), c);
  }
}

// --- TTavikFreeTypeFontLoader ---------------------------------------------

TTavikFreeTypeFontLoader::TTavikFreeTypeFontLoader() = default;

TTavikFreeTypeFontLoader::~TTavikFreeTypeFontLoader() {
  FontCache.clear();
  if (FLibrary) FreeTypeLibrary().FT_Done_FreeType(static_cast<FT_Library>(FLibrary));
}

void* TTavikFreeTypeFontLoader::Library() {
  if (FLibrary) return FLibrary;
  FT_Library lib = nullptr;
  if (FreeTypeLibrary().FT_Init_FreeType(&lib) != 0) RaiseTavikException("FreeType could not be initialised");
  FLibrary = lib;
  return FLibrary;
}

namespace {

std::mutex LoaderCreation;
std::unique_ptr<TTavikFreeTypeFontLoader> Loader;

void CreateFontLoader() {
  std::lock_guard guard(LoaderCreation);
  if (!Loader) Loader = std::make_unique<TTavikFreeTypeFontLoader>();
}

void FreeFontLoader() {
  std::lock_guard guard(LoaderCreation);
  Loader.reset();
}

const TInitMethodRegistration CreateLoader(4, &CreateFontLoader, "TavikFreeTypeFontLoader", 0),
    FreeLoader(5, &FreeFontLoader, "TavikFreeTypeFontLoader", 0);

}  // namespace

// Created by start-up stage 4; code that runs without the start-up stages
// (tools, tests) gets it on first use.
TTavikFreeTypeFontLoader& FontLoader() {
  std::lock_guard guard(LoaderCreation);
  if (!Loader) Loader = std::make_unique<TTavikFreeTypeFontLoader>();
  return *Loader;
}

bool TTavikFreeTypeFontLoader::AddFile(const std::string& Path) {
  auto lib = static_cast<FT_Library>(Library());
  FT_Face face = nullptr;
  if (FreeTypeLibrary().FT_New_Face(lib, Path.c_str(), -1, &face) != 0) return false;
  const FT_Long count = face->num_faces;
  FreeTypeLibrary().FT_Done_Face(face);
  bool added = false;
  for (FT_Long i = 0; i < count; ++i) {
    if (FreeTypeLibrary().FT_New_Face(lib, Path.c_str(), i, &face) != 0) continue;
    if (face->family_name) {
      const std::string style = face->style_name ? face->style_name : "";
      FCollection.push_back({Path, i, face->family_name, style, StyleFlagsOf(style)});
      added = true;
    }
    FreeTypeLibrary().FT_Done_Face(face);
  }
  return added;
}

void TTavikFreeTypeFontLoader::RebuildNames() {
  FontNames.clear();
  std::set<std::string> seen;
  for (const TFaceEntry& e : FCollection)
    if (seen.insert(e.Family).second) FontNames.push_back(e.Family);
}

void TTavikFreeTypeFontLoader::LoadSystemFontsLocked() {
  if (SystemFontsLoaded) return;
  SystemFontsLoaded = true;
  const char* home = std::getenv("HOME");
  const std::string h = home ? std::string(home) + "/" : std::string();
  std::vector<std::string> dirs{ExecutableDir(), "/usr/share/fonts/", "/usr/local/share/fonts/"};
  if (!h.empty()) {
    dirs.push_back(h + ".fonts/");
    dirs.push_back(h + ".local/share/fonts/");
  }
  std::set<std::string> files;
  for (const std::string& d : dirs) {
    if (d.empty()) continue;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(d, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".ttf" && it->is_regular_file(ec)) files.insert(it->path().string());
  }
  for (const std::string& f : files) AddFile(f);
  RebuildNames();
}

void TTavikFreeTypeFontLoader::LoadSystemFonts() {
  std::lock_guard guard(Lock);
  LoadSystemFontsLocked();
}

TStringArray TTavikFreeTypeFontLoader::GetFontNames() {
  std::lock_guard guard(Lock);
  LoadSystemFontsLocked();
  return FontNames;
}

bool TTavikFreeTypeFontLoader::LoadFonts(const std::string& Dir) {
  std::lock_guard guard(Lock);
  std::set<std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(Dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".ttf" && it->is_regular_file(ec)) files.insert(it->path().string());
  bool added = false;
  for (const std::string& f : files) added |= AddFile(f);
  RebuildNames();
  return added;
}

TFreeTypeFont* TTavikFreeTypeFontLoader::GetFont(const std::string& Name, bool Antialiased, bool Bold, bool Italic,
                                                 float Size) {
  std::lock_guard guard(Lock);
  LoadSystemFontsLocked();
  const uint8_t wanted = (Bold ? STYLE_BOLD : 0) | (Italic ? STYLE_ITALIC : 0);
  for (const TFontCacheEntry& e : FontCache)
    if (e.Name == Name && e.Font->FSizeInPixels == Size && e.Font->FStyleFlags == wanted &&
        e.Font->FAntialiased == Antialiased)
      return e.Font.get();

  // The face of the family nearest to the wanted style: fewest differing
  // style flags first, then faces without unusual style words.
  const TFaceEntry* best = nullptr;
  int bestScore = 0;
  for (const TFaceEntry& e : FCollection) {
    if (!EqualsNoCase(e.Family, Name)) continue;
    const int diff = __builtin_popcount(unsigned(e.Flags ^ wanted));
    const int score = diff * 2 + (HasUnusualStyleWords(e.Style) ? 1 : 0);
    if (!best || score < bestScore) {
      best = &e;
      bestScore = score;
    }
  }
  if (!best) return nullptr;
  FT_Face face = nullptr;
  if (FreeTypeLibrary().FT_New_Face(static_cast<FT_Library>(Library()), best->File.c_str(), best->Index, &face) != 0)
    return nullptr;
  auto font = std::make_unique<TFreeTypeFont>();
  font->FFace = face;
  font->FSizeInPixels = Size;
  font->FStyleFlags = wanted;
  font->FAntialiased = Antialiased;
  // A style the face lacks is synthesised.
  font->FSynthBold = (wanted & STYLE_BOLD) && !(best->Flags & STYLE_BOLD);
  font->FSynthItalic = (wanted & STYLE_ITALIC) && !(best->Flags & STYLE_ITALIC);
  // The size in points is kept at 1 or more (96 dots per inch).
  const float pixels = std::max(Size, 96.0f / 72.0f);
  FreeTypeLibrary().FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(pixels * 64)), 72, 72);
  FontCache.push_back({std::move(font), Name});
  return FontCache.back().Font.get();
}

// --- TTavikTextDrawerBase --------------------------------------------------

void TTavikTextDrawerBase::MoveToPixel(int32_t, int32_t) { RaiseTavikException("MoveToPixel"); }
TFPColor TTavikTextDrawerBase::GetCurrentColor() { RaiseTavikException("GetCurrentColor"); }
void TTavikTextDrawerBase::SetCurrentColorAndMoveRight(const TFPColor&) {
  RaiseTavikException("SetCurrentColorAndMoveRight");
}
void TTavikTextDrawerBase::MoveRight() { RaiseTavikException("MoveRight"); }
TRect TTavikTextDrawerBase::GetClipRect() { RaiseTavikException("GetClipRect"); }

void TTavikTextDrawerBase::BeginDrawing() {
  Font = FontLoader().GetFont(FontName, FontAntialiasing, FontBold, FontItalic, FontSize);
  if (!Font) RaiseTavikException("Font \"%s\" not found", FontName);
}

template <class F>
auto TTavikTextDrawerBase::Drawing(F&& Body) {
  BeginDrawing();
  try {
    if constexpr (std::is_void_v<decltype(Body())>) {
      Body();
      EndDrawing();
    } else {
      auto r = Body();
      EndDrawing();
      return r;
    }
  } catch (...) {
    EndDrawing();
    throw;
  }
}

void TTavikTextDrawerBase::RenderLine(const std::string& Line, float X, float Baseline, TColor Color) {
  const TRect clip = GetClipRect();
  TFPColor c{uint16_t(ColorR(Color) * 257), uint16_t(ColorG(Color) * 257), uint16_t(ColorB(Color) * 257), 0};
  // The pixel operations advance to the right by themselves; a move is only
  // needed where the next covered pixel is not the current one.
  int32_t curX = INT32_MIN, curY = INT32_MIN;
  Font->Render(Line, X, Baseline, [&](int32_t x, int32_t y, uint8_t coverage) {
    if (x < clip.Left || x >= clip.Right || y < clip.Top || y >= clip.Bottom) return;
    if (x != curX || y != curY) MoveToPixel(x, y);
    c.Alpha = uint16_t(coverage * 257);
    SetCurrentColorAndMoveRight(c);
    curX = x + 1;
    curY = y;
  });
}

void TTavikTextDrawerBase::DrawText(const std::string& Text, TPoint Position, TColor Color) {
  Drawing([&] {
    float baseline = Position.Y + Font->SizeInPoints();
    for (const std::string& line : SplitLines(Text)) {
      RenderLine(line, float(Position.X), baseline, Color);
      baseline += Font->LineHeight();
    }
  });
}

void TTavikTextDrawerBase::DrawText(const std::string& Text, const TBox& Box, EImageTextAlignSet Alignments,
                                    TColor Color) {
  auto has = [Alignments](EImageTextAlign a) { return (Alignments & TextAlign(a)) != 0; };
  Drawing([&] {
    const float boxW = float(Box.Width()), boxH = float(Box.Height());
    // Word-wrap each paragraph to the box width; a word wider than the box
    // stands on a line of its own. The flag marks a paragraph's last line,
    // which justification leaves ragged.
    std::vector<std::pair<TStringArray, bool>> lines;
    for (const std::string& para : SplitLines(Text)) {
      TStringArray cur;
      for (const std::string& w : SplitWords(para)) {
        TStringArray next = cur;
        next.push_back(w);
        std::string joined;
        for (size_t i = 0; i < next.size(); ++i) joined += (i ? " " : "") + next[i];
        if (!cur.empty() && Font->TextWidth(joined) > boxW) {
          lines.push_back({cur, false});
          cur = {w};
        } else {
          cur = std::move(next);
        }
      }
      lines.push_back({cur, true});
    }
    const float lh = Font->LineHeight(), total = lh * float(lines.size());
    float top = float(Box.Y1);
    if (has(EImageTextAlign::VERTICAL_CENTER)) top = Box.Y1 + (boxH - total) / 2;
    else if (has(EImageTextAlign::BOTTOM)) top = Box.Y2 + 1 - total;
    else if (has(EImageTextAlign::BASE_LINE)) top = Box.Y1 - Font->Ascent();
    float baseline = top + Font->Ascent();
    const float space = Font->TextWidth(" ");
    for (const auto& [words, last] : lines) {
      float width = 0;
      for (size_t i = 0; i < words.size(); ++i) width += Font->TextWidth(words[i]) + (i ? space : 0);
      float x = float(Box.X1), gap = space;
      if (has(EImageTextAlign::JUSTIFY) && !last && words.size() > 1) gap = space + (boxW - width) / float(words.size() - 1);
      else if (has(EImageTextAlign::CENTER)) x = Box.X1 + (boxW - width) / 2;
      else if (has(EImageTextAlign::RIGHT)) x = Box.X2 + 1 - width;
      for (const std::string& w : words) {
        RenderLine(w, x, baseline, Color);
        x += Font->TextWidth(w) + gap;
      }
      baseline += lh;
    }
  });
}

int32_t TTavikTextDrawerBase::TextWidth(const std::string& Text) {
  return Drawing([&] {
    float w = 0;
    for (const std::string& line : SplitLines(Text)) w = std::max(w, Font->TextWidth(line));
    return int32_t(std::nearbyint(w));
  });
}

int32_t TTavikTextDrawerBase::TextHeight(const std::string& Text) {
  return Drawing([&] { return int32_t(std::nearbyint(Font->LineHeight() * float(SplitLines(Text).size()))); });
}

TPoint TTavikTextDrawerBase::TextSize(const std::string& Text) { return {TextWidth(Text), TextHeight(Text)}; }

// --- TTavikTextDrawer ------------------------------------------------------

void TTavikTextDrawer::BeginDrawing() {
  Lock.lock();
  ImageData = Image->Data();
  ImageWidth = Image->Width();
  ImageHeight = Image->Height();
  ClipRect = {0, 0, ImageWidth, ImageHeight};
  DrawnAny = false;
  try {
    TTavikTextDrawerBase::BeginDrawing();
  } catch (...) {
    Lock.unlock();
    throw;
  }
}

void TTavikTextDrawer::EndDrawing() { Lock.unlock(); }

void TTavikTextDrawer::MoveToPixel(int32_t X, int32_t Y) {
  CurrentX = X;
  CurrentY = Y;
  CurrentPixel = ImageData + int64_t(Y) * ImageWidth + X;
}

TFPColor TTavikTextDrawer::GetCurrentColor() {
  const TColorBGRA p = *CurrentPixel;
  return {p.R, p.G, p.B, p.A};
}

void TTavikTextDrawer::SetCurrentColorAndMoveRight(const TFPColor& Color) {
  BlendPixel(*CurrentPixel, {uint8_t(Color.Blue / 257), uint8_t(Color.Green / 257), uint8_t(Color.Red / 257),
                             uint8_t(Color.Alpha / 256)});
  if (!DrawnAny) {
    DrawnAny = true;
    DrawnBounds = {CurrentX, CurrentY, CurrentX, CurrentY};
  } else {
    DrawnBounds.X1 = std::min(DrawnBounds.X1, CurrentX);
    DrawnBounds.X2 = std::max(DrawnBounds.X2, CurrentX);
    DrawnBounds.Y1 = std::min(DrawnBounds.Y1, CurrentY);
    DrawnBounds.Y2 = std::max(DrawnBounds.Y2, CurrentY);
  }
  MoveRight();
}

void TTavikTextDrawer::MoveRight() {
  ++CurrentX;
  ++CurrentPixel;
}

// --- Text methods of the image ---------------------------------------------

namespace {
TColor TextColor(TColor c) { return c < 0 ? DistinctColors[0] : c; }
}  // namespace

std::string TTavikImage::FontName() const { return FTextDrawer->FontName; }
void TTavikImage::SetFontName(const std::string& Value) { FTextDrawer->FontName = Value; }
float TTavikImage::FontSize() const { return FTextDrawer->FontSize; }
void TTavikImage::SetFontSize(float Value) { FTextDrawer->FontSize = Value; }
bool TTavikImage::FontAntialiasing() const { return FTextDrawer->FontAntialiasing; }
void TTavikImage::SetFontAntialiasing(bool Value) { FTextDrawer->FontAntialiasing = Value; }
bool TTavikImage::FontBold() const { return FTextDrawer->FontBold; }
void TTavikImage::SetFontBold(bool Value) { FTextDrawer->FontBold = Value; }
bool TTavikImage::FontItalic() const { return FTextDrawer->FontItalic; }
void TTavikImage::SetFontItalic(bool Value) { FTextDrawer->FontItalic = Value; }

int32_t TTavikImage::TextWidth(const std::string& Text) const { return FTextDrawer->TextWidth(Text); }
int32_t TTavikImage::TextHeight(const std::string& Text) const { return FTextDrawer->TextHeight(Text); }
TPoint TTavikImage::TextSize(const std::string& Text) const { return FTextDrawer->TextSize(Text); }

void TTavikImage::DrawText(const std::string& Text, TPoint Position) {
  FTextDrawer->DrawText(Text, Position, TextColor(DrawColor));
}

void TTavikImage::DrawText(const std::string& Text, const TBox& Box, EImageTextAlignSet Alignments) {
  FTextDrawer->DrawText(Text, Box, Alignments, TextColor(DrawColor));
}

void TTavikImage::DrawTextLines(const TStringArray& Text, TPoint Position) {
  const int32_t h = TextHeight("Tavik");
  for (const std::string& line : Text) {
    if (Position.Y >= FHeight) break;
    DrawText(line, Position);
    Position.Y += h + 1;
  }
}

TStringArray TTavikImage::Fonts() { return FontLoader().GetFontNames(); }
bool TTavikImage::LoadFonts(const std::string& Dir) { return FontLoader().LoadFonts(Dir); }
