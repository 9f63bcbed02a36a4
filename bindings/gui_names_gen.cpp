// Build tool: writes the source of GuiUnitNames (bindings/gui_loader.h)
// from what the GUI units really declare. It registers the whole script
// library on a dump-mode compiler, the GUI units linked in, and reads the
// declaration texts each GUI unit recorded: every global name, and every
// type a member was added to. Names a GUI unit shares with the rest of the
// library (an overload, a member of a type declared elsewhere) would open
// the GUI library for scripts that use only the other meaning; they are
// printed as warnings.
//   gui_names_gen OUTPUT.cpp
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "bindings/gui_units.h"
#include "bindings/imports.h"
#include "host/script.h"

namespace {

struct TUnitNames {
  std::set<std::string> Globals, Owners;
};

std::array<TUnitNames, GuiUnitCount> Units;
// Global names declared outside the GUI units, and the types they declare.
std::set<std::string> OtherGlobals;

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// The declared name of a dump text ("type TLazForm = ...", "property
// TLazForm.Caption: String; external;"), with the owner type before a dot.
// Plain enumerations "(a, b)" declare their elements as globals too.
void NamesOf(const std::string& text, std::set<std::string>& globals, std::set<std::string>* owners) {
  size_t at = 0;
  auto word = [&] {
    while (at < text.size() && text[at] == ' ') ++at;
    const size_t start = at;
    while (at < text.size() && IsNameChar(text[at])) ++at;
    return text.substr(start, at - start);
  };
  std::string name = word();
  for (const char* keyword : {"type", "var", "const", "function", "procedure", "property", "operator"})
    if (name == keyword) {
      name = word();
      break;
    }
  if (name.empty()) return;
  const size_t dot = name.find('.');
  if (dot != std::string::npos) {
    if (owners != nullptr) owners->insert(name.substr(0, dot));
    return;
  }
  globals.insert(name);
  const size_t open = text.find_first_not_of(' ', text.find('=') == std::string::npos ? text.size() : text.find('=') + 1);
  if (open != std::string::npos && text.compare(0, 5, "type ") == 0 && text[open] == '(') {
    at = open + 1;
    for (std::string element = word(); !element.empty(); element = word()) {
      globals.insert(element);
      while (at < text.size() && (text[at] == ',' || text[at] == ' ')) ++at;
    }
  }
}

size_t RecordedSoFar(TTavikScript& script) { return script.Compiler()->DumpItems().size(); }

void ReadSince(TTavikScript& script, size_t from, TUnitNames* unit) {
  const auto& items = script.Compiler()->DumpItems();
  for (size_t i = from; i < items.size(); ++i)
    if (unit != nullptr) NamesOf(items[i].Text, unit->Globals, &unit->Owners);
    else NamesOf(items[i].Text, OtherGlobals, nullptr);
}

size_t OthersFrom = 0;

void Record(TTavikScript& script, EGuiUnit unit, void (*declare)(TTavikScript&)) {
  ReadSince(script, OthersFrom, nullptr);
  const size_t from = RecordedSoFar(script);
  declare(script);
  ReadSince(script, from, &Units[static_cast<int>(unit)]);
  OthersFrom = RecordedSoFar(script);
}

const char* const UnitNames[] = {
#define TAVIK_GUI_UNIT_NAME(unit) #unit,
    TAVIK_GUI_UNITS(TAVIK_GUI_UNIT_NAME)
#undef TAVIK_GUI_UNIT_NAME
};

std::string SourceText() {
  std::set<std::string> guiGlobals;
  for (const TUnitNames& unit : Units) guiGlobals.insert(unit.Globals.begin(), unit.Globals.end());
  std::string text =
      "// Generated at build time by gui_names_gen from the GUI units' declarations.\n"
      "#include \"bindings/gui_loader.h\"\n\n"
      "std::span<const std::string_view> GuiUnitNames(EGuiUnit unit) {\n"
      "  switch (unit) {\n";
  for (int i = 0; i < GuiUnitCount; ++i) {
    std::set<std::string> names = Units[i].Globals;
    for (const std::string& owner : Units[i].Owners) {
      names.insert(owner);
      if (!guiGlobals.contains(owner))
        std::fprintf(stderr, "gui_names_gen: warning: %s adds members to %s, a type of another unit\n", UnitNames[i],
                     owner.c_str());
    }
    for (const std::string& name : Units[i].Globals)
      if (OtherGlobals.contains(name))
        std::fprintf(stderr, "gui_names_gen: warning: %s declares %s, a name of another unit too\n", UnitNames[i],
                     name.c_str());
    text += std::string("    case EGuiUnit::") + UnitNames[i] + ": {\n      static constexpr std::string_view names[] = {";
    size_t column = 100;  // the first name starts a line
    for (const std::string& name : names) {
      if (column + name.size() > 100) {
        text += "\n         ";
        column = 9;
      }
      text += " \"" + name + "\",";
      column += name.size() + 4;
    }
    text += "\n      };\n      return names;\n    }\n";
  }
  return text + "  }\n  return {};\n}\n";
}

}  // namespace

#define TAVIK_GUI_UNIT_RECORD(unit) \
  void Import##unit(TTavikScript& script) { Record(script, EGuiUnit::unit, &Declare##unit); }
TAVIK_GUI_UNITS(TAVIK_GUI_UNIT_RECORD)
#undef TAVIK_GUI_UNIT_RECORD

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gui_names_gen OUTPUT.cpp\n");
    return 2;
  }
  const std::string output = argv[1];
  const std::string dump = output + ".dump";
  SetScriptImports(&RegisterScriptImports);
  TTavikScript script;
  try {
    script.DumpCompiler(dump);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gui_names_gen: %s\n", e.what());
    return 1;
  }
  ::unlink(dump.c_str());
  ReadSince(script, OthersFrom, nullptr);  // the units after the last GUI unit
  const std::string text = SourceText();
  // Left as it is when nothing changed: what compiles it is not built again.
  std::ifstream in(output, std::ios::binary);
  const std::string before{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.is_open() && before == text) return 0;
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << text;
  return out.good() ? 0 : 1;
}
