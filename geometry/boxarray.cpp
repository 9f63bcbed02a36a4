#include "geometry/boxarray.h"

#include <cmath>

#include "geometry/weighted_sort.h"

namespace {

// Position, size (coordinate differences) and input index of a box being packed.
struct TPackRect {
  int32_t X, Y, W, H, Index;
};

template <class Weight, class Fn>
TBoxArray SortByKey(const TBoxArray& boxes, bool lowToHigh, Fn key) {
  std::vector<Weight> weights(boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) weights[i] = key(boxes[i]);
  return WeightedSort(boxes, std::move(weights), lowToHigh);
}

}  // namespace

TBoxArray CreateBoxArray(TPoint Start, int32_t Columns, int32_t Rows, int32_t Width, int32_t Height, TPoint Spacing) {
  TBoxArray result;
  if (Columns <= 0 || Rows <= 0) return result;
  result.reserve(size_t(Columns) * size_t(Rows));
  for (int32_t row = 0; row < Rows; ++row)
    for (int32_t col = 0; col < Columns; ++col) {
      // Coordinates wrap in 32 bits like the integer arithmetic of a box.
      const int64_t x1 = Start.X + int64_t{col} * (int64_t{Width} + Spacing.X);
      const int64_t y1 = Start.Y + int64_t{row} * (int64_t{Height} + Spacing.Y);
      result.push_back({static_cast<int32_t>(x1), static_cast<int32_t>(y1), static_cast<int32_t>(x1 + Width),
                        static_cast<int32_t>(y1 + Height)});
    }
  return result;
}

TBoxArray Pack(const TBoxArray& Boxes) {
  if (Boxes.empty()) return {};
  std::vector<TPackRect> rects(Boxes.size());
  TIntegerArray heights(Boxes.size());
  int32_t sum = 0, maxW = 0;
  for (size_t i = 0; i < Boxes.size(); ++i) {
    const int32_t w = Boxes[i].X2 - Boxes[i].X1, h = Boxes[i].Y2 - Boxes[i].Y1;
    rects[i] = {0, 0, w, h, static_cast<int32_t>(i)};
    heights[i] = h;
    sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(w) * static_cast<uint32_t>(h));
    maxW = std::max(maxW, w);
  }
  WeightedSortInPlace(rects, heights, false);

  const int32_t startWidth = std::max(static_cast<int32_t>(::Ceil(static_cast<double>(std::sqrt(static_cast<long double>(sum) / 0.95L)))), maxW);
  std::vector<TPackRect> spaces{{0, 0, startWidth, 16777215, -1}};
  TBoxArray result(Boxes.size());
  for (TPackRect& r : rects) {
    for (size_t k = spaces.size(); k-- > 0;) {
      TPackRect& s = spaces[k];
      if (s.W < r.W || s.H < r.H) continue;
      r.X = s.X;
      r.Y = s.Y;
      if (r.W == s.W && r.H == s.H) {
        spaces.erase(spaces.begin() + static_cast<ptrdiff_t>(k));
      } else if (r.H == s.H) {
        s.X += r.W;
        s.W -= r.W;
      } else if (r.W == s.W) {
        s.Y += r.H;
        s.H -= r.H;
      } else {
        const TPackRect split{s.X + r.W, s.Y, s.W - r.W, r.H, -1};
        s.Y += r.H;
        s.H -= r.H;
        spaces.push_back(split);  // may reallocate: s is not used after this
      }
      break;
    }
    result[r.Index] = {r.X, r.Y, r.X + r.W, r.Y + r.H};
  }
  return result;
}

TBoxArray Sort(const TBoxArray& Boxes, const TIntegerArray& Weights, bool LowToHigh) {
  return WeightedSort(Boxes, Weights, LowToHigh);
}

TBoxArray Sort(const TBoxArray& Boxes, const TDoubleArray& Weights, bool LowToHigh) {
  return WeightedSort(Boxes, Weights, LowToHigh);
}

TBoxArray SortFrom(const TBoxArray& Boxes, TPoint From) {
  return SortByKey<double>(Boxes, true, [From](const TBox& b) {
    const TPoint c = b.Center();
    const double dx = double(c.X) - From.X, dy = double(c.Y) - From.Y;
    return static_cast<double>(static_cast<float>(std::sqrt(dx * dx + dy * dy)));
  });
}

