#include "target/finders/pixelocr.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/base.h"
#include "core/fs.h"
#include "core/vartype_string.h"
#include "geometry/pointarray.h"
#include "image/image.h"

namespace {

// sqrt(3 * 255^2) in single precision.
constexpr long double MaxRGBDistance = 441.67294L;

bool IsWhite(const TColorBGRA& C) { return C.R == 255 && C.G == 255 && C.B == 255; }
bool IsBlack(const TColorBGRA& C) { return C.R == 0 && C.G == 0 && C.B == 0; }

// Tolerance (percent of the greatest RGB distance) reaches the distance. The
// test is monotonic in the squared distance, so it is settled once per call
// as the greatest squared distance that passes.
class TLikeness {
public:
  explicit TLikeness(float Tolerance) {
    auto Passes = [Tolerance](int32_t D2) {
      return Tolerance >= 100 * std::sqrt(static_cast<long double>(D2)) / MaxRGBDistance;
    };
    int32_t Lo = 0, Hi = 3 * 255 * 255;
    if (!Passes(Lo)) Lo = Hi = -1;
    else if (Passes(Hi)) Lo = Hi;
    while (Hi - Lo > 1) {  // Passes(Lo) and not Passes(Hi)
      const int32_t Mid = Lo + (Hi - Lo) / 2;
      (Passes(Mid) ? Lo : Hi) = Mid;
    }
    FMaxD2 = Lo;
  }
  bool operator()(const TColorBGRA& A, const TColorBGRA& B) const {
    const int32_t DR = int32_t(A.R) - B.R, DG = int32_t(A.G) - B.G, DB = int32_t(A.B) - B.B;
    return DR * DR + DG * DG + DB * DB <= FMaxD2;
  }

private:
  int32_t FMaxD2;
};

bool IsSignificant(char C) {
  return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') ||
         std::string_view("!#$%&?@[]{}").find(C) != std::string_view::npos;
}

// The code of a glyph file name: a number from 32 to 126, else -1.
int32_t GlyphCode(const std::string& Name) {
  if (!StringIsNumeric(Name)) return -1;
  int64_t Code = 0;
  const auto [End, Error] = std::from_chars(Name.data(), Name.data() + Name.size(), Code);
  if (Error != std::errc() || Code < 32 || Code > 126) return -1;
  return static_cast<int32_t>(Code);
}

TPointArray Concat(const TPointArray& A, const TPointArray& B) {
  TPointArray All = A;
  All.insert(All.end(), B.begin(), B.end());
  return All;
}

const TPixelFontGlyph* FindGlyph(const TPixelFont& Font, char C) {
  for (const TPixelFontGlyph& G : Font.Glyphs)
    if (G.Value == C) return &G;
  return nullptr;
}

void CheckFont(const TPixelFont& Font) {
  if (Font.Glyphs.empty()) RaiseTavikException("Font is empty");
}

// [-1, -1, -1, -1] is the whole image; the first row moves up by a third of
// the tallest glyph, so that glyphs rising above the box are read.
TBox LineBounds(const TTavikImage& Image, const TPixelFont& Font, TBox Bounds) {
  if (Bounds.X1 == -1 && Bounds.Y1 == -1 && Bounds.X2 == -1 && Bounds.Y2 == -1)
    Bounds = {0, 0, Image.Width() - 1, Image.Height() - 1};
  Bounds.Y1 -= Font.MaxGlyphHeight / 3;
  return Bounds;
}

// The line with the most hits of rows First .. First + Count - 1, the first
// on a tie; the all-zero match when no row has any.
template <class F>
TPixelOCRMatch BestOfRows(int32_t First, int32_t Count, F&& LineAt) {
  TPixelOCRMatch Best;
  for (int32_t Y = First; Y < First + Count; ++Y) {
    const TPixelOCRMatch& Line = LineAt(Y);
    if (Line.Hits > Best.Hits) Best = Line;
  }
  return Best;
}

// A candidate of RecognizeLines is taken when it has two characters or more
// and at least half of them are significant.
bool TryLine(const TPixelOCRMatch& Match) {
  const std::string_view Text = Match.Text.View();
  const auto Significant = std::count_if(Text.begin(), Text.end(), IsSignificant);
  return Text.size() >= 2 && Significant >= static_cast<std::ptrdiff_t>(Text.size() / 2);
}

TPixelOCRMatch EmptyLine() {
  TPixelOCRMatch Match;
  Match.Bounds = {0xFFFFFF, 0xFFFFFF, 0, 0};
  return Match;
}

// A glyph's score at (X, Y), or -1 at the first pixel that fails.
int32_t GlyphScore(const TTavikImage& Image, const TPixelFontGlyph& Glyph, int32_t X, int32_t Y, bool IsBinary,
                   float ShadowTolerance, const TLikeness& Like) {
  auto Pixel = [&](const TPoint& P) { return Image.Row(Y + P.Y)[X + P.X]; };
  const TColorBGRA C0 = Pixel(Glyph.Points[0]);
  if (!Glyph.Shadow.empty()) {
    if (IsBinary) {
      for (const TPoint& P : Glyph.Points)
        if (!IsWhite(Pixel(P))) return -1;
      for (const TPoint& P : Glyph.Shadow)
        if (!IsBlack(Pixel(P))) return -1;
      return Glyph.BestMatch;
    }
    const float Dark = ShadowTolerance;
    if (C0.R <= 2 * Dark && C0.G <= 2 * Dark && C0.B <= 2 * Dark + 5) return -1;
    for (const TPoint& P : Glyph.Shadow) {
      const TColorBGRA C = Pixel(P);
      if (C.R > Dark || C.G > Dark || C.B > Dark + 5) return -1;
    }
    for (size_t I = 1; I < Glyph.Points.size(); ++I)
      if (!Like(Pixel(Glyph.Points[I]), C0)) return -1;
    return Glyph.BestMatch;
  }
  if (IsBinary) {
    for (const TPoint& P : Glyph.Points)
      if (!IsWhite(Pixel(P))) return -1;
  } else {
    for (size_t I = 1; I < Glyph.Points.size(); ++I)
      if (!Like(Pixel(Glyph.Points[I]), C0)) return -1;
  }
  // Enough of the surroundings must differ from the text colour.
  const int32_t Limit = (static_cast<int32_t>(Glyph.Background.size()) - 1) / 2;
  int32_t Count = 0;
  for (const TPoint& P : Glyph.Background) {
    const TColorBGRA C = Pixel(P);
    if (IsBinary ? !IsBlack(C) : Like(C, C0))
      if (++Count > Limit) return -1;
  }
  return Glyph.BestMatch - Count;
}

// The best glyph at one column of a line, and its score.
struct TColumnMatch {
  const TPixelFontGlyph* Glyph = nullptr;
  int32_t Score = 0;
};

// The columns of one row of an image read as a line: the best glyph at
// each column is looked for once, as the scan and its neighbours ask.
class TLineColumns {
public:
  TLineColumns(const TTavikImage& Image, const TPixelFont& Font, int32_t Y, bool IsBinary, float ShadowTolerance,
               const TLikeness& Like)
      : FImage(Image), FFont(Font), FY(Y), FIsBinary(IsBinary), FShadowTolerance(ShadowTolerance), FLike(Like),
        FColumns(size_t(Image.Width())), FDone(size_t(Image.Width()), false) {}

