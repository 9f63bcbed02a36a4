#include "host/scriptcontainers.h"

#include <cstring>
#include <string>
#include <vector>

#include "bindings/binding.h"
#include "engine/foundation/nlstrings.h"
#include "engine/types/nlvartypes_array.h"
#include "host/scriptcompiler.h"

namespace {

constexpr const char* RangeCheckBody =
    "raise Format(\"Index %d out of range (Low:0, High:%d)\", [Index, Self.FCount - 1]);";

#define TAVIK_DELETE_INDEX(entrySize)                                          \
  "if (Index < 0) or (Index >= FCount) then\n"                                 \
  "  RangeCheckException(Index);\n"                                            \
  "\n"                                                                         \
  "FItems[Index] := [];\n"                                                     \
  "if (Index < FCount - 1) then\n"                                             \
  "begin\n"                                                                    \
  "  Move(FItems[Index + 1], FItems[Index], (FCount - Index - 1) * " entrySize \
  ");\n"                                                                       \
  "  FillMem(FItems[FCount - 1], " entrySize                                   \
  ", 0);\n"                                                                    \
  "end;\n"                                                                     \
  "Dec(FCount);"

#define TAVIK_INDEX_CHECK                      \
  "if (Index < 0) or (Index >= FCount) then\n" \
  "  RangeCheckException(Index);\n"

constexpr const char* DeleteByKey =
    "var i := IndexOf(Key);\n"
    "if (i > -1) then\n"
    "  DeleteIndex(i);";
constexpr const char* ValuesBody =
    "SetLength(Result, FCount);\n"
    "var i: Int32;\n"
    "for i := 0 to FCount - 1 do\n"
    "  Result[i] := FItems[i].Value;";
constexpr const char* KeysBody =
    "SetLength(Result, FCount);\n"
    "var i: Int32;\n"
    "for i := 0 to FCount - 1 do\n"
    "  Result[i] := FItems[i].Key;";

// Rows the maps share (the heap shares the first and the count rows).
constexpr TGeneratedMethod RangeCheckRow = {"RangeCheckException", false, false, "Index: I", 0, RangeCheckBody};
constexpr TGeneratedMethod ValueFromIndexReadRow = {
    "ValueFromIndex", true, false, "Index: I", 'V', TAVIK_INDEX_CHECK "Result := FItems[Index].Value;"};
constexpr TGeneratedMethod ValueFromIndexWriteRow = {
    "ValueFromIndex", true, false, "Index: I; Val: V", 0, TAVIK_INDEX_CHECK "FItems[Index].Value := Val;"};
constexpr TGeneratedMethod KeyFromIndexReadRow = {
    "KeyFromIndex", true, false, "Index: I", 'K', TAVIK_INDEX_CHECK "Result := FItems[Index].Key;"};
constexpr TGeneratedMethod CountReadRow = {"Count", true, false, "", 'I', "Result := FCount;"};
constexpr TGeneratedMethod ClearCountRow = {"Clear", false, false, "", 0, "FCount := 0;"};
constexpr TGeneratedMethod InvalidValReadRow = {"InvalidVal", true, false, "", 'V', "Result := FInvalidVal;"};
constexpr TGeneratedMethod InvalidValWriteRow = {"InvalidVal",      true, false,
                                                 "constref Val: V", 0,    "FInvalidVal := Val;"};
constexpr TGeneratedMethod ValuesReadRow = {"Values", true, false, "", 'A', ValuesBody};

// Type letters of the tables: K key, V value, I Int32, B Boolean, S String,
// A array of V, a array of K (TStringArray for the string map), T the
// entry type, Y the entry (heap) or element (buffer) array, F the string
// map's StrToValue and G its ValueToStr.
const TGeneratedMethod MapMethods[] = {
    RangeCheckRow,
    {"Value", true, false, "constref AKey: K; constref AValue: V", 0,
     "var i: Int32;\n"
     "for i := 0 to FCount - 1 do\n"
     "  if (FItems[i].Key = AKey) then\n"
     "  begin\n"
     "    FItems[i].Value := AValue;\n"
     "    Exit;\n"
     "  end;\n"
     "\n"
     "if (FCount >= Length(FItems)) then\n"
     "  SetLength(FItems, 4 + (Length(FItems) * 2));\n"
     "FItems[FCount].Key := AKey;\n"
     "FItems[FCount].Value := AValue;\n"
     "Inc(FCount);"},
    {"Value", true, false, "constref AKey: K", 'V',
     "var i: Int32;\n"
     "for i := 0 to FCount - 1 do\n"
     "  if (FItems[i].Key = AKey) then\n"
     "    Exit(FItems[i].Value);\n"
     "\n"
     "  Result := FInvalidVal;"},
    ValueFromIndexReadRow,
    ValueFromIndexWriteRow,
    KeyFromIndexReadRow,
    {"KeyFromIndex", true, false, "Index: I; constref Key: K", 0, TAVIK_INDEX_CHECK "FItems[Index].Key := Key;"},
    CountReadRow,
    ClearCountRow,
    InvalidValReadRow,
    InvalidValWriteRow,
    {"IndexOf", false, false, "constref AKey: K", 'I',
     "var i: Int32;\n"
     "for i := 0 to FCount - 1 do\n"
     "  if (FItems[i].Key = AKey) then\n"
     "   Exit(i);\n"
     "Result := -1;"},
    {"Exists", false, false, "constref AKey: K", 'B',
     "var i: Int32;\n"
     "for i := 0 to FCount - 1 do\n"
     "  if (FItems[i].Key = AKey) then\n"
     "   Exit(True);"},
    {"DeleteIndex", false, false, "Index: I", 0, TAVIK_DELETE_INDEX("SizeOf(FItems[0])")},
    {"Delete", false, false, "constref Key: K", 0, DeleteByKey},
    ValuesReadRow,
    {"Keys", true, false, "", 'a', KeysBody},
    {"ToString", false, false, "", 'S',
     "var i: Integer;\n"
     "Result := \"Count=\" + ToStr(Self.FCount);\n"
     "for i := 0 to Self.FCount - 1 do\n"
     "  Result := Result + LINE_SEP + \" [Key=\" + System.ToString(Self.FItems[i].Key) + \", Value=\" + "
     "System.ToString(Self.FItems[i].Value) + \"]\";"},
};

const TGeneratedMethod StringMapMethods[] = {
    RangeCheckRow,
    {"Value", true, false, "constref AKey: K; constref AValue: V", 0,
     "if (FCount >= Length(FItems)) then\n"
     "  SetLength(FItems, 4 + (Length(FItems) * 2));\n"
     "FItems[FCount].Key := AKey;\n"
     "FItems[FCount].Value := AValue;\n"
     "\n"
     "if _StringMapInsert(Pointer(FItems), SizeOf(TItem), FCount, FCaseSens, @FBuffer[0]) then\n"
     "  Inc(FCount);"},
    {"Value", true, false, "constref AKey: K", 'V',
     "var i := _StringMapIndexOf(Pointer(FItems), SizeOf(TItem), FCount - 1, FCaseSens, AKey);\n"
     "if (i >= 0) then\n"
     "  Result := FItems[i].Value\n"
     "else\n"
     "  Result := FInvalidVal;"},
    ValueFromIndexReadRow,
    ValueFromIndexWriteRow,
    KeyFromIndexReadRow,
    {"KeyFromIndex", true, false, "Index: I; Key: K", 0,
     TAVIK_INDEX_CHECK "var Temp: TItem := FItems[Index];\n"
                       "Self.DeleteIndex(Index);\n"
                       "Self.Value[Key] := Temp.Value;"},
    CountReadRow,
    ClearCountRow,
    {"CaseSens", true, false, "", 'B', "Result := FCaseSens;"},
    {"CaseSens", true, false, "Val: B", 0, "FCaseSens := Val;"},
    InvalidValReadRow,
    InvalidValWriteRow,
    {"IndexOf", false, false, "constref Key: K", 'I',
     "Result := _StringMapIndexOf(Pointer(FItems), SizeOf(TItem), FCount - 1, FCaseSens, Key);"},
    {"Exists", false, false, "constref Key: K", 'B',
     "Result := _StringMapIndexOf(Pointer(FItems), SizeOf(TItem), FCount - 1, FCaseSens, Key) > -1;"},
    {"DeleteIndex", false, false, "Index: I", 0, TAVIK_DELETE_INDEX("SizeOf(TItem)")},
    {"Delete", false, false, "Key: K", 0, DeleteByKey},
    {"Load", false, false, "FileName: S; Sep: S; StrToValue: F", 0,
     "var Lines: TStringArray := FileReadLines(FileName);\n"
     "var Line: String;\n"
     "Clear();\n"
     "SetLength(FItems, Length(Lines));\n"
     "for Line in Lines do\n"
     "begin\n"
     "  var Pieces := Line.Partition(Sep);\n"
     "  if (Pieces[0] <> \"\") and (Pieces[1] <> \"\") then\n"
     "    Value[Pieces[0]] := StrToValue(Pieces[2]);\n"
     "end;"},
    {"Save", false, false, "FileName: S; Sep: S; ValueToStr: G", 0,
     "var i: Int32;\n"
     "var Data: String;\n"
     "for i := 0 to FCount - 1 do\n"
     "  Data := Data + FItems[i].Key + Sep + ValueToStr(FItems[i].Value) + LINE_SEP;\n"
     "FileWrite(FileName, Data);"},
    ValuesReadRow,
    {"Keys", true, false, "", 'a', KeysBody},
    {"ToString", false, false, "", 'S',
     "var i: Int32;\n"
     "Result := \"Count=\" + IntToStr(FCount);\n"
     "for i := 0 to FCount - 1 do\n"
     "  Result := Result + LINE_SEP + \" [Key=\" + FItems[i].Key + \", Value=\" + System.ToString(FItems[i].Value) + "
     "\"]\";"},
};

const TGeneratedMethod HeapMethods[] = {
    RangeCheckRow,
    {"_MoveDownHI", false, false, "StartPos: I; Pos: I", 0,
     "var NewItem := FItems[Pos];\n"
     "\n"
     "while (Pos > StartPos) do\n"
     "begin\n"
     "  var ParentPos := (Pos - 1) shr 1;\n"
     "  var Parent := FItems[ParentPos];\n"
     "  if (NewItem.Value < Parent.Value) then\n"
     "  begin\n"
     "    FItems[Pos] := parent;\n"
     "    Pos := ParentPos;\n"
     "    Continue;\n"
     "  end;\n"
     "  Break;\n"
     "end;\n"
     "\n"
     "FItems[Pos] := NewItem;"},
    {"_MoveUpHI", false, false, "Pos: I", 0,
     "var EndPos := FCount;\n"
     "var StartPos := Pos;\n"
     "var NewItem := FItems[Pos];\n"
     "var ChildPos := 2 * Pos + 1;\n"
     "while (ChildPos < EndPos) do\n"
     "begin\n"
     "  var RightPos := ChildPos + 1;\n"
     "  if (RightPos < EndPos) and not (FItems[ChildPos].Value < FItems[RightPos].Value) then\n"
     "    ChildPos := RightPos;\n"
     "  FItems[Pos] := FItems[ChildPos];\n"
     "  Pos := ChildPos;\n"
     "  ChildPos := 2 * Pos + 1;\n"
     "end;\n"
     "FItems[Pos] := NewItem;\n"
     "\n"
     " _MoveDownHI(StartPos, Pos);"},
    {"Push", false, false, "constref Value: V; Index: I", 0,
     "if (FCount >= Length(FItems)) then\n"
     "  SetLength(FItems, 4 + (Length(FItems) * 2));\n"
     "\n"
     "FItems[FCount].Value := Value;\n"
     "FItems[FCount].Index := Index;\n"
     "if (FCount > 0) then\n"
     "  _MoveDownHI(0, FCount);\n"
     "Inc(FCount);"},
    {"Pop", true, false, "", 'T',
     "if (FCount = 0) then\n"
     "  RangeCheckException(0);\n"
     "Result := FItems[0];\n"
     "\n"
     "Dec(FCount);\n"
     "FItems[0] := FItems[FCount];\n"
     "_MoveUpHI(0);"},
    {"Peek", true, false, "", 'T',
     "if (FCount = 0) then\n"
     "  RangeCheckException(0);\n"
     "Result := FItems[0];"},
    {"Items", true, false, "", 'Y', "Result := FItems;"},
    CountReadRow,
    ClearCountRow,
    {"ToString", false, false, "", 'S',
     "var i: Int32;\n"
     "Result := \"Count=\" + System.ToString(FCount);\n"
     "for i := 0 to FCount - 1 do\n"
     "  Result := Result + LINE_SEP + \" [Index=\" + System.ToString(FItems[i].Index) + \", Value=\" + "
     "System.ToString(FItems[i].Value) + \"]\";"},
};

const TGeneratedMethod ArrayBufferMethods[] = {
    {"First", true, false, "", 'V', "Result := Items[0];"},
    {"Last", true, false, "", 'V', "Result := Items[Count - 1];"},
    {"Pop", true, false, "", 'V',
     "Result := Items[Count - 1];\n"
     "SetLength(Items, Count - 1);\n"
     "Dec(Count);"},
    {"ToArray", false, false, "", 'Y', "Result := Copy(Items, 0, Count);"},
    {"Add", false, true, "constref Value: V", 0,
     "if (Count >= Length(Items)) then\n"
     "  SetLength(Items, 4 + (Length(Items) * 2));\n"
     "\n"
     "Items[Count] := Value;\n"
     "Inc(Count);"},
    {"Add", false, true, "constref Values: Y", 0,
     "var Len: Int32 := Length(Values);\n"
     "if (Count + Len >= Length(Items)) then\n"
     "  SetLength(Items, 4 + (Len + (Length(Items) * 2)));\n"
     "var i: Int32;\n"
     "for i := 0 to Len - 1 do\n"
     "begin\n"
     "  Items[Count] := Values[i];\n"
     "  Inc(Count);\n"
     "end;"},
    {"Clear", false, false, "", 0, "Count := 0;"},
    {"ToString", false, false, "", 'S',
     "Result := \"Count=\" + System.ToString(Count) + LINE_SEP + \"Items=\" + System.ToString(System.Copy(Items, 0, "
     "Count));"},
};

#undef TAVIK_INDEX_CHECK
#undef TAVIK_DELETE_INDEX

TNoltType* Base(TNoltCompilerBase* compiler, ENoltBaseType baseType) { return compiler->getBaseType(baseType); }

void AddFields(TNoltType_Record* record, std::initializer_list<std::pair<const char*, TNoltType*>> fields) {
  for (const auto& [name, type] : fields) record->addField(type, name, record->Compiler->Alignment);
}

TNoltType_Record* NewRecord(TNoltCompilerBase* compiler, const char* name,
                            std::initializer_list<std::pair<const char*, TNoltType*>> fields) {
  auto* record =
      static_cast<TNoltType_Record*>(compiler->addManagedType(new TNoltType_Record(compiler, nullptr, name)));
  AddFields(record, fields);
  return record;
}

// Scratch space of one entry and one byte more.
TNoltType* BufferOf(TNoltCompilerBase* compiler, TNoltType* entry) {
  return compiler->addManagedType(new TNoltType_StaticArray(0, entry->Size(), Base(compiler, ntUInt8), compiler));
}

TNoltType* NamedArray(TNoltCompilerBase* compiler, TNoltType* element, const char* name) {
  return compiler->addManagedType(new TNoltType_DynArray(element, compiler, name));
}

// A routine type of one parameter by value.
TNoltType* Function(TNoltCompilerBase* compiler, TNoltType* param, TNoltType* result) {
  auto* method = static_cast<TNoltType_Method*>(compiler->addManagedType(new TNoltType_Method(compiler)));
  method->addParam({ppNormal, param, nullptr});
  method->Res = result;
  return method;
}

}  // namespace

