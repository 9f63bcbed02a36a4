/*
 * Keeps parsed include files and plugin dumps in one process-wide list, so that several code
 * insights can share them. A directive is resolved to a path, and Acquire then either counts up a
 * current entry or parses a new one, all under the cache's lock. Includes are matched by file name
 * and by the text of the defines in force at the directive, plugins by file name alone. Callers
 * hand entries back through Release, which only lowers the count; the memory is freed by Purge
 * during a later request.
 */
#include "ide/editor/codeinsight/includes.h"

#include <algorithm>

#include "core/env.h"
#include "core/fs.h"
#include "ide/ide_utils.h"

namespace codeinsight {

namespace {

TCodetoolsIncludes* GIncludes = nullptr;

// Folder of the file holding a directive, searched first.
TStringArray DirectiveFolders(const TPasLexer* lexer) {
  // Text without a file name has no folder of its own to offer.
  if (lexer->FileName().empty()) return {};
  return {TTavikPath::PathExtractDir(lexer->FileName())};
}

std::string ResolveInclude(const TPasLexer* lexer) {
  const std::string name = lexer->DirectiveParamAsFileName();
  return name.empty() ? std::string() : TavikEnv::FindInclude(name, DirectiveFolders(lexer));
}

std::string ResolvePlugin(const TPasLexer* lexer) {
  const std::string name = lexer->DirectiveParamAsFileName();
  return name.empty() ? std::string() : TavikEnv::FindPlugin(name, DirectiveFolders(lexer));
}

bool Holds(const std::vector<std::string>& list, const std::string& path) {
  return std::find(list.begin(), list.end(), path) != list.end();
}

// Releases the lock on every way out.
struct TLockGuard {
  explicit TLockGuard(TCodetoolsIncludes& cache) : Cache(cache) { Cache.Lock(); }
  ~TLockGuard() { Cache.Unlock(); }
  TCodetoolsIncludes& Cache;
};

}  // namespace

bool IsInPluginFolders(const std::string& path) {
  const std::string normalized = TTavikPath::PathNormalize(path);
  // The second test compares the file's own folder with the program folder, so subfolders of the
  // latter do not match. Both sides get a trailing separator to make the comparison independent of
  // how the paths were written.
  return TTavikPath::PathIsInDir(normalized, TavikEnv::PluginsPath) ||
         TTavikPath::PathIncludeTrailingSep(TTavikPath::PathExtractDir(normalized)) ==
             TTavikPath::PathIncludeTrailingSep(TTavikPath::PathNormalize(TavikEnv::TavikPath));
}

// ---- TCodetoolsInclude ----

TCodetoolsInclude::TCodetoolsInclude(const std::string& fileName, const TSaveDefinesRec& inDefines,
                                     std::vector<std::string>* includedFiles)
    : IncludedFiles(includedFiles), InDefines(inDefines) {
  // Must equal the kind GetInclude passes to Acquire; plugins use 2.
  Kind = 1;
  SetFile(fileName);
  // The include starts from the defines of the asking lexer, so its conditionals take the same
  // branches as they would in place.
  GetLexer()->LoadDefines(InDefines);
}

// A nested include becomes a further lexer of this same entry, not a cache entry of its own.
// GetIncludeFor and IsOutdated later find these files through the lexer list.
void TCodetoolsInclude::OnIncludeDirect(TPasLexer* lexer) {
  TCodeParser::OnIncludeDirect(lexer);
  const std::string path = ResolveInclude(lexer);
  if (path.empty() || (IncludedFiles && Holds(*IncludedFiles, path))) return;
  PushLexer(TPasLexer::CreateFromFile(path));
  if (IncludedFiles) IncludedFiles->push_back(path);
}

void TCodetoolsInclude::OnLibraryDirect(TPasLexer* lexer) {
  TCodeParser::OnLibraryDirect(lexer);
  const std::string path = ResolvePlugin(lexer);
  // Only the path is noted here; nothing is loaded while the include is parsed.
  if (!path.empty()) Plugins.push_back(path);
}

std::string TCodetoolsInclude::Hash() {
  // Computed once and kept, so the first call has to come after parsing, when Plugins is complete.
  if (!FIncludeHash) {
    std::string hash = TCodeParser::Hash() + InDefines.Text();
    for (const std::string& plugin : Plugins) hash += plugin + "\n";
    FIncludeHash = std::move(hash);
  }
  return *FIncludeHash;
}

bool TCodetoolsInclude::IsOutdated() const {
  for (int32_t i = 0; i < GetLexerCount(); ++i) {
    const TPasLexer* lexer = GetOwnedLexer(i);
    // Any difference counts, including an older file put back in place. A file that has since been
    // deleted reads as time 0 and so differs from its recorded time.
    if (!lexer->FileName().empty() && CodetoolsFileTime(lexer->FileName()) != lexer->FileTime()) return true;
  }
  return false;
}

TCodetoolsPlugin::TCodetoolsPlugin(const std::string& fileName) {
  Kind = 2;
  // The default constructor leaves this pointer unset, and OnIncludeDirect tests it.
  IncludedFiles = nullptr;
  std::string text;
  if (IsInPluginFolders(fileName))
    text = RunPluginDump(fileName);
  else
    OutputLine("[Codetools] Plugin not dumped (outside the plugin folders): %s", fileName);
  // A plugin that was not dumped still gets a script, an empty one, under its own name.
  SetScript(text, fileName);
}

// ---- TCodetoolsIncludes ----

TCodetoolsInclude* TCodetoolsIncludes::GetIncludeFor(TPasLexer* lexer, std::vector<std::string>& includedFiles) {
  const std::string path = ResolveInclude(lexer);
  if (path.empty() || Holds(includedFiles, path)) return nullptr;
  // The returned entry is already counted for the caller, who owes one Release for it.
  TCodetoolsInclude* entry = GetInclude(lexer->SaveDefines(), &includedFiles, path);
  if (!entry) return nullptr;
  includedFiles.push_back(path);
  // The entry's nested includes are taken too, also when it came from the
  // cache: a later directive for one of them would file its names twice.
  for (int32_t i = 1; i < entry->GetLexerCount(); ++i)
    if (!Holds(includedFiles, entry->GetOwnedLexer(i)->FileName()))
      includedFiles.push_back(entry->GetOwnedLexer(i)->FileName());
  return entry;
}

TCodetoolsInclude* TCodetoolsIncludes::GetInclude(const TSaveDefinesRec& inDefines,
                                                  std::vector<std::string>* includedFiles,
                                                  const std::string& fileName) {
  const std::string defines = inDefines.Text();
  return Acquire(1, fileName, &defines, "[Codetools]: Caching %s",
                 [&] { return std::make_unique<TCodetoolsInclude>(fileName, inDefines, includedFiles); });
}

TCodetoolsInclude* TCodetoolsIncludes::GetPluginFor(TPasLexer* lexer) {
  const std::string path = ResolvePlugin(lexer);
  return path.empty() ? nullptr : GetPlugin(path);
}

TCodetoolsInclude* TCodetoolsIncludes::GetPlugin(const std::string& fileName) {
  return Acquire(2, fileName, nullptr, "[Codetools] Caching %s",
                 [&] { return std::make_unique<TCodetoolsPlugin>(fileName); });
}

TCodetoolsInclude* TCodetoolsIncludes::Acquire(int32_t Kind, const std::string& FileName, const std::string* Defines,
                                              std::string_view CachingLine,
                                              const std::function<std::unique_ptr<TCodetoolsInclude>()>& Make) {
  TLockGuard guard(*this);
  TCodetoolsInclude* chosen = nullptr;
  for (const auto& entry : FEntries) {
    if (entry->Kind != Kind || entry->FileName() != FileName) continue;
    // Entries for the same file under other defines age by one per request; once they reach 35 and
    // nobody holds them, Purge drops them.
    if (Defines != nullptr && entry->InDefines.Text() != *Defines) {
      ++entry->LastUsed;
    } else if (entry->IsOutdated()) {
      // Far above Purge's limit, so a stale entry goes at once if unused, or at a request after
      // its last holder has released it.
      entry->LastUsed = 1000;
    } else if (!chosen) {
      chosen = entry.get();
      chosen->IncRef();
    }
  }
  // Runs after the search, when the chosen entry already has its count raised and cannot be
  // purged.
  Purge();
  if (!chosen) {
    OutputLine(CachingLine, FileName);
    // Parsing happens under the lock, so two threads asking for the same file do not both parse
    // it. If it throws, nothing has been added to the list.
    std::unique_ptr<TCodetoolsInclude> entry = Make();
    entry->Run();
    entry->IncludedFiles = nullptr;  // the asker's list outlives no request
    // RefCount starts at 1, which already stands for this caller. The pointer stays valid when
    // FEntries grows, since the vector moves only the owning pointers.
    chosen = entry.get();
    FEntries.push_back(std::move(entry));
  }
  return chosen;
}

void TCodetoolsIncludes::Release(const std::vector<TCodetoolsInclude*>& list) {
  TLockGuard guard(*this);
  for (TCodetoolsInclude* entry : list) entry->DecRef();
}

// The caller must hold the lock. Walking backwards keeps the indexes still to be visited valid
// after an erase.
void TCodetoolsIncludes::Purge() {
  for (size_t i = FEntries.size(); i-- > 0;) {
    const TCodetoolsInclude& entry = *FEntries[i];
    if (entry.RefCount > 0 || entry.LastUsed < 35) continue;
    OutputLine("Purge include: %s [%d]", entry.FileName(), entry.LastUsed);
    FEntries.erase(FEntries.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

TCodetoolsIncludes* CodetoolsIncludes() { return GIncludes; }

void CreateCodetoolsIncludes() {
  if (!GIncludes) GIncludes = new TCodetoolsIncludes();
}

// Destroys entries whatever their count, so no code insight may still be holding one.
void FreeCodetoolsIncludes() {
  delete GIncludes;
  GIncludes = nullptr;
}

}  // namespace codeinsight
