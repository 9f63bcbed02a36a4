// INI files: our own reader and writer, which keeps the file's order, its
// comments and every key it does not know about. Section and key names
// compare without regard to ASCII case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base.h"

class TTavikIniFile {
public:
  // Reads the file when it exists. With cached updates changes stay in
  // memory until UpdateFile or destruction; otherwise each change is written
  // at once. Files are replaced through a temporary file and a rename.
  explicit TTavikIniFile(std::string fileName, bool cachedUpdates = false);
  // Reads INI text held in memory (a downloaded file); it has no file, so
  // changes stay in memory.
  struct TFromText {};
  TTavikIniFile(TFromText, std::string_view text);
  ~TTavikIniFile();
  TTavikIniFile(const TTavikIniFile&) = delete;
  TTavikIniFile& operator=(const TTavikIniFile&) = delete;

  // False when the file exists but could not be read; such a file is never
  // written over, so nothing in it is lost.
  bool Readable() const { return IsReadable; }
  const std::string& FileName() const { return Path; }

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  // "True"/"False" (also "1"/"0"); def for anything else.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  TStringArray ReadSections() const;
  TStringArray ReadSectionKeys(std::string_view section) const;

  // Each returns false when the change could not be written.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteBool(std::string_view section, std::string_view key, bool value);
  bool DeleteKey(std::string_view section, std::string_view key);
  bool EraseSection(std::string_view section);
  // Writes pending changes; true when there were none or they were written,
  // else Error says why.
  bool UpdateFile();
  bool UpdateFile(std::string& Error);

  std::string Text() const;

private:
  struct TLine {
    std::string Key;    // empty for a comment, blank or unknown line
    std::string Value;
    std::string Raw;    // the line as read, for lines that are not keys
  };
  struct TSection {
    std::string Name;   // empty for the lines before the first section
    std::vector<TLine> Lines;
    bool Added = false;  // created by this object, not read from the file
  };

  void Parse(std::string_view text);
  TSection* FindSection(std::string_view name);
  const TSection* FindSection(std::string_view name) const;
  bool Changed();

  std::string Path;
  bool CachedUpdates;
  bool IsReadable = true;
  bool Dirty = false;
  std::vector<TSection> Sections;
};

// What one line of an INI file holds: a section name, a key or a value.
enum class EIniText : uint8_t { SECTION, NAME, VALUE };

// Returns text when a line of the file keeps it as it is, else raises
// "Invalid setting section|name|value "%s"": a line break anywhere would
// start a line of the writer's choosing (a section of someone else's, say);
// a name with "=", with spaces around it or beginning with ";", "#" or "["
// would read back as another key, a comment or a section, and so would a
// section name holding "[" or "]".
const std::string& CheckedIniText(EIniText what, const std::string& text);

// One operation per call on the file; none raises for the file, but
// INIFileWrite refuses what CheckedIniText refuses.
bool INIFileWrite(const std::string& fileName, const std::string& section, const std::string& key,
                  const std::string& value);
// The stored text, def when absent, empty text on error.
std::string INIFileRead(const std::string& fileName, const std::string& section, const std::string& key,
                        const std::string& def);
// Removes the key, or the whole section when key is empty.
bool INIFileDelete(const std::string& fileName, const std::string& section, const std::string& key);
TStringArray INIFileKeys(const std::string& fileName, const std::string& section);
TStringArray INIFileSections(const std::string& fileName);
