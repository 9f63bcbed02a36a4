/*
 * Reads an INI text into a list of sections, each a list of lines, looks values up or edits them
 * there, and writes the list back as text. Lines that are not key lines keep their raw text, so
 * comments and blank lines outlive an edit. An edit marks the object dirty and then either writes
 * the file at once or, with cached updates, leaves that to a later UpdateFile or the destructor.
 * The free functions at the end do one whole operation per call and turn file errors into a plain
 * result.
 */
#include "core/ini.h"

#include <algorithm>
#include <cctype>

#include "core/fs.h"
#include "core/vartype_string.h"

namespace {

bool SameName(std::string_view a, std::string_view b) { return StringEquals(a, b, false); }

}  // namespace

TTavikIniFile::TTavikIniFile(std::string fileName, bool cachedUpdates)
    : Path(std::move(fileName)), CachedUpdates(cachedUpdates) {
  // Entry 0 has no name and takes the lines before the first header. Lookups and EraseSection
  // start at index 1 and rely on it being there, so both constructors add it before anything else.
  Sections.push_back({});
  if (!TTavikPath::PathExists(Path)) return;
  const std::string text = TTavikFile::FileRead(Path);
  // Empty text from a file whose size is not 0 means the read failed. Edits are then refused, as
  // writing back would replace the real content with nearly nothing.
  if (text.empty() && TTavikFile::FileSize(Path) != 0) {
    IsReadable = false;
    return;
  }
  Parse(text);
}

TTavikIniFile::TTavikIniFile(TFromText, std::string_view text) : CachedUpdates(true) {
  Sections.push_back({});
  Parse(text);
}

// Writes what is still pending, but the result is lost here; a caller that must know of a failure
// calls UpdateFile first.
TTavikIniFile::~TTavikIniFile() { UpdateFile(); }

void TTavikIniFile::Parse(std::string_view text) {
  for (const std::string& raw : StringSplitLines(text)) {
    const std::string line = StringTrim(raw);
    // Tested before the search for "=", so "[a=b]" is a section and not a key. A repeated header
    // gets an entry of its own, and FindSection returns the first one.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      Sections.push_back({StringTrim(std::string_view(line).substr(1, line.size() - 2)), {}, false});
      continue;
    }
    const size_t eq = line.find('=');
    const bool comment = !line.empty() && (line[0] == ';' || line[0] == '#');
    std::string key = eq == std::string::npos ? std::string() : StringTrim(std::string_view(line).substr(0, eq));
    if (comment || key.empty()) {
      Sections.back().Lines.push_back({"", "", raw});
    } else {
      // Only the first "=" splits: "a = b = c" gives key "a" and value "b = c". The raw text is
      // not kept, so the line is written back as "a=b = c".
      Sections.back().Lines.push_back({std::move(key), StringTrim(std::string_view(line).substr(eq + 1)), ""});
    }
  }
}

// The pointer goes into Sections and is no longer valid once a section is added or erased.
TTavikIniFile::TSection* TTavikIniFile::FindSection(std::string_view name) {
  for (size_t i = 1; i < Sections.size(); ++i)
    if (SameName(Sections[i].Name, name)) return &Sections[i];
  return nullptr;
}

const TTavikIniFile::TSection* TTavikIniFile::FindSection(std::string_view name) const {
  return const_cast<TTavikIniFile*>(this)->FindSection(name);
}

bool TTavikIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool TTavikIniFile::ValueExists(std::string_view section, std::string_view key) const {
  const TSection* s = FindSection(section);
  return s && std::any_of(s->Lines.begin(), s->Lines.end(), [&](const TLine& l) { return SameName(l.Key, key); });
}

std::string TTavikIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  if (const TSection* s = FindSection(section)) {
    for (const TLine& l : s->Lines)
      if (!l.Key.empty() && SameName(l.Key, key)) return l.Value;
  }
  return std::string(def);
}

// Anything but the four accepted spellings, such as "yes" or an empty value, gives def, just as a
// missing key does.
bool TTavikIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  const std::string v = ReadString(section, key, "");
  if (SameName(v, "True") || v == "1") return true;
  if (SameName(v, "False") || v == "0") return false;
  return def;
}

TStringArray TTavikIniFile::ReadSections() const {
  TStringArray names;
  for (size_t i = 1; i < Sections.size(); ++i) names.push_back(Sections[i].Name);
  return names;
}

TStringArray TTavikIniFile::ReadSectionKeys(std::string_view section) const {
  TStringArray keys;
  if (const TSection* s = FindSection(section)) {
    for (const TLine& l : s->Lines)
      if (!l.Key.empty()) keys.push_back(l.Key);
  }
  return keys;
}

bool TTavikIniFile::Changed() {
  Dirty = true;
  return CachedUpdates || UpdateFile();
}

bool TTavikIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  if (!IsReadable || StringTrim(key).empty()) return false;
  TSection* s = FindSection(section);
  if (s == nullptr) {
    Sections.push_back({std::string(section), {}, true});
    s = &Sections.back();
  }
  auto it = std::find_if(s->Lines.begin(), s->Lines.end(), [&](const TLine& l) { return SameName(l.Key, key); });
  if (it != s->Lines.end()) {
    it->Value = std::string(value);
  } else {
    // After the section's last key, so comments and blank lines that close
    // the section stay where they were.
    auto lastKey = std::find_if(s->Lines.rbegin(), s->Lines.rend(), [](const TLine& l) { return !l.Key.empty(); });
    // The base of a reverse iterator is the position just after its element. With lines "a=1",
    // "b=2" and a blank one, the new key goes in at index 2, before the blank; without any key it
    // goes to the section's start.
    s->Lines.insert(lastKey.base(), {std::string(key), std::string(value), ""});
  }
  return Changed();
}

