// The cache of parsed include files and plugin declarations, shared by every
// code-insight object in the process: an include is parsed once per set of
// defines, a plugin once per file version. Entries in use are counted and
// never freed; stale ones are purged when a request comes by.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/threading.h"
#include "ide/editor/codeinsight/codeparser.h"

namespace codeinsight {

class TCodetoolsInclude : public TCodeParser {
public:
  // IncludedFiles (may be null) is the asking code insight's list, used
  // only while the include is parsed.
  TCodetoolsInclude(const std::string& fileName, const TSaveDefinesRec& inDefines, std::vector<std::string>* includedFiles);

  void OnIncludeDirect(TPasLexer* lexer) override;
  void OnLibraryDirect(TPasLexer* lexer) override;
  std::string Hash() override;
  bool IsOutdated() const;
  const std::vector<std::string>& GetPlugins() const { return Plugins; }
  std::string FileName() const { return GetLexerCount() > 0 ? GetOwnedLexer(0)->FileName() : std::string(); }
  void IncRef() { ++RefCount; }
  void DecRef() { --RefCount; }

  std::vector<std::string>* IncludedFiles;
  std::vector<std::string> Plugins;
  TSaveDefinesRec InDefines;
  int32_t RefCount = 1;
  int32_t LastUsed = 0;

protected:
  TCodetoolsInclude() = default;

private:
  std::optional<std::string> FIncludeHash;
};

class TCodetoolsPlugin : public TCodetoolsInclude {
public:
  // Dumps the plugin only when it lies in the program's plugin folders:
  // dumping loads the library, and a library that merely sits beside an
  // edited script must not run code because the script names it.
  explicit TCodetoolsPlugin(const std::string& fileName);
};

// True for files in the Plugins folder or directly in the program folder.
bool IsInPluginFolders(const std::string& path);

class TCodetoolsIncludes {
public:
  TCodetoolsInclude* GetIncludeFor(TPasLexer* lexer, std::vector<std::string>& includedFiles);
  TCodetoolsInclude* GetInclude(const TSaveDefinesRec& inDefines, std::vector<std::string>* includedFiles,
                                const std::string& fileName);
  TCodetoolsInclude* GetPluginFor(TPasLexer* lexer);
  TCodetoolsInclude* GetPlugin(const std::string& fileName);
  void Release(const std::vector<TCodetoolsInclude*>& list);

  // For the cache window: hold the lock while reading Entries.
  void Lock() { FLock.Enter(); }
  void Unlock() { FLock.Leave(); }
  const std::vector<std::unique_ptr<TCodetoolsInclude>>& Entries() const { return FEntries; }

private:
  // The current cached entry of Kind for FileName (parsed with Defines, when
  // given), counted once more; else a new one made by Make and parsed, its
  // caching told by CachingLine.
  TCodetoolsInclude* Acquire(int32_t Kind, const std::string& FileName, const std::string* Defines,
                             std::string_view CachingLine,
                             const std::function<std::unique_ptr<TCodetoolsInclude>()>& Make);
  void Purge();

  TEnterableLock FLock;
  std::vector<std::unique_ptr<TCodetoolsInclude>> FEntries;
};

// The process's cache: start-up stage 0 to stage 3 ("CodetoolsIncludes").
TCodetoolsIncludes* CodetoolsIncludes();
void CreateCodetoolsIncludes();
void FreeCodetoolsIncludes();

}  // namespace codeinsight