  // Every glyph in font order, the greatest score above 0 kept, the
  // earlier glyph on a tie.
  const TColumnMatch& At(int32_t X) {
    if (FDone[size_t(X)]) return FColumns[size_t(X)];
    FDone[size_t(X)] = true;
    TColumnMatch& Best = FColumns[size_t(X)];
    const TBox ImageBox = FImage.Bounds();
    for (const TPixelFontGlyph& G : FFont.Glyphs) {
      if (G.Points.empty()) continue;
      // The glyph's pixels, and for a glyph without shadow its surroundings,
      // must all lie in the image.
      const TBox Box = G.BackgroundBounds.Expand(G.Shadow.empty() ? 1 : 0).Offset({X, FY});
      if (Box.X1 < ImageBox.X1 || Box.Y1 < ImageBox.Y1 || Box.X2 > ImageBox.X2 || Box.Y2 > ImageBox.Y2) continue;
      const int32_t Score = GlyphScore(FImage, G, X, FY, FIsBinary, FShadowTolerance, FLike);
      if (Score > Best.Score) Best = {&G, Score};
    }
    return Best;
  }

  // Small at column X claims, as its text, a pixel that Big at column BigX
  // reads as its background or its shadow. In colour a glyph matches
  // wherever its points share any colour, so a small glyph also fits on the
  // ground beside a letter, or on its shadow, with the letter for its
  // surroundings: the two cannot both be right.
  bool Contradicts(const TColumnMatch& Small, int32_t X, const TColumnMatch& Big, int32_t BigX) const {
    const TPixelFontGlyph& G = *Big.Glyph;
    const TBox Around = G.BackgroundBounds.Expand(1).Offset({BigX, FY});
    const TColorBGRA BigColor = Pixel(G.Points[0], BigX);
    return std::any_of(Small.Glyph->Points.begin(), Small.Glyph->Points.end(), [&](const TPoint& P) {
      const TPoint At{X + P.X, FY + P.Y};
      if (!G.Shadow.empty())
        return std::any_of(G.Shadow.begin(), G.Shadow.end(),
                           [&](const TPoint& S) { return TPoint{BigX + S.X, FY + S.Y} == At; });
      // Big's own points are like its colour: what is not, inside its box
      // grown by one, is its background.
      if (!Around.Contains(At)) return false;
      const TColorBGRA C = FImage.Row(At.Y)[At.X];
      return FIsBinary ? IsBlack(C) : !FLike(C, BigColor);
    });
  }

private:
  TColorBGRA Pixel(const TPoint& P, int32_t X) const { return FImage.Row(FY + P.Y)[X + P.X]; }

