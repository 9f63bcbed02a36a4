/*
 * Converts a template of points to and from its text form and edits the point list in place.
 * Reading checks the prefix, unpacks the payload and fills a local array field by field, which
 * replaces Points only after the last read has succeeded; then the points are shifted so that the
 * first is the origin. Writing emits the fields in the order in which reading takes them, so the
 * two must change together.
 */
#include "target/finders/dtm.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/base.h"
#include "core/compress.h"
#include "geometry/rounding.h"

namespace {

constexpr std::string_view Prefix = "DTM:";
constexpr size_t PointBytes = 5 * sizeof(int32_t);

// Shifting the unsigned value puts the low byte first whatever the host's byte order: 258 becomes
// the bytes 2, 1, 0, 0.
void PutInt32(std::string& out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  const char bytes[4] = {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
  out.append(bytes, 4);
}

// Reads little-endian int32 values off a payload.
class TPayloadReader {
public:
  explicit TPayloadReader(const std::string& data) : FData(data) {}
  size_t Left() const { return FData.size() - FPos; }
  int32_t Next() {
    if (Left() < 4) throw std::runtime_error("Stream read error");
    const auto* p = reinterpret_cast<const uint8_t*>(FData.data() + FPos);
    FPos += 4;
    // The top byte is widened to unsigned before its shift, since a byte of 128 or more would not
    // fit a signed int there.
    return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
  }

private:
  const std::string& FData;
  size_t FPos = 0;
};

}  // namespace

void TDTM::FromString(const std::string& Str) {
  if (Str.compare(0, Prefix.size(), Prefix) != 0)
    throw std::runtime_error("TDTM.FromString: Invalid string \"" + Str + "\"");
  const std::string payload =
      DecompressString(ECompressAlgo::ZLIB, EBaseEncoding::b64, std::string_view(Str).substr(Prefix.size()));
  TPayloadReader reader(payload);
  // As unsigned, a negative count turns huge (-1 becomes 4294967295) and fails the size check
  // below.
  const uint32_t count = static_cast<uint32_t>(reader.Next());
  // Checked before anything is allocated: a damaged count must not ask for
  // gigabytes that the payload cannot fill.
  if (count > reader.Left() / PointBytes) throw std::runtime_error("Stream read error");
  TDTMPointArray points(count);
  for (TDTMPoint& p : points) p.X = reader.Next();
  for (TDTMPoint& p : points) p.Y = reader.Next();
  for (TDTMPoint& p : points) p.Color = reader.Next();
  // Signed: a stored negative tolerance stays negative (never matching)
  // instead of becoming a huge one that matches everything.
  for (TDTMPoint& p : points) p.Tolerance = static_cast<float>(reader.Next() / 100.0);
  for (TDTMPoint& p : points) p.AreaSize = reader.Next();
  Points = std::move(points);
  Normalize();
}

std::string TDTM::ToString() const {
  // This text lacks the prefix, so FromString raises on it.
  if (Points.empty()) return "";
  std::string payload;
  payload.reserve(4 + PointBytes * Points.size());
  PutInt32(payload, PointCount());
  for (const TDTMPoint& p : Points) PutInt32(payload, p.X);
  for (const TDTMPoint& p : Points) PutInt32(payload, p.Y);
  for (const TDTMPoint& p : Points) PutInt32(payload, p.Color);
  // Stored in hundredths: 12.34 becomes 1234, and finer digits are lost.
  for (const TDTMPoint& p : Points) PutInt32(payload, RoundToInt32(p.Tolerance * 100.0f));
  for (const TDTMPoint& p : Points) PutInt32(payload, p.AreaSize);
  return std::string(Prefix) + CompressString(ECompressAlgo::ZLIB, EBaseEncoding::b64, payload);
}

void TDTM::DeletePoint(int32_t Index) {
  if (Index >= 0 && Index < PointCount()) Points.erase(Points.begin() + Index);
}

void TDTM::MovePoint(int32_t AFrom, int32_t ATo) {
  if (Points.empty()) RaiseTavikException("MoveElement: Empty array");
  const int32_t last = PointCount() - 1;
  AFrom = std::clamp(AFrom, 0, last);
  ATo = std::clamp(ATo, 0, last);
  // Rotating by one keeps the order of the points between: in a b c d, moving 0 to 2 gives b c a
  // d, and 2 to 0 gives c a b d.
  if (AFrom < ATo)
    std::rotate(Points.begin() + AFrom, Points.begin() + AFrom + 1, Points.begin() + ATo + 1);
  else
    std::rotate(Points.begin() + ATo, Points.begin() + AFrom, Points.begin() + AFrom + 1);
}

void TDTM::Normalize() {
  if (Points.empty() || (Points[0].X == 0 && Points[0].Y == 0)) return;
  // Copied first, because the loop's first step sets Points[0] itself to zero.
  const int32_t dx = Points[0].X, dy = Points[0].Y;
  // Wrapping like the 32-bit arithmetic of the coordinates.
  for (TDTMPoint& p : Points) {
    p.X = static_cast<int32_t>(static_cast<uint32_t>(p.X) - static_cast<uint32_t>(dx));
    p.Y = static_cast<int32_t>(static_cast<uint32_t>(p.Y) - static_cast<uint32_t>(dy));
  }
}

bool TDTM::Valid() {
  if (PointCount() <= 1) return false;
  Normalize();
  return true;
}