TBoxArray SortByX(const TBoxArray& Boxes, bool LowToHigh) {
  return SortByKey<int32_t>(Boxes, LowToHigh, [](const TBox& b) { return b.Center().X; });
}
TBoxArray SortByY(const TBoxArray& Boxes, bool LowToHigh) {
  return SortByKey<int32_t>(Boxes, LowToHigh, [](const TBox& b) { return b.Center().Y; });
}
TBoxArray SortByWidth(const TBoxArray& Boxes, bool LowToHigh) {
  return SortByKey<int32_t>(Boxes, LowToHigh, [](const TBox& b) { return b.Width(); });
}
TBoxArray SortByHeight(const TBoxArray& Boxes, bool LowToHigh) {
  return SortByKey<int32_t>(Boxes, LowToHigh, [](const TBox& b) { return b.Height(); });
}
TBoxArray SortByArea(const TBoxArray& Boxes, bool LowToHigh) {
  return SortByKey<int32_t>(Boxes, LowToHigh, [](const TBox& b) {
    return static_cast<int32_t>(static_cast<uint32_t>(b.Width()) * static_cast<uint32_t>(b.Height()));
  });
}

TBox Merge(const TBoxArray& Boxes) {
  if (Boxes.empty()) return {};
  TBox result = Boxes[0];
  for (size_t i = 1; i < Boxes.size(); ++i) result = result.Combine(Boxes[i]);
  return result;
}

TPointArray Centers(const TBoxArray& Boxes) {
  TPointArray result(Boxes.size());
  for (size_t i = 0; i < Boxes.size(); ++i) result[i] = Boxes[i].Center();
  return result;
}

TBoxArray Offset(const TBoxArray& Boxes, TPoint P) {
  TBoxArray result(Boxes.size());
  for (size_t i = 0; i < Boxes.size(); ++i) result[i] = Boxes[i].Offset(P);
  return result;
}

TBoxArray Expand(const TBoxArray& Boxes, int32_t SizeMod) { return Expand(Boxes, SizeMod, SizeMod); }

TBoxArray Expand(const TBoxArray& Boxes, int32_t WidMod, int32_t HeiMod) {
  TBoxArray result(Boxes.size());
  for (size_t i = 0; i < Boxes.size(); ++i) result[i] = Boxes[i].Expand(WidMod, HeiMod);
  return result;
}

int32_t ContainsPoint(const TBoxArray& Boxes, TPoint P) {
  for (size_t i = 0; i < Boxes.size(); ++i)
    if (Boxes[i].Contains(P)) return static_cast<int32_t>(i);
  return -1;
}

TBoxArray Unique(const TBoxArray& Boxes) {
  TDictionary<TBox, bool> seen;
  TBoxArray result;
  for (const TBox& b : Boxes) {
    if (seen.Contains(b)) continue;
    seen.AddOrSet(b, true);
    result.push_back(b);
  }
  return result;
}

TBoxArray Intersection(const TBoxArray& Boxes, const TBoxArray& Other) {
  const bool otherShorter = Other.size() < Boxes.size();
  const TBoxArray& shorter = otherShorter ? Other : Boxes;
  const TBoxArray& longer = otherShorter ? Boxes : Other;
  TDictionary<TBox, int32_t> remembered;
  for (const TBox& b : shorter) remembered.AddOrSet(b, 1);
  TBoxArray result;
  for (const TBox& b : longer)
    if (remembered.Contains(b)) result.push_back(b);
  return result;
}

TBoxArray Difference(const TBoxArray& Boxes, const TBoxArray& Other) {
  // True: in Boxes and not yet appended; False: in Other or already appended.
  TDictionary<TBox, bool> wanted;
  for (const TBox& b : Boxes) wanted.AddOrSet(b, true);
  for (const TBox& b : Other) wanted.AddOrSet(b, false);
  TBoxArray result;
  for (const TBox& b : Boxes) {
    bool& w = *wanted.Find(b);
    if (!w) continue;
    w = false;
    result.push_back(b);
  }
  return result;
}

TBoxArray SymDifference(const TBoxArray& Boxes, const TBoxArray& Other) {
  enum : uint8_t { IN_BOXES = 1, IN_OTHER = 2, APPENDED = 4 };
  TDictionary<TBox, uint8_t> state;
  const auto addFlag = [&state](const TBox& b, uint8_t flag) {
    if (uint8_t* s = state.Find(b)) *s |= flag;
    else state.AddOrSet(b, flag);
  };
  for (const TBox& b : Boxes) addFlag(b, IN_BOXES);
  for (const TBox& b : Other) addFlag(b, IN_OTHER);
  TBoxArray result;
  for (const TBoxArray* arr : {&Boxes, &Other})
    for (const TBox& b : *arr) {
      uint8_t& s = *state.Find(b);
      if ((s & (IN_BOXES | IN_OTHER)) == (IN_BOXES | IN_OTHER) || (s & APPENDED)) continue;
      s |= APPENDED;
      result.push_back(b);
    }
  return result;
}