  const TTavikImage& FImage;
  const TPixelFont& FFont;
  const int32_t FY;
  const bool FIsBinary;
  const float FShadowTolerance;
  const TLikeness& FLike;
  std::vector<TColumnMatch> FColumns;
  std::vector<bool> FDone;
};

}  // namespace

bool TCharSet::Empty() const {
  return std::all_of(std::begin(Bits), std::end(Bits), [](uint8_t B) { return B == 0; });
}

TPixelFont TPixelOCR::LoadFont(const std::string& Path, int32_t SpaceWidth) {
  // A mistyped folder would give a font that recognises nothing, silently.
  if (!TTavikDir::DirExists(Path)) RaiseTavikException("TPixelOCR: Font folder \"%s\" not found", Path);
  TPixelFont Font;
  Font.SpaceWidth = SpaceWidth;
  std::vector<TPixelFontGlyph> Glyphs;
  for (const std::string& File : TTavikDir::DirList(Path, false)) {
    if (!TTavikPath::PathHasExt(File, {".bmp", ".png"})) continue;
    const int32_t Code = GlyphCode(TTavikPath::PathExtractNameWithoutExt(File));
    if (Code < 0) continue;
    const auto Image = TTavikImage::CreateFromFile(File);
    TPixelFontGlyph Glyph;
    Glyph.Value = static_cast<char>(Code);
    Glyph.Width = static_cast<int16_t>(Image->Width());
    Glyph.Height = static_cast<int16_t>(Image->Height());
    if (Code == 32) {
      Glyphs.push_back(Glyph);
      continue;
    }
    TPointArray Points = Image->FindColor(0xFFFFFF, 0), Shadow = Image->FindColor(0x0000FF, 0);
    if (Points.empty()) continue;
    Glyph.ForegroundBounds = Bounds(Concat(Points, Shadow));
    const int32_t Left = Bounds(Points).X1;
    if (Left > 0) {
      Points = Offset(Points, -Left, 0);
      Shadow = Offset(Shadow, -Left, 0);
    }
    const TPointArray Drawn = Concat(Points, Shadow);
    const TBox B = Bounds(Drawn);
    const TPointArray Background = Invert(Drawn, B.Expand(1));
    Glyph.Points = Points;
    Glyph.Shadow = Shadow;
    Glyph.Background = Background;
    Glyph.BackgroundBounds = B;
    Glyph.PointsShadowWidth = static_cast<int16_t>(B.Width());
    Glyph.BestMatch =
        static_cast<int16_t>(Points.size() + (Shadow.empty() ? Background.size() : Shadow.size()));
    const TBox BackgroundBox = Bounds(Background);
    Font.MaxGlyphHeight = std::max(Font.MaxGlyphHeight, BackgroundBox.Height() - 1);
    Font.MaxGlyphWidth = std::max(Font.MaxGlyphWidth, BackgroundBox.Width() - 1);
    Glyphs.push_back(Glyph);
  }
  Font.Glyphs = Glyphs;
  return Font;
}

