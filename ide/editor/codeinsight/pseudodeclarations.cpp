/*
 * Fills script templates with the names and types of one array or generic container, parses the
 * text and hands out the declarations found in it. Array requests go from GetArrayHelpers through
 * GetArrayHelperType to GetArrayHelperParser, generic ones from GetGenericMethods through a
 * routine per container to GenericParser. Both end in a process-wide cache that is searched, and
 * on a miss extended, under its own lock. The cache owns the parsers, so pointers to them last
 * until the matching Free routine runs.
 */
#include "ide/editor/codeinsight/pseudodeclarations.h"

#include <atomic>
#include <mutex>

#include "ide/editor/codeinsight/codeinsight.h"

namespace codeinsight {

namespace {

// Kinds of array a helper line belongs to, one bit per EArrayHelperType.
constexpr int32_t S = 1 << ahtDynSingle, M = 1 << ahtDynMulti, O = 1 << ahtDynOrdinal, T = 1 << ahtStatic;

// Mask holds 1 << kind for each array kind that gets the line. S is 2, M is 4, O is 8 and T is 16,
// so S | M | O is 14 and adding T gives 30.
struct TArrayHelperTemplate {
  const char* Line;
  int32_t Mask;
};

// Lines that change the length, such as SetLength and Insert, leave out T because a static array
// has a fixed size. A new entry must stop before the external directive, which ArrayHelperText
// appends.
constexpr TArrayHelperTemplate ArrayHelperTemplates[] = {
    {"procedure <ArrayName>.SetLength(NewLength: Integer);", S | M | O},
    {"property <ArrayName>.Low: Integer;", S | M | O | T},
    {"property <ArrayName>.High: Integer;", S | M | O | T},
    {"property <ArrayName>.Length: Integer;", S | M | O | T},
    {"property <ArrayName>.First: <ArrayElementType>;", S | M | O | T},
    {"property <ArrayName>.Last: <ArrayElementType>;", S | M | O | T},
    {"procedure <ArrayName>.Swap(FromIndex, ToIndex: Integer);", S | M | O | T},
    {"function <ArrayName>.Copy: <ArrayDef>;", S | M | O | T},
    {"function <ArrayName>.CopyRange(StartIndex, EndIndex: Integer): <ArrayDef>;", S | M | O | T},
    {"function <ArrayName>.Random: <ArrayElementType>;", S | M | O | T},
    {"function <ArrayName>.Slice(Start, Stop, Step: Integer): <ArrayDef>;", S | M | O | T},
    {"property <ArrayName>.IsEmpty: Boolean;", S | M | O},
    {"procedure <ArrayName>.Clear;", S | M | O},
    {"property <ArrayName>.Pop: <ArrayElementType>;", S | M | O},
    {"function <ArrayName>.Delete(Index: Integer): <ArrayElementType>;", S | M | O},
    {"procedure <ArrayName>.DeleteRange(StartIndex, EndIndex: Integer);", S | M | O},
    {"function <ArrayName>.Remove(Value: <ArrayElementType>): <ArrayElementType>;", S | O},
    {"procedure <ArrayName>.Insert(Item: <ArrayElementType>; Index: Integer);", S | M | O},
    {"function <ArrayName>.Equals(Other: <ArrayDef>): Boolean;", S | O | T},
    {"function <ArrayName>.Unique: <ArrayDef>;", S | O},
    {"function <ArrayName>.Contains(Value: <ArrayElementType>): Boolean;", S | O | T},
    {"function <ArrayName>.IndexOf(Value: <ArrayElementType>): Integer;", S | O | T},
    {"function <ArrayName>.IndicesOf(Value: <ArrayElementType>): TIntegerArray;", S | O | T},
    {"procedure <ArrayName>.Sort;", S | M | O},
    {"procedure <ArrayName>.Sort(CompareFunc: function(constref L, R: <ArrayElementType>): Integer);", S | M | O},
    {"procedure <ArrayName>.Sort(Weights: TIntegerArray; LowToHigh: Boolean);", S | M | O},
    {"function <ArrayName>.Sorted: <ArrayDef>;", S | M | O},
    {"function <ArrayName>.Sorted(CompareFunc: function(constref L, R: <ArrayElementType>): Integer): <ArrayDef>;",
     S | M | O},
    {"function <ArrayName>.Sorted(Weights: TIntegerArray; LowToHigh: Boolean): <ArrayDef>;", S | M | O},
    {"procedure <ArrayName>.Reverse;", S | M | O | T},
    {"function <ArrayName>.Reversed: <ArrayDef>;", S | M | O | T},
    {"function <ArrayName>.Difference(Other: <ArrayDef>): <ArrayDef>;", S | O},
    {"function <ArrayName>.SymDifference(Other: <ArrayDef>): <ArrayDef>;", S | O},
    {"function <ArrayName>.Intersection(Other: <ArrayDef>): <ArrayDef>;", S | O},
    {"function <ArrayName>.Median: Double;", O},
    {"function <ArrayName>.Mode: <ArrayElementType>;", O},
    {"function <ArrayName>.Min: <ArrayElementType>;", O},
    {"function <ArrayName>.Max: <ArrayElementType>;", O},
    {"function <ArrayName>.Sum: <ArrayElementType>;", O},
    {"function <ArrayName>.Stdev: Double;", O},
    {"function <ArrayName>.Variance: Double;", O},
};

constexpr const char* ArrayBufferTemplate =
    "property <ArrayBufferName>.Count: Integer; external;\n"
    "property <ArrayBufferName>.Items: array of <ValueType>; external;\n"
    "property <ArrayBufferName>.First: <ValueType>; external;\n"
    "property <ArrayBufferName>.Last: <ValueType>; external;\n"
    "property <ArrayBufferName>.Pop: <ValueType>; external;\n"
    "property <ArrayBufferName>.ToArray: array of <ValueType>; external;\n"
    "procedure <ArrayBufferName>.Add(Value: <ValueType>); overload; external;\n"
    "procedure <ArrayBufferName>.Add(Values: array of <ValueType>); overload; external;\n"
    "procedure <ArrayBufferName>.Clear; external;\n"
    "function <ArrayBufferName>.ToString: String; external;\n";

constexpr const char* HeapTemplate =
    "procedure <HeapName>.Push(Value: <ValueType>; Index: Integer); external;\n"
    "property <HeapName>.Pop: record Value: <ValueType>; Index: Integer; end; external;\n"
    "property <HeapName>.Peek: record Value: <ValueType>; Index: Integer; end; external;\n"
    "property <HeapName>.Items: array of record Value: <ValueType>; Index: Integer; end; external;\n"
    "property <HeapName>.Count: Integer; external;\n"
    "procedure <HeapName>.Clear; external;\n"
    "function <HeapName>.ToString: String; external;\n";

// A value that can be read and written takes two declarations: the reader has a result type, the
// writer takes the new value as its last parameter and has none.
constexpr const char* MapTemplate =
    "function <MapName>.Exists(Key: <KeyType>): Boolean; external;\n"
    "property <MapName>.Value(Key: <KeyType>): <ValueType>; external;\n"
    "property <MapName>.Value(Key: <KeyType>; Value: <ValueType>); external;\n"
    "property <MapName>.Count: Integer; external;\n"
    "procedure <MapName>.Clear; external;\n"
    "function <MapName>.IndexOf(Key: <KeyType>): Integer; external;\n"
    "procedure <MapName>.Delete(Key: <KeyType>); external;\n"
    "procedure <MapName>.DeleteIndex(Index: Integer); external;\n"
    "function <MapName>.ToString: String; external;\n"
    "property <MapName>.ValueFromIndex(Index: Integer): <ValueType>; external;\n"
    "property <MapName>.ValueFromIndex(Index: Integer; Value: <ValueType>); external;\n"
    "property <MapName>.KeyFromIndex(Index: Integer): <KeyType>; external;\n"
    "property <MapName>.KeyFromIndex(Index: Integer; Key: <KeyType>); external;\n"
    "property <MapName>.Values: array of <ValueType>; external;\n"
    "property <MapName>.Keys: array of <KeyType>; external;\n"
    "property <MapName>.InvalidVal: <ValueType>; external;\n"
    "property <MapName>.InvalidVal(Value: <ValueType>); external;\n";

// Joined to MapTemplate before any replacement, so it must use the same placeholders.
constexpr const char* StringMapExtraTemplate =
    "procedure <MapName>.Load(FileName: String; Sep: String; StrToValue: function(Str: String): <ValueType>); "
    "external;\n"
    "procedure <MapName>.Save(FileName: String; Sep: String; ValueToStr: function(Value: <ValueType>): String); "
    "external;\n"
    "property <MapName>.CaseSens: Boolean; external;\n"
    "property <MapName>.CaseSens(Value: Boolean); external;\n";

// The search resumes behind the inserted text, so a replacement that contains the placeholder is
// not expanded again. The from text must not be empty, as it would match without end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Decides which arrays get the ahtDynOrdinal helpers such as Sum. The list includes Single and
// Double but not Boolean or Char, whose arrays count as ahtDynSingle.
bool IsNumberName(const std::string& name) {
  static const char* const numbers[] = {"Int8",   "Int16",  "Int32",   "Int64",  "UInt8", "UInt16",
                                        "UInt32", "UInt64", "Integer", "Single", "Double"};
  TDeclaration_Keyword probe(name);
  for (const char* number : numbers)
    if (probe.IsName(number)) return true;
  return false;
}

// Mutex guards both the search and the growth of Parsers. The unique_ptr keeps each parser at its
// address when the vector grows, so a TCodeParser* given out earlier stays valid.
struct TParserCache {
  std::mutex Mutex;
  std::vector<std::unique_ptr<TCodeParser>> Parsers;
};

// Holds TArrayHelperParser objects and nothing else, because GetArrayHelperParser casts the
// entries without a check.
std::atomic<TParserCache*> GArrayHelperParsers{nullptr};
std::atomic<TParserCache*> GGenericParsers{nullptr};

// Made at start-up, or at the first request of a process that skips it.
TParserCache& Cache(std::atomic<TParserCache*>& cache) {
  // The acquire load pairs with the release store below: a thread that sees the pointer also sees
  // the finished cache, without taking the creation lock.
  if (TParserCache* made = cache.load(std::memory_order_acquire)) return *made;
  static std::mutex creating;
  std::lock_guard<std::mutex> guard(creating);
  // Tested again under the lock, because another thread may have made the cache since the first
  // load.
  if (!cache.load(std::memory_order_relaxed)) cache.store(new TParserCache(), std::memory_order_release);
  return *cache.load(std::memory_order_relaxed);
}

// The key doubles as the file name given to SetScript and is read back from the first lexer. The
// text is not compared, so callers must build keys that differ whenever their texts do.
TCodeParser* GenericParser(const std::string& key, const std::string& text) {
  TParserCache& cache = Cache(GGenericParsers);
  std::lock_guard<std::mutex> guard(cache.Mutex);
  for (const auto& parser : cache.Parsers)
    if (parser->GetLexerCount() > 0 && parser->GetOwnedLexer(0)->FileName() == key) return parser.get();
  auto parser = std::make_unique<TCodeParser>();
  parser->SetScript(text, key);
  // Runs with the cache locked, so another thread that wants the same key waits and then finds
  // this parser. The mutex is not recursive: the parse must not request a generic parser itself.
  // Storing comes after Run, so an exception leaves the cache as it was.
  parser->Run();
  cache.Parsers.push_back(std::move(parser));
  return cache.Parsers.back().get();
}

}  // namespace

std::string ArrayHelperText(EArrayHelperType helperType, const std::string& arrayName,
                            const std::string& arrayElementType, const std::string& arrayDef) {
  std::string text;
  // For ahtStatic the tested bit is 1 << 4 = 16: SetLength with mask 14 is skipped, Low with mask
  // 30 is kept. ahtNone tests bit 0, which no line sets, and gives an empty text.
  for (const auto& line : ArrayHelperTemplates)
    if (line.Mask & (1 << helperType)) text += std::string(line.Line) + " external;\n";
  text = ReplaceAll(text, "<ArrayName>", arrayName);
  text = ReplaceAll(text, "<ArrayElementType>", arrayElementType);
  return ReplaceAll(text, "<ArrayDef>", arrayDef);
}

// Only loads the script; the caller must still call Run. The arguments are kept to identify the
// parser in the cache, since the file name is the same for all of them.
TArrayHelperParser::TArrayHelperParser(EArrayHelperType helperType, const std::string& arrayName,
                                       const std::string& arrayElementType, const std::string& arrayDef)
    : HelperType(helperType), ArrayName(arrayName), ArrayElementType(arrayElementType), ArrayDef(arrayDef) {
  SetScript(ArrayHelperText(helperType, arrayName, arrayElementType, arrayDef), "ArrayHelpers");
}

// A dynamic array is classed by its resolved element type: array of array of Integer is
// ahtDynMulti, array of Integer is ahtDynOrdinal, array of String is ahtDynSingle. A static array
// is ahtStatic whatever it holds.
EArrayHelperType GetArrayHelperType(TDeclaration* decl, const TCodeinsight& codeinsight) {
  if (Is<TDeclaration_TypeStaticArray>(decl)) return ahtStatic;
  auto* array = dynamic_cast<TDeclaration_TypeArray*>(decl);
  if (!array) return ahtNone;
  TDeclaration* element = codeinsight.ResolveVarType(array->VarType());
  if (Is<TDeclaration_TypeArray>(element)) return ahtDynMulti;
  if (element && IsNumberName(element->Name())) return ahtDynOrdinal;
  return ahtDynSingle;
}

TDeclarationArray GetArrayHelpers(const TCodeinsight& codeinsight, TDeclaration* decl) {
  if (!decl) return {};
  const std::string elementText = decl->Items.GetTextOfClass(ClassOf<TDeclaration_VarType>());
  if (elementText.empty()) return {};
  const EArrayHelperType helperType = GetArrayHelperType(decl, codeinsight);
  if (helperType == ahtNone) return {};
  const std::string name = decl->Name();
  // An unnamed array has no type name to put in a result, so with Integer elements the Copy line
  // reads "function array.Copy: array of Integer;".
  return GetArrayHelperParser(helperType, name.empty() ? "array" : name, elementText,
                              name.empty() ? "array of " + elementText : name);
}

// All four values form the cache key and are compared exactly, so a name in other letter case gets
// a parser of its own.
TDeclarationArray GetArrayHelperParser(EArrayHelperType helperType, const std::string& arrayName,
                                       const std::string& arrayElementType, const std::string& arrayDef) {
  TParserCache& cache = Cache(GArrayHelperParsers);
  std::lock_guard<std::mutex> guard(cache.Mutex);
  for (const auto& parser : cache.Parsers) {
    const auto* helper = static_cast<const TArrayHelperParser*>(parser.get());
    if (helper->HelperType == helperType && helper->ArrayName == arrayName &&
        helper->ArrayElementType == arrayElementType && helper->ArrayDef == arrayDef)
      return helper->Items().ToArray();
  }
  auto parser = std::make_unique<TArrayHelperParser>(helperType, arrayName, arrayElementType, arrayDef);
  parser->Run();
  cache.Parsers.push_back(std::move(parser));
  return cache.Parsers.back()->Items().ToArray();
}

TCodeParser* GetGenericArrayBufferParser(const std::string& name, const std::string& valueType) {
  const std::string text = ReplaceAll(ReplaceAll(ArrayBufferTemplate, "<ArrayBufferName>", name.empty() ? "TArrayBuffer" : name),
                                      "<ValueType>", valueType);
  // The key takes the name as passed, even when it is empty and the text uses the default. The
  // prefix keeps a buffer and a heap of the same value type apart.
  return GenericParser("!GenericArrayBuffer::" + name + "::" + valueType, text);
}

TCodeParser* GetGenericHeapParser(const std::string& name, const std::string& valueType) {
  const std::string text =
      ReplaceAll(ReplaceAll(HeapTemplate, "<HeapName>", name.empty() ? "THeap" : name), "<ValueType>", valueType);
  return GenericParser("!GenericHeap::" + name + "::" + valueType, text);
}

TCodeParser* GetGenericMapParser(const std::string& name, const std::string& keyType, const std::string& valueType) {
  std::string text = ReplaceAll(MapTemplate, "<MapName>", name.empty() ? "TMap" : name);
  text = ReplaceAll(ReplaceAll(text, "<KeyType>", keyType), "<ValueType>", valueType);
  // An empty name with String and Integer gives the key "!GenericMap::::String, Integer" and
  // declarations for TMap.
  return GenericParser("!GenericMap::" + name + "::" + keyType + ", " + valueType, text);
}

TCodeParser* GetGenericStringMapParser(const std::string& name, const std::string& valueType) {
  std::string text =
      ReplaceAll(std::string(MapTemplate) + StringMapExtraTemplate, "<MapName>", name.empty() ? "TStringMap" : name);
  // The key type is fixed to String, so it is left out of the cache key.
  text = ReplaceAll(ReplaceAll(text, "<KeyType>", "String"), "<ValueType>", valueType);
  return GenericParser("!GenericStringMap::" + name + "::" + valueType, text);
}

TDeclarationArray GetGenericMethods(TDeclaration* decl) {
  auto* generic = dynamic_cast<TDeclaration_TypeGeneric*>(decl);
  if (!generic) return {};
  const TDeclaration* specialize = generic->Specialize();
  const TDeclarationArray params = generic->Params();
  if (!specialize || params.empty()) return {};
  // SymbolKey uppercases the name, so the literals below must be uppercase. An unknown container
  // or a wrong parameter count, such as TMap with one, leaves parser null and gives an empty list.
  const std::string g = SymbolKey(specialize->Text());
  const std::string name = generic->Name();
  TCodeParser* parser = nullptr;
  if (g == "TSTRINGMAP" && params.size() == 1)
    parser = GetGenericStringMapParser(name, params[0]->Text());
  else if (g == "TMAP" && params.size() == 2)
    parser = GetGenericMapParser(name, params[0]->Text(), params[1]->Text());
  else if (g == "THEAP" && params.size() == 1)
    parser = GetGenericHeapParser(name, params[0]->Text());
  else if (g == "TARRAYBUFFER" && params.size() == 1)
    parser = GetGenericArrayBufferParser(name, params[0]->Text());
  return parser ? parser->Items().ToArray() : TDeclarationArray();
}

void CreateArrayHelperParsers() { Cache(GArrayHelperParsers); }
// The exchange takes the pointer out before the delete, so a second call deletes null, which does
// nothing, and a later request starts a new cache.
void FreeArrayHelperParsers() { delete GArrayHelperParsers.exchange(nullptr); }
void CreateGenericParsers() { Cache(GGenericParsers); }
void FreeGenericParsers() { delete GGenericParsers.exchange(nullptr); }

}  // namespace codeinsight
