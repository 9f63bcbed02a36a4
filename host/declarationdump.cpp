#include "host/declarationdump.h"

#include "core/fs.h"
#include "core/script_pluginloader.h"
#include "core/vartype_string.h"
#include "host/scriptplugin.h"

std::string CompilerDumpBytes(const std::vector<TScriptCompiler::TDumpItem>& items) {
  struct TSection {
    std::string Name;
    std::string Text;
  };
  std::vector<TSection> sections;
  for (const TScriptCompiler::TDumpItem& item : items) {
    TSection* section = nullptr;
    for (TSection& s : sections)
      if (StringEquals(s.Name, item.Section, false)) section = &s;
    if (section == nullptr) section = &sections.emplace_back();
    section->Name = item.Section;
    section->Text += item.Text + "\n";
  }
  std::string bytes;
  for (const TSection& s : sections) {
    bytes += s.Name + "=" + s.Text;
    bytes += '\0';
  }
  return bytes;
}

std::string PluginDumpBytes(const TStringArray& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\n";
  return bytes;
}

void WriteDumpFile(const std::string& fileName, const std::string& bytes) {
  std::string reason;
  if (!TTavikFile::FileWriteAtomic(fileName, bytes, reason))
    RaiseTavikException("Cannot write the dump file \"%s\": %s", fileName, reason);
}

void DumpPlugin(const std::string& plugin, const std::string& fileName) {
  // The same names a script's LOADLIB may use: code insight asks for the
  // plugins the script names.
  if (!IsPluginName(plugin)) RaiseTavikException("Invalid plugin name \"%s\"", plugin);
  // Kept for the rest of the process: detaching is for plugins a script ran.
  static TTavikScriptPlugin* const loaded = new TTavikScriptPlugin(plugin, {});
  WriteDumpFile(fileName, PluginDumpBytes(loaded->Dump()));
}