TPixelOCRMatch TPixelOCR::RecognizeLine(const TTavikImage& Image, const TPixelFont& Font, int32_t X, int32_t Y,
                                        bool IsBinary) const {
  TPixelOCRMatch Match = EmptyLine();
  const TLikeness Like(Tolerance);
  TLineColumns Columns(Image, Font, Y, IsBinary, ShadowTolerance, Like);
  // The glyph that explains the most pixels wins over a smaller one that
  // lies in its place: the glyph taken last, or the best one starting
  // within the candidate's width, the earlier glyph on a tie.
  TColumnMatch Last;
  int32_t LastX = 0;
  auto Overruled = [&](const TColumnMatch& M, int32_t Col) {
    if (Last.Glyph && Last.Score >= M.Score && Columns.Contradicts(M, Col, Last, LastX)) return true;
    for (int32_t Next = Col + 1; Next <= Col + M.Glyph->PointsShadowWidth && Next < Image.Width(); ++Next) {
      const TColumnMatch& N = Columns.At(Next);
      if (N.Glyph && N.Score > M.Score && Columns.Contradicts(M, Col, N, Next)) return true;
    }
    return false;
  };
  std::string Text;
  int32_t Walk = 0;
  for (int32_t Col = X; Col < Image.Width() && (MaxWalk == 0 || Walk < MaxWalk);) {
    const TColumnMatch& M = Columns.At(Col);
    if (!M.Glyph || Overruled(M, Col)) {
      ++Walk;
      ++Col;
      continue;
    }
    const TPixelFontGlyph* Best = M.Glyph;
    if (Whitelist.Empty() || Whitelist.Contains(Best->Value)) {
      if (!Text.empty() && Walk >= Font.SpaceWidth) Text += ' ';
      Match.Bounds.X1 = std::min(Match.Bounds.X1, Col);
      Match.Bounds.Y1 = std::min(Match.Bounds.Y1, Y + Best->ForegroundBounds.Y1);
      Match.Bounds.X2 = std::max(Match.Bounds.X2, Col + Best->PointsShadowWidth);
      Match.Bounds.Y2 = std::max(Match.Bounds.Y2, Y + Best->ForegroundBounds.Y2);
      Text += Best->Value;
      Match.Hits += M.Score;
      if (MaxLen > 0 && static_cast<int32_t>(Text.size()) >= MaxLen) break;
    }
    Last = M;
    LastX = Col;
    Walk = 0;
    Col += Best->Width;
  }
  Match.Text = TNoltStringRef(Text);
  return Match;
}

TPixelOCRMatch TPixelOCR::BestLine(const TTavikImage& Image, const TPixelFont& Font, int32_t X, int32_t FirstRow,
                                   int32_t RowCount, bool IsBinary) const {
  return BestOfRows(FirstRow, RowCount, [&](int32_t Y) { return RecognizeLine(Image, Font, X, Y, IsBinary); });
}

std::string TPixelOCR::Recognize(const TTavikImage& Image, const TPixelFont& Font, TPoint P) {
  CheckFont(Font);
  const TPixelOCRMatch Match = RecognizeLine(Image, Font, P.X, P.Y, Image.isBinary());
  Matches = std::vector<TPixelOCRMatch>{Match};
  return Match.Text.Str();
}

std::string TPixelOCR::Recognize(const TTavikImage& Image, const TPixelFont& Font, TBox Bounds) {
  CheckFont(Font);
  const TBox B = LineBounds(Image, Font, Bounds);
  const TPixelOCRMatch Match = BestLine(Image, Font, B.X1, B.Y1, B.Y2 - B.Y1 + 1, Image.isBinary());
  Matches = std::vector<TPixelOCRMatch>{Match};
  return Match.Text.Str();
}

TStringArray TPixelOCR::RecognizeLines(const TTavikImage& Image, const TPixelFont& Font, TBox Bounds) {
  CheckFont(Font);
  // Lines run to their end here, whatever the caller's limits.
  TPixelOCR Local = *this;
  Local.MaxWalk = 0;
  Local.MaxLen = 0;
  TStringArray Lines;
  std::vector<TPixelOCRMatch> Found;
  const bool IsBinary = Image.isBinary();
  const TBox B = LineBounds(Image, Font, Bounds);
  const int32_t HalfHeight = Font.MaxGlyphHeight / 2;
  // The candidate windows overlap, and a row's line never changes: each row
  // is read once.
  std::unordered_map<int32_t, TPixelOCRMatch> Rows;
  auto LineAt = [&](int32_t Y) -> const TPixelOCRMatch& {
    auto It = Rows.find(Y);
    if (It == Rows.end()) It = Rows.emplace(Y, Local.RecognizeLine(Image, Font, B.X1, Y, IsBinary)).first;
    return It->second;
  };
  for (int32_t Y = B.Y1; Y < B.Y2;) {
    TPixelOCRMatch Match = BestOfRows(Y, HalfHeight, LineAt);
    if (TryLine(Match)) {
      Lines.push_back(Match.Text.Str());
      Y = std::max(Y + 1, Match.Bounds.Y2 - HalfHeight);
      Found.push_back(std::move(Match));
    } else {
      ++Y;
    }
  }
  Matches = Found;
  return Lines;
}

