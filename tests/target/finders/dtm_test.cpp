/*
 * Checks the text form and the editing of a TDTM, a list of points with colours and tolerances.
 * ToString writes the points as 32-bit integers, compresses and encodes them behind the prefix
 * "DTM:", and FromString reverses this or raises and leaves the points alone. The helpers build
 * such texts by hand, so damaged payloads can be tested too.
 */
#include "target/finders/dtm.h"

#include <gtest/gtest.h>

#include "core/compress.h"
#include "finder_fixture.h"

namespace {

// Writes each value as four bytes, lowest first. The cast to unsigned makes negative values well
// defined: -1 becomes four 0xFF bytes.
std::string Payload(std::initializer_list<int32_t> values) {
  std::string bytes;
  for (int32_t v : values)
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(char(uint32_t(v) >> shift));
  return bytes;
}

// Wraps any payload correctly, so that a bad one is refused for its content and not for its
// compression or encoding.
std::string Stored(const std::string& payload) {
  return "DTM:" + CompressString(ECompressAlgo::ZLIB, EBaseEncoding::b64, payload);
}

TDTM Make(std::initializer_list<TDTMPoint> points) { return TDTM{points}; }

}  // namespace

TEST(DTM, StringFormIsTheFieldGroupedPayloadCompressedAndEncoded) {
  // The payload is the count, then all X, all Y, all colours, all tolerances times 100 and all
  // last fields: 2, then 5 7, 5 9 and so on.
  const TDTM dtm = Make({{5, 5, 0x123456, 12.345f, 1}, {7, 9, -1, 0.5f, 0}});
  const std::string text = dtm.ToString();
  ASSERT_EQ(text.substr(0, 4), "DTM:");
  EXPECT_EQ(text.size() % 4, 0u);  // Base64 with padding
  const std::string zlib = BaseDecode(EBaseEncoding::b64, text.substr(4));
  EXPECT_EQ(zlib.substr(0, 2), "\x78\x9C");  // zlib header, default level
  // 12.345 * 100 is 1234.5 in single precision and rounds to the even 1234.
  EXPECT_EQ(DecompressString(ECompressAlgo::ZLIB, EBaseEncoding::b64, text.substr(4)),
            Payload({2, 5, 7, 5, 9, 0x123456, -1, 1234, 50, 1, 0}));

  TDTM back;
  back.FromString(text);
  // Points come back relative to the first: (7, 9) - (5, 5) = (2, 4). The tolerance keeps two
  // decimals, so 12.345 returns as 12.34.
  EXPECT_EQ(back.Points, (TDTMPointArray{{0, 0, 0x123456, 12.34f, 1}, {2, 4, -1, 0.5f, 0}}));
  EXPECT_EQ(TDTM{}.ToString(), "");
}

TEST(DTM, FromStringRejectsBadTextAndKeepsThePoints) {
  const TDTM original = Make({{0, 0, 1, 2, 3}, {4, 5, 6, 7, 8}});
  const struct {
    std::string Text;
    std::string Message;
  } cases[] = {
      {"", "TDTM.FromString: Invalid string \"\""},
      {"dtm:" + original.ToString().substr(4),
       "TDTM.FromString: Invalid string \"dtm:" + original.ToString().substr(4) + "\""},
      {Stored(Payload({2, 1, 2, 3, 4, 5, 6, 7, 8, 9})), "Stream read error"},  // one value short
      {Stored(Payload({0x7FFFFFFF, 1, 2, 3})), "Stream read error"},           // a count the payload cannot hold
      {Stored(Payload({-1})), "Stream read error"},
      {Stored("\x01\x00"), "Stream read error"},
      {"DTM:AAAA", "Corrupt compressed data"},
  };
  for (const auto& c : cases) {
    TDTM dtm = original;
    EXPECT_EQ(RaisedBy([&] { dtm.FromString(c.Text); }), c.Message);
    // A failed read must not leave a half-filled list behind.
    EXPECT_EQ(dtm.Points, original.Points);
  }
  // A stored negative tolerance stays negative instead of matching anything.
  TDTM dtm;
  dtm.FromString(Stored(Payload({1, 3, 4, 5, -100, 0})));
  EXPECT_EQ(dtm.Points, (TDTMPointArray{{0, 0, 5, -1.0f, 0}}));
}

TEST(DTM, EditingNormalisingAndValidity) {
  const struct {
    int32_t From, To;
    std::vector<int32_t> Order;  // by Color
  } moves[] = {{0, 99, {1, 2, 0}}, {2, 0, {2, 0, 1}}, {-5, 1, {1, 0, 2}}, {1, 1, {0, 1, 2}}};
  // Indexes out of range are pulled to the nearest end: 99 moves point 0 to the last place, and -5
  // counts as 0.
  for (const auto& m : moves) {
    TDTM dtm = Make({{0, 0, 0}, {1, 0, 1}, {2, 0, 2}});
    dtm.MovePoint(m.From, m.To);
    std::vector<int32_t> order;
    for (const TDTMPoint& p : dtm.Points) order.push_back(p.Color);
    EXPECT_EQ(order, m.Order) << m.From << "->" << m.To;
  }
  TDTM dtm;
  EXPECT_EQ(RaisedBy([&] { dtm.MovePoint(0, 1); }), "MoveElement: Empty array");
  dtm.AddPoint(3, 4, 0xFF, 20, 2);
  EXPECT_FALSE(dtm.Valid());
  EXPECT_EQ(dtm.Points[0].X, 3);  // an invalid DTM is not normalised
  dtm.AddPoint({10, 1, 0, 1.5f, 0});
  // Unlike MovePoint, deleting ignores an index outside the list: with two points, 2 and -1 remove
  // nothing.
  dtm.DeletePoint(2);
  dtm.DeletePoint(-1);
  EXPECT_EQ(dtm.PointCount(), 2);
  EXPECT_TRUE(dtm.Valid());
  // Now that there are two points they are relative to the first: 10 - 3 = 7 and 1 - 4 = -3.
  EXPECT_EQ(dtm.Points, (TDTMPointArray{{0, 0, 0xFF, 20, 2}, {7, -3, 0, 1.5f, 0}}));
  // The point left over keeps (7, -3), since one point alone is not valid and so not normalised.
  dtm.DeletePoint(0);
  EXPECT_EQ(dtm.Points, (TDTMPointArray{{7, -3, 0, 1.5f, 0}}));
  dtm.DeletePoints();
  EXPECT_EQ(dtm.PointCount(), 0);
}
