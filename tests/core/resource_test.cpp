/*
 * Writes resource packs under Root and reads them back, checking the exact bytes, the storage
 * mode, name lookup, image loading and the errors raised for damaged files. Most tests go through
 * TTavikResourceWriter, whose Save must come before a reader is built on the same path. The
 * damaged packs are assembled byte by byte instead, since they need field values that contradict
 * each other. A small image type stands in for a real one, so the templated image methods run
 * without a graphics library.
 */
#include "core/resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/digest.h"
#include "core/fs.h"
#include "core/synlz.h"
#include "tests/temp_dir.h"
#include "tests/raised_by.h"

namespace {

// The least of an image class the pack's image methods use.
struct TPixel { uint8_t B, G, R, A; };
struct TFakeImage {
  int32_t W = 0, H = 0;
  std::vector<TPixel> Pixels;
  int32_t Width() const { return W; }
  int32_t Height() const { return H; }
  const TPixel* Data() const { return Pixels.data(); }
  // Copies w * h pixels, so data must hold at least that many, and the caller's buffer may go away
  // afterwards. The fourth argument is ignored.
  static std::unique_ptr<TFakeImage> CreateFromData(int32_t w, int32_t h, const TPixel* data, int32_t) {
    auto img = std::make_unique<TFakeImage>();
    img->W = w;
    img->H = h;
    img->Pixels.assign(data, data + w * h);
    return img;
  }
  // A file's bytes as one row of pixels.
  void FromFile(const std::string& file) {
    const TByteArray b = TTavikFile::FileReadBytes(file);
    // Whole pixels only: 8 bytes give a width of 2, and one to three trailing bytes are dropped,
    // which keeps the copy below inside both buffers.
    W = static_cast<int32_t>(b.size() / 4);
    H = 1;
    Pixels.resize(W);
    std::memcpy(Pixels.data(), b.data(), W * 4);
  }
};

// Appends v with the lowest byte first, whatever the host's byte order: 258 becomes 2, 1, 0, 0.
void Put32(TByteArray& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A pack written by hand: one record per (magic, mode, stored size) and a
// data area of dataSize bytes.
void WritePack(const std::string& file, uint32_t count, uint32_t version, const char* entryMagic, uint8_t mode,
               uint32_t storedSize, size_t dataSize) {
  TByteArray table(entryMagic, entryMagic + 4);
  table.push_back(mode);
  // Both size fields get the same value, so a record can promise more bytes than the data area
  // holds.
  Put32(table, storedSize);
  Put32(table, storedSize);
  Put32(table, 0);
  Put32(table, 0);
  table.resize(table.size() + 8);
  Put32(table, 1);
  table.push_back('x');
  const TByteArray packed = SynLZCompressBytes(table.data(), static_cast<int32_t>(table.size()));
  TByteArray pack{'T', 'R', 'E', 'S'};
  Put32(pack, version);
  Put32(pack, count);
  Put32(pack, static_cast<uint32_t>(packed.size()));
  // The data area starts behind the five 4-byte header fields and the packed table, hence 20 plus
  // the table's size.
  Put32(pack, static_cast<uint32_t>(20 + packed.size()));
  pack.insert(pack.end(), packed.begin(), packed.end());
  pack.resize(pack.size() + dataSize, 'd');
  TTavikFile::FileWriteBytes(file, pack);
}

}  // namespace

using ResourceTest = TempFolderTest;

TEST_F(ResourceTest, EmptyPackIsHeaderAndEmptyTable) {
  TTavikResourceWriter writer;
  writer.Save(Root + "empty.res");
  const TByteArray bytes = TTavikFile::FileReadBytes(Root + "empty.res");
  // The signature, version 1, no entries, a packed table of 2 bytes and a data start of 20 + 2 =
  // 22, then the two table bytes.
  const TByteArray want{'T', 'R', 'E', 'S', 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 22, 0, 0, 0, 0, 0};
  EXPECT_EQ(bytes, want);
  TTavikResourceReader reader(Root + "empty.res");
  EXPECT_EQ(reader.Count(), 0);
  EXPECT_TRUE(reader.Names().empty());
}

TEST_F(ResourceTest, EachEntryGetsTheSmallestMode) {
  // The fixed seed gives the same noise on every run, so the expected mode cannot change between
  // runs.
  std::mt19937 rng(3);
  std::string noise(5000, 0);
  for (char& c : noise) c = static_cast<char>(rng());
  std::string text;
  // The number wraps after 37 lines, so the text repeats at a distance but has no long runs of one
  // byte; that makes mode 1 win over mode 2.
  for (int i = 0; text.size() < 4000; ++i) text += "line " + std::to_string(i % 37) + " of the sample text\n";
  struct Case { std::string name, data; uint8_t mode; };
  const Case cases[] = {
      {"runs", std::string(1000, 'q'), 2},
      {"noise", noise, 0},
      {"text", text, 1},
      {"", "", 2},
  };
  TTavikResourceWriter writer;
  for (const Case& c : cases) writer.AddString(c.name, c.data);
  writer.Save(Root + "modes.res");
  TTavikResourceReader reader(Root + "modes.res");
  ASSERT_EQ(reader.Count(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(reader.Name(i), c.name);
    EXPECT_EQ(reader.CompressAlgo(i), c.mode) << c.name;
    EXPECT_EQ(reader.UncompressedSize(i), c.data.size());
    // The hash covers the unpacked data, not the stored bytes; an empty entry has 0.
    EXPECT_EQ(reader.Hash(i), c.data.empty() ? 0u : CRC32(c.data.data(), c.data.size()));
    EXPECT_EQ(reader.LoadString(i), c.data) << c.name;
  }
  // Mode 0 stores the bytes as they are, so the size stays 5000, while the empty entry still takes
  // 2 bytes.
  EXPECT_EQ(reader.CompressedSize(1), noise.size());
  EXPECT_EQ(reader.CompressedSize(3), 2u);
  reader.Unload();
  // Entries must still load after Unload.
  EXPECT_EQ(reader.LoadString("text"), text);
  EXPECT_TRUE(reader.Save("runs", Root + "runs.txt"));
  EXPECT_EQ(TTavikFile::FileRead(Root + "runs.txt"), std::string(1000, 'q'));
}

TEST_F(ResourceTest, NamesIndexesAndMisses) {
  TTavikResourceWriter writer;
  writer.AddString("a", "first");
  writer.AddString("b", "other");
  writer.AddString("a", "second");
  writer.Save(Root + "p.res");
  writer.Save(Root + "p.res");  // the writer keeps its entries
  TTavikResourceReader reader(Root + "p.res");
  EXPECT_EQ(reader.Names(), (TStringArray{"a", "b", "a"}));
  // Duplicates all stay in the list, but a lookup by name gives the last one added: index 2, not
  // 0.
  EXPECT_EQ(reader.Find("a"), 2);
  EXPECT_EQ(reader.LoadString("a"), "second");
  EXPECT_EQ(reader.Find("A"), -1);
  EXPECT_TRUE(reader.Load("missing").empty());
  // A bad index gives an empty result or false when loading or saving, but raises when asking for
  // an entry's name or hash.
  EXPECT_EQ(reader.LoadString(7), "");
  EXPECT_EQ(reader.LoadImage<TFakeImage>("missing"), nullptr);
  EXPECT_FALSE(reader.Save(-1, Root + "none"));
  EXPECT_EQ(RaisedBy([&] { reader.Name(3); }), "Entry 3 out of range 0..2");
  EXPECT_EQ(RaisedBy([&] { reader.Hash(-1); }), "Entry -1 out of range 0..2");
}

TEST_F(ResourceTest, Images) {
  TFakeImage img;
  img.W = 3;
  img.H = 2;
  // Channels step by 1, 2 and 3, so pixel 5 is {5, 10, 15, 255}; swapped channels or misplaced
  // pixels would fail the comparison of 6 * 4 = 24 bytes.
  for (uint8_t i = 0; i < 6; ++i) img.Pixels.push_back({i, uint8_t(i * 2), uint8_t(i * 3), 255});
  TTavikFile::FileWrite(Root + "one.img", "ABCDEFGH");
  TTavikResourceWriter writer;
  writer.AddImage("pic", img);
  writer.AddImages<TFakeImage>(Root, "*.img");
  // Two 32-bit tens with no pixels behind them: 10 by 10 pixels would need 400 more bytes, so
  // loading has to give null.
  TByteArray tooShort;
  Put32(tooShort, 10);
  Put32(tooShort, 10);
  writer.Add("short", tooShort.data(), static_cast<int32_t>(tooShort.size()));
  writer.Save(Root + "img.res");
  TTavikResourceReader reader(Root + "img.res");
  const auto back = reader.LoadImage<TFakeImage>("pic");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->W, 3);
  EXPECT_EQ(back->H, 2);
  EXPECT_EQ(std::memcmp(back->Pixels.data(), img.Pixels.data(), 24), 0);
  const auto file = reader.LoadImage<TFakeImage>("one.img");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->W, 2);
  EXPECT_EQ(reader.LoadImage<TFakeImage>("short"), nullptr);
}