// --- The record types.

TMapType::TMapType(TNoltCompilerBase* compiler, const TNoltTypeArray& keyAndValue)
    : TGenericRecordType(compiler, keyAndValue) {
  TNoltType_Record* entry = NewRecord(compiler, "", {{"Key", KeyType()}, {"Value", ValueType()}});
  AddFields(this, {{"FInvalidVal", ValueType()},
                   {"FCount", Base(compiler, ntInt64)},
                   {"FBuffer", BufferOf(compiler, entry)},
                   {"FItems", compiler->addManagedType(new TNoltType_DynArray(entry, compiler))}});
}

std::span<const TGeneratedMethod> TMapType::Methods() const { return MapMethods; }

TNoltType* TMapType::TypeOf(char letter) {
  switch (letter) {
    case 'K':
      return KeyType();
    case 'V':
      return ValueType();
    case 'A':
      return ArrayTypeOf(Compiler, ValueType());
    case 'a':
      return ArrayTypeOf(Compiler, KeyType());
    default:
      return TGenericRecordType::TypeOf(letter);
  }
}

TStringMapType::TStringMapType(TNoltCompilerBase* compiler, const TNoltTypeArray& value)
    : TGenericRecordType(compiler, value) {
  TNoltType* string = Base(compiler, ntAnsiString);
  ItemType =
      NewRecord(compiler, "TItem", {{"Key", string}, {"KeyHash", Base(compiler, ntUInt64)}, {"Value", ValueType()}});
  ValueToStr = Function(compiler, ValueType(), string);
  StrToValue = Function(compiler, string, ValueType());
  AddFields(this, {{"FBuffer", BufferOf(compiler, ItemType)},
                   {"FInvalidVal", ValueType()},
                   {"FCaseSens", Base(compiler, ntBoolean)},
                   {"FCount", Base(compiler, ntInt32)},
                   {"FItems", compiler->addManagedType(new TNoltType_DynArray(ItemType, compiler))}});
}

