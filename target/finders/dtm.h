// DTMs: small templates of coloured points. The first point is the origin,
// the others lie relative to it; each has a colour, a raw RGB tolerance (0 to
// about 441.67, not a percentage) and an area: the half-size of the square
// around the point in which the colour may appear (0: the exact pixel).
//
// The string form is "DTM:" and the Base64 (padded) of a zlib stream of
// little-endian int32 values grouped by field: the count N, then N X, N Y,
// N Color, N Round(Tolerance * 100) and N AreaSize values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TDTMPoint {
  int32_t X = 0, Y = 0;
  int32_t Color = 0;
  float Tolerance = 0;
  int32_t AreaSize = 0;

  bool operator==(const TDTMPoint&) const = default;
};
static_assert(sizeof(TDTMPoint) == 20);

using TDTMPointArray = std::vector<TDTMPoint>;

struct TDTM {
  TDTMPointArray Points;

  // Replaces the points with those stored in Str and normalises. Raises
  // std::runtime_error "TDTM.FromString: Invalid string \"...\"" without the
  // "DTM:" prefix and "Stream read error" for a payload shorter than its
  // count; on any error the DTM keeps its points.
  void FromString(const std::string& Str);
  // The empty text for a DTM without points.
  std::string ToString() const;

  int32_t PointCount() const { return static_cast<int32_t>(Points.size()); }
  void AddPoint(const TDTMPoint& Point) { Points.push_back(Point); }
  void AddPoint(int32_t X, int32_t Y, int32_t Color, int32_t Tolerance, int32_t AreaSize) {
    Points.push_back({X, Y, Color, static_cast<float>(Tolerance), AreaSize});
  }
  void DeletePoints() { Points.clear(); }
  // An index outside the points changes nothing.
  void DeletePoint(int32_t Index);
  // Moves one point to another place, shifting those between; both indexes
  // are clamped to the points. Raises "MoveElement: Empty array" without points.
  void MovePoint(int32_t AFrom, int32_t ATo);
  // Makes the first point (0, 0) and the others relative to it.
  void Normalize();
  // More than one point; a valid DTM is normalised as a side effect.
  bool Valid();
};