TEST_F(ResourceTest, DamagedPacks) {
  const std::string f = Root + "bad.res";
  // The expected messages for opening the pack and for loading entry 0; an empty one means nothing
  // is raised. A count of 2 over a one-record table fails on opening, while a bad mode or size
  // only shows on loading.
  struct Case { uint32_t count; const char* magic; uint8_t mode; uint32_t stored; size_t data; const char* open; const char* load; };
  const Case cases[] = {
      {1, "TREN", 0, 4, 4, "", ""},
      {1, "TRXN", 0, 4, 4, "Invalid entry signature for index: 0", ""},
      {2, "TREN", 0, 4, 4, "Invalid resource file (entry table too short)", ""},
      {1, "TREN", 7, 4, 4, "", "Invalid compression mode: 7. Corrupt resource?"},
      {1, "TREN", 0, 40, 4, "", "Entry 0 lies beyond the end of the resource file"},
      {1, "TREN", 1, 4, 4, "", "Corrupt compressed data"},
  };
  for (const Case& c : cases) {
    WritePack(f, c.count, 5, c.magic, c.mode, c.stored, c.data);  // any version is read
    std::unique_ptr<TTavikResourceReader> reader;
    EXPECT_EQ(RaisedBy([&] { reader = std::make_unique<TTavikResourceReader>(f); }), c.open);
    // The reader stays null when its constructor raised, and then there is nothing to load from.
    if (reader) {
      EXPECT_EQ(RaisedBy([&] { reader->Load(0); }), c.load);
    }
  }
  TTavikFile::FileWrite(f, "TRE");
  EXPECT_EQ(RaisedBy([&] { TTavikResourceReader r(f); }), "Invalid resource file (invalid signature)");
  // 34 bytes are more than the header needs, so here the signature alone is at fault, unlike the
  // 3-byte file before.
  TTavikFile::FileWrite(f, "NOPE" + std::string(30, '\0'));
  EXPECT_EQ(RaisedBy([&] { TTavikResourceReader r(f); }), "Invalid resource file (invalid signature)");
}