std::span<const TGeneratedMethod> TStringMapType::Methods() const { return StringMapMethods; }

TNoltType* TStringMapType::TypeOf(char letter) {
  switch (letter) {
    case 'K':
      return Base(Compiler, ntAnsiString);
    case 'V':
      return ValueType();
    case 'A':
      return ArrayTypeOf(Compiler, ValueType());
    case 'a':
      return Compiler->getGlobalType("TStringArray");
    case 'F':
      return StrToValue;
    case 'G':
      return ValueToStr;
    default:
      return TGenericRecordType::TypeOf(letter);
  }
}

THeapType::THeapType(TNoltCompilerBase* compiler, const TNoltTypeArray& value) : TGenericRecordType(compiler, value) {
  ItemType = NewRecord(compiler, "TItem", {{"Index", Base(compiler, ntInt32)}, {"Value", ValueType()}});
  ItemArray = NamedArray(compiler, ItemType, "TItemArray");
  AddFields(this, {{"FCount", Base(compiler, ntInt32)}, {"FItems", ItemArray}});
}

std::span<const TGeneratedMethod> THeapType::Methods() const { return HeapMethods; }

TNoltType* THeapType::TypeOf(char letter) {
  switch (letter) {
    case 'V':
      return ValueType();
    case 'T':
      return ItemType;
    case 'Y':
      return ItemArray;
    default:
      return TGenericRecordType::TypeOf(letter);
  }
}

