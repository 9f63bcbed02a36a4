#include "host/scripthooks.h"

#include <algorithm>
#include <cctype>

#include "core/env.h"
#include "core/fs.h"

#ifndef TAVIK_COMMIT
#define TAVIK_COMMIT "0000000"
#endif

namespace {

// A script string literal: a quote in a path must not end the literal and
// change the code.
std::string Quoted(const std::string& text) {
  std::string result = "'";
  for (char c : text) {
    result += c;
    if (c == '\'') result += '\'';
  }
  return result + "'";
}

// The file name without folder and extension, in lower case, which is how
// a plugin's requested name and its file are compared.
std::string PluginKey(const std::string& name) {
  std::string key = TTavikPath::PathExtractNameWithoutExt(name);
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
  return key;
}

std::string LoadedPlugin(const TStringArray& loaded, const std::string& name) {
  for (const std::string& plugin : loaded)
    if (PluginKey(plugin) == PluginKey(name)) return plugin;
  return "";
}

}  // namespace

const char* TavikCommit() { return TAVIK_COMMIT; }

TStringArray SourceFolder(const TNoltPreprocessor* preprocessor) {
  const TNoltTokenizerBase* tokenizer = preprocessor->Tokenizer();
  if (tokenizer == nullptr || tokenizer->FileName.empty()) return {};
  return {TTavikPath::PathExtractDir(tokenizer->FileName)};
}

void InstallScriptHooks(TNoltPreprocessor& preprocessor, const TScriptHookSettings& settings) {
  const auto loadedNow = settings.LoadedPlugins;
  auto loadedPlugins = [loadedNow] { return loadedNow ? loadedNow() : TStringArray{}; };
  const auto fileOf = settings.LoadedPluginFile;
  auto loadedFile = [loadedPlugins, fileOf](const std::string& name) {
    return fileOf ? fileOf(name) : LoadedPlugin(loadedPlugins(), name);
  };
  for (const char* name : {"FINDLIB", "LOADEDLIB", "LOADEDLIBS", "TAVIKCOMMIT"})
    preprocessor.addPreprocessorMacro(
        name, [loadedPlugins, loadedFile](TNoltPreprocessor* sender, const std::string& macro,
                                          const std::string& argument, std::string& value) {
          if (macro == "FINDLIB") {
            value = Quoted(TavikEnv::FindPlugin(argument, SourceFolder(sender)));
          } else if (macro == "LOADEDLIB") {
            value = Quoted(loadedFile(argument));
          } else if (macro == "LOADEDLIBS") {
            std::string list;
            for (const std::string& plugin : loadedPlugins()) list += (list.empty() ? "" : ", ") + Quoted(plugin);
            value = "TStringArray([" + list + "])";
          } else {
            value = Quoted(TavikCommit());
          }
          return true;
        });
  for (const char* name : {"LOADEDLIB", "FINDLIB"})
    preprocessor.addPreprocessorFunction(
        name, [loadedFile](TNoltPreprocessor* sender, const std::string& function, const std::string& argument,
                           std::string& value) {
          const bool found = function == "LOADEDLIB" ? !loadedFile(argument).empty()
                                                     : !TavikEnv::FindPlugin(argument, SourceFolder(sender)).empty();
          value = found ? "True" : "False";
          return true;
        });
  preprocessor.OnFindFile = [](TNoltPreprocessor* sender, std::string& fileName) {
    std::string found = TavikEnv::FindInclude(fileName, SourceFolder(sender));
    if (!found.empty()) fileName = found;
  };
  if (settings.Headless) preprocessor.addBaseDefine("TAVIKHEADLESS");
}
