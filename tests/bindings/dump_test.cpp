// The declaration dump of the script library: the sections this issue's
// units record must equal, byte for byte, the texts of dump.golden, and the
// sections come in the units' order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "core/fs.h"
#include "tests/host/tavikprocess.h"

namespace {

struct TSection {
  std::string Name, Text;
};

std::vector<TSection> DumpSections() {
  char name[] = "/tmp/tavik_dump_XXXXXX";
  ::close(::mkstemp(name));
  const TTavikRun run = RunTavik({"--dumpcompiler", name});
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  const std::string bytes = TTavikFile::FileRead(name);
  ::unlink(name);
  std::vector<TSection> sections;
  for (size_t start = 0, end; start < bytes.size(); start = end + 1) {
    end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string entry = bytes.substr(start, end - start);
    const size_t equals = entry.find('=');
    sections.push_back({entry.substr(0, equals), entry.substr(equals + 1)});
  }
  return sections;
}

// "[Block]" lines open a block; its text is every line up to the next one.
std::vector<TSection> GoldenBlocks() {
  const std::string text = TTavikFile::FileRead(GOLDEN_DUMP);
  std::vector<TSection> blocks;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.size() > 2 && line.front() == '[' && line.back() == ']')
      blocks.push_back({line.substr(1, line.size() - 2), ""});
    else if (!blocks.empty())
      blocks.back().Text += line + "\n";
    start = end + 1;
  }
  return blocks;
}

TEST(LibraryDump, SectionsMatchTheirDeclarationTexts) {
  const std::vector<TSection> sections = DumpSections();
  std::map<std::string, std::string> byName;
  std::vector<std::string> order;
  for (const TSection& s : sections) {
    byName[s.Name] = s.Text;
    order.push_back(s.Name);
  }
  for (const TSection& block : GoldenBlocks()) {
    SCOPED_TRACE(block.Name);
    if (block.Name == "Base") {
      // The compiler's own base items come first; the base unit ends it.
      const std::string& base = byName["Base"];
      ASSERT_GE(base.size(), block.Text.size());
      EXPECT_EQ(base.substr(base.size() - block.Text.size()), block.Text);
    } else if (block.Name == "!Tavik:base") {
      EXPECT_EQ(byName["!Tavik"].substr(0, block.Text.size()), block.Text);
    } else if (block.Name == "!Tavik:kd") {
      // The two kd-tree units, one after the other, among what units
      // without a section record.
      EXPECT_NE(byName["!Tavik"].find(block.Text), std::string::npos);
    } else if (block.Name.starts_with("Target:")) {
      // Texts built from the native enumerations, within the Target section.
      EXPECT_NE(byName["Target"].find(block.Text), std::string::npos);
    } else {
      EXPECT_EQ(byName[block.Name], block.Text);
    }
  }
  // The units' sections in registration order, Base first of them.
  const std::vector<std::string> unitOrder = {"Base",    "!Tavik", "Color Math", "Matrix", "Polygon", "Quad",
                                              "Circle", "Box",    "Point",      "Triangle", "Vector"};
  size_t at = 0;
  for (const std::string& name : order)
    if (at < unitOrder.size() && name == unitOrder[at]) ++at;
  EXPECT_EQ(at, unitOrder.size()) << "sections out of order";
  // Nothing hidden reaches a dump: no "!" section but "!Tavik", no "!" name.
  for (const TSection& s : sections) {
    if (s.Name != "!Tavik") EXPECT_NE(s.Name.front(), '!') << s.Name;
    EXPECT_EQ(s.Text.find("type !"), std::string::npos) << s.Name;
    EXPECT_EQ(s.Text.find("var !"), std::string::npos) << s.Name;
  }
}

}  // namespace