TArrayBufferType::TArrayBufferType(TNoltCompilerBase* compiler, const TNoltTypeArray& value)
    : TGenericRecordType(compiler, value) {
  ItemArray = NamedArray(compiler, ValueType(), "TItemArray");
  AddFields(this, {{"Count", Base(compiler, ntInt32)}, {"Items", ItemArray}});
}

std::span<const TGeneratedMethod> TArrayBufferType::Methods() const { return ArrayBufferMethods; }

TNoltType* TArrayBufferType::TypeOf(char letter) {
  switch (letter) {
    case 'V':
      return ValueType();
    case 'Y':
      return ItemArray;
    default:
      return TGenericRecordType::TypeOf(letter);
  }
}

// --- The nodes.

TNoltType* TNoltTree_InternalMethod_Map::GetResultType() { return ContainerType<TMapType>(2, {op_cmp_Equal}); }
TNoltType* TNoltTree_InternalMethod_StringMap::GetResultType() { return ContainerType<TStringMapType>(1); }
TNoltType* TNoltTree_InternalMethod_Heap::GetResultType() {
  return ContainerType<THeapType>(1, {op_cmp_LessThan, op_cmp_GreaterThan});
}
TNoltType* TNoltTree_InternalMethod_ArrayBuffer::GetResultType() { return ContainerType<TArrayBufferType>(1); }