bool TTavikIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  return WriteString(section, key, value ? "True" : "False");
}

// Removes every line with that key, whereas WriteString changes just the first. A missing section
// or key counts as success and leaves the file unwritten.
bool TTavikIniFile::DeleteKey(std::string_view section, std::string_view key) {
  if (!IsReadable) return false;
  TSection* s = FindSection(section);
  if (s == nullptr) return true;
  auto it = std::remove_if(s->Lines.begin(), s->Lines.end(), [&](const TLine& l) { return !l.Key.empty() && SameName(l.Key, key); });
  if (it == s->Lines.end()) return true;
  s->Lines.erase(it, s->Lines.end());
  return Changed();
}

bool TTavikIniFile::EraseSection(std::string_view section) {
  if (!IsReadable) return false;
  auto it = std::remove_if(Sections.begin() + 1, Sections.end(), [&](const TSection& s) { return SameName(s.Name, section); });
  if (it == Sections.end()) return true;
  Sections.erase(it, Sections.end());
  return Changed();
}

std::string TTavikIniFile::Text() const {
  std::string out;
  for (size_t i = 0; i < Sections.size(); ++i) {
    const TSection& s = Sections[i];
    if (i > 0) {
      // A section this file adds gets a blank line in front, as people write
      // them; sections read from the file keep their layout.
      if (s.Added && !out.empty() && !out.ends_with("\n\n")) out += '\n';
      out += '[' + s.Name + "]\n";
    }
    for (const TLine& l : s.Lines) out += (l.Key.empty() ? l.Raw : l.Key + '=' + l.Value) + '\n';
  }
  return out;
}

bool TTavikIniFile::UpdateFile() {
  std::string error;
  return UpdateFile(error);
}

bool TTavikIniFile::UpdateFile(std::string& Error) {
  // Nothing to write is a success, which also covers an object built from text, as it has no path.
  // After a failed write Dirty stays set, so the next call tries again.
  if (!Dirty || Path.empty()) return true;
  if (!TTavikFile::FileWriteAtomic(Path, Text(), Error)) return false;
  Dirty = false;
  return true;
}

// Refuses text that Parse would read back as something else: name "a=b" with value "c" would be
// written "a=b=c" and return as key "a" with value "b=c". The result refers to the argument itself
// and lives no longer than it.
const std::string& CheckedIniText(EIniText what, const std::string& text) {
  // Indexed by EIniText, so the order must follow the enum's.
  static const char* const names[] = {"section", "name", "value"};
  const bool breaks = text.find_first_of("\r\n") != std::string::npos;
  const bool spaced = !text.empty() && (std::isspace(static_cast<unsigned char>(text.front())) ||
                                        std::isspace(static_cast<unsigned char>(text.back())));
  bool bad = breaks;
  switch (what) {
    case EIniText::SECTION: bad = bad || text.find_first_of("[]") != std::string::npos; break;
    case EIniText::NAME:
      bad = bad || spaced || text.find('=') != std::string::npos ||
            (!text.empty() && (text[0] == ';' || text[0] == '#' || text[0] == '['));
      break;
    case EIniText::VALUE: break;
  }
  if (bad) RaiseTavikException("Invalid setting %s \"%s\"", names[static_cast<int>(what)], text);
  return text;
}

bool INIFileWrite(const std::string& fileName, const std::string& section, const std::string& key,
                  const std::string& value) {
  // These checks stand outside the try block so that their exception reaches the caller, while
  // later failures become false.
  CheckedIniText(EIniText::SECTION, section);
  CheckedIniText(EIniText::NAME, key);
  CheckedIniText(EIniText::VALUE, value);
  try {
    // Taken before the file is read, so that no other holder of the lock can change it between
    // reading and writing. The ini object is destroyed first, so a write from its destructor still
    // happens under the lock.
    const TTavikFileUpdateLock lock(fileName);
    TTavikIniFile ini(fileName);
    return ini.WriteString(section, key, value);
  } catch (...) {
    return false;
  }
}

std::string INIFileRead(const std::string& fileName, const std::string& section, const std::string& key,
                        const std::string& def) {
  try {
    TTavikIniFile ini(fileName);
    // A missing file gives def, but one that exists and can't be read gives an empty string.
    return ini.Readable() ? ini.ReadString(section, key, def) : std::string();
  } catch (...) {
    return {};
  }
}

bool INIFileDelete(const std::string& fileName, const std::string& section, const std::string& key) {
  try {
    const TTavikFileUpdateLock lock(fileName);
    TTavikIniFile ini(fileName);
    // An empty key erases the whole section.
    return key.empty() ? ini.EraseSection(section) : ini.DeleteKey(section, key);
  } catch (...) {
    return false;
  }
}

TStringArray INIFileKeys(const std::string& fileName, const std::string& section) {
  try {
    return TTavikIniFile(fileName).ReadSectionKeys(section);
  } catch (...) {
    return {};
  }
}

TStringArray INIFileSections(const std::string& fileName) {
  try {
    return TTavikIniFile(fileName).ReadSections();
  } catch (...) {
    return {};
  }
}