TBox TPixelOCR::TextToTPAAndBackground(const TPixelFont& Font, const std::string& Text, TPointArray& Points,
                                       TPointArray& Background) {
  std::vector<const TPixelFontGlyph*> Glyphs;
  int32_t MinY = 0xFFFFFF, MaxY = 0, Width = 0;
  size_t Count = 0;
  for (char C : Text) {
    const TPixelFontGlyph* G = FindGlyph(Font, C);
    if (!G) RaiseTavikException("TPixelOCR: Font has no glyph for character \"%s\"", std::string(1, C));
    Glyphs.push_back(G);
    if (!G->Points.empty()) {
      Count += G->Points.size();
      MinY = std::min(MinY, G->ForegroundBounds.Y1);
      MaxY = std::max(MaxY, G->ForegroundBounds.Y2);
    }
    Width += G->Width;
  }
  Points.clear();
  Points.reserve(Count);
  int32_t Pen = 0;
  for (const TPixelFontGlyph* G : Glyphs) {
    for (const TPoint& P : G->Points) Points.push_back({P.X + G->ForegroundBounds.X1 + Pen, P.Y - MinY});
    Pen += G->Width;
  }
  const TBox Box{0, 0, Width, MaxY - MinY};
  Background = Invert(Points, Box);
  return Box;
}

TPointArray TPixelOCR::TextToTPA(const TPixelFont& Font, const std::string& Text) {
  TPointArray Points, Background;
  TextToTPAAndBackground(Font, Text, Points, Background);
  return Points;
}

float TPixelOCR::Locate(const TTavikImage& Image, const TPixelFont& Font, const std::string& Text) {
  Matches = TNoltArrayRef<TPixelOCRMatch>();
  TPointArray Points, Background;
  const TBox Box = TextToTPAAndBackground(Font, Text, Points, Background);
  if (Points.empty() || Background.empty()) return 0;
  const bool IsBinary = Image.isBinary();
  const TLikeness Like(Tolerance);
  float Best = 0;
  TPoint BestAt{0, 0};
  auto Pixel = [&](const TPoint& P, int32_t X, int32_t Y) { return Image.Row(Y + P.Y)[X + P.X]; };
  for (int32_t Y = 0; Y <= Image.Height() - 1 - Box.Y2 && Best < 1; ++Y)
    for (int32_t X = 0; X <= Image.Width() - 1 - Box.X2; ++X) {
      const TColorBGRA C0 = Pixel(Points[0], X, Y);
      // Every text point white, or like the first one.
      const bool Drawn = std::all_of(Points.begin() + (IsBinary ? 0 : 1), Points.end(), [&](const TPoint& P) {
        return IsBinary ? IsWhite(Pixel(P, X, Y)) : Like(Pixel(P, X, Y), C0);
      });
      if (!Drawn) continue;
      const auto Count = std::count_if(Background.begin(), Background.end(), [&](const TPoint& P) {
        return IsBinary ? !IsBlack(Pixel(P, X, Y)) : Like(Pixel(P, X, Y), C0);
      });
      const float Ratio = static_cast<float>(1 - static_cast<double>(Count) / static_cast<double>(Background.size()));
      if (Ratio > Best) {
        Best = Ratio;
        BestAt = {X, Y};
        if (Ratio == 1) break;
      }
    }
  TPixelOCRMatch Match;
  if (Best > 0) {
    const TBox Drawn = Bounds(Points);
    Match.Text = TNoltStringRef(Text);
    Match.Hits = static_cast<int32_t>(std::nearbyint(Best * 100.0));
    Match.Bounds = {BestAt.X, BestAt.Y, BestAt.X + Drawn.Width(), BestAt.Y + Drawn.Height()};
  }
  Matches = std::vector<TPixelOCRMatch>{Match};
  return Best;
}