// --- The string map's natives.

namespace {

uint8_t* Entry(uint8_t* entries, int32_t elSize, int64_t index) { return entries + index * elSize; }
uint64_t KeyHash(uint8_t* entries, int32_t elSize, int64_t index) {
  uint64_t hash;
  std::memcpy(&hash, Entry(entries, elSize, index) + 8, sizeof(hash));
  return hash;
}
std::string_view KeyOf(uint8_t* entries, int32_t elSize, int64_t index) {
  return AnsiView(LoadManaged(Entry(entries, elSize, index)));
}

std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// The first entry of 0..hi whose hash is hash, or -(insertion point + 1).
int64_t HashSearch(uint8_t* entries, int32_t elSize, int64_t hi, uint64_t hash) {
  int64_t lo = 0;
  while (lo <= hi) {
    int64_t mid = (lo + hi) / 2;
    const uint64_t found = KeyHash(entries, elSize, mid);
    if (found == hash) {
      while (mid > lo && KeyHash(entries, elSize, mid - 1) == hash) --mid;
      return mid;
    }
    if (found > hash)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return -(lo + 1);
}

}  // namespace

uint64_t StringMapHash(std::string_view key) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : key) {
    if (c == '\0') break;
    hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  }
  return hash;
}

int32_t StringMapIndexOf(uint8_t* entries, int32_t elSize, int32_t hi, bool caseSens, std::string_view key) {
  const std::string wanted = caseSens ? std::string(key) : AsciiUpper(key);
  const uint64_t hash = StringMapHash(wanted);
  for (int64_t p = HashSearch(entries, elSize, hi, hash); p >= 0 && p <= hi && KeyHash(entries, elSize, p) == hash; ++p)
    if (KeyOf(entries, elSize, p) == wanted) return static_cast<int32_t>(p);
  return -1;
}

bool StringMapInsert(uint8_t* entries, int32_t elSize, int32_t hi, bool caseSens, uint8_t* tempBuffer) {
  uint8_t* added = Entry(entries, elSize, hi);
  if (!caseSens) {
    // The key may be shared with the caller's variable: upper-casing it in
    // place must not change that one.
    void* key = LoadManaged(added);
    if (key != nullptr) {
      NoltStringUnique(key);
      StoreManaged(added, key);
      char* text = static_cast<char*>(key);
      for (int64_t i = 0; i < NoltStringLength(key); ++i)
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
    }
  }
  const uint64_t hash = StringMapHash(KeyOf(entries, elSize, hi));
  std::memcpy(added + 8, &hash, sizeof(hash));
  const int64_t found = HashSearch(entries, elSize, hi, hash);
  if (found >= 0) {
    for (int64_t p = found; p < hi && KeyHash(entries, elSize, p) == hash; ++p) {
      if (KeyOf(entries, elSize, p) != KeyOf(entries, elSize, hi)) continue;
      // The new entry takes the old one's place; the old one's references
      // wait in the spare slot until it is next assigned.
      uint8_t* old = Entry(entries, elSize, p);
      std::memcpy(tempBuffer, old, elSize);
      std::memcpy(old, added, elSize);
      std::memcpy(added, tempBuffer, elSize);
      return false;
    }
  }
  const int64_t at = found >= 0 ? found : -(found + 1);
  std::memcpy(tempBuffer, added, elSize);
  std::memmove(Entry(entries, elSize, at + 1), Entry(entries, elSize, at), static_cast<size_t>(elSize) * (hi - at));
  std::memcpy(Entry(entries, elSize, at), tempBuffer, elSize);
  return true;
}

void DeclareStringMapNatives(TScriptCompiler& compiler) {
  static const TDeclaration table[] = {
      Func<"function _StringMapInsert(Arr: Pointer; ElSize: Int32; Hi: Int32; CaseSens: Boolean; TempBuffer: Pointer): "
           "Boolean",
           StringMapInsert>(),
      Func<"function _StringMapIndexOf(Arr: Pointer; ElSize: Int32; Hi: Int32; CaseSens: Boolean; Key: String): Int32",
           [](uint8_t* entries, int32_t elSize, int32_t hi, bool caseSens, const std::string& key) {
             return StringMapIndexOf(entries, elSize, hi, caseSens, key);
           }>(),
      Func<"function _StringMapHash(Str: String): UInt64", [](const std::string& s) { return StringMapHash(s); }>(),
  };
  Declare(compiler, nullptr, table);
}
