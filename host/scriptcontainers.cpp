#include "host/scriptcontainers.h"

#include <cstring>
#include <string>
#include <vector>

#include "bindings/binding.h"
#include "engine/foundation/nlstrings.h"
#include "engine/types/nlvartypes_array.h"
#include "host/scriptcompiler.h"

namespace {

constexpr const char* IndexCheck =
    "if (Index < 0) or (Index >= FCount) then\n"
    "  RangeCheckException(Index);\n";
constexpr const char* RangeCheckBody = "raise Format(\"Index %d out of range (Low:0, High:%d)\", [Index, Self.FCount - 1]);";

#define TAVIK_DELETE_INDEX(entrySize)                                                  \
  "if (Index < 0) or (Index >= FCount) then\n"                                         \
  "  RangeCheckException(Index);\n"                                                    \
  "\n"                                                                                 \
  "FItems[Index] := [];\n"                                                             \
  "if (Index < FCount - 1) then\n"                                                     \
  "begin\n"                                                                            \
  "  Move(FItems[Index + 1], FItems[Index], (FCount - Index - 1) * " entrySize ");\n" \
  "  FillMem(FItems[FCount - 1], " entrySize ", 0);\n"                                 \
  "end;\n"                                                                             \
  "Dec(FCount);"

#define TAVIK_INDEX_CHECK                    \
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

// Type letters of the tables: K key, V value, I Int32, B Boolean, S String,
// A array of V, a array of K (TStringArray for the string map), T the
// entry type, Y the entry (heap) or element (buffer) array, F the string
// map's StrToValue and G its ValueToStr.
const TGeneratedMethod MapMethods[] = {
    {"RangeCheckException", false, false, "Index: I", 0, RangeCheckBody},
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
    {"ValueFromIndex", true, false, "Index: I", 'V', TAVIK_INDEX_CHECK "Result := FItems[Index].Value;"},
    {"ValueFromIndex", true, false, "Index: I; Val: V", 0, TAVIK_INDEX_CHECK "FItems[Index].Value := Val;"},
    {"KeyFromIndex", true, false, "Index: I", 'K', TAVIK_INDEX_CHECK "Result := FItems[Index].Key;"},
    {"KeyFromIndex", true, false, "Index: I; constref Key: K", 0, TAVIK_INDEX_CHECK "FItems[Index].Key := Key;"},
    {"Count", true, false, "", 'I', "Result := FCount;"},
    {"Clear", false, false, "", 0, "FCount := 0;"},
    {"InvalidVal", true, false, "", 'V', "Result := FInvalidVal;"},
    {"InvalidVal", true, false, "constref Val: V", 0, "FInvalidVal := Val;"},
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
    {"Values", true, false, "", 'A', ValuesBody},
    {"Keys", true, false, "", 'a', KeysBody},
    {"ToString", false, false, "", 'S',
     "var i: Integer;\n"
     "Result := \"Count=\" + ToStr(Self.FCount);\n"
     "for i := 0 to Self.FCount - 1 do\n"
     "  Result := Result + LINE_SEP + \" [Key=\" + System.ToString(Self.FItems[i].Key) + \", Value=\" + "
     "System.ToString(Self.FItems[i].Value) + \"]\";"},
};

constexpr const char* StringMapIndexOfCall =
    "_StringMapIndexOf(Pointer(FItems), SizeOf(TItem), FCount - 1, FCaseSens, Key)";

const TGeneratedMethod StringMapMethods[] = {
    {"RangeCheckException", false, false, "Index: I", 0, RangeCheckBody},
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
    {"ValueFromIndex", true, false, "Index: I", 'V', TAVIK_INDEX_CHECK "Result := FItems[Index].Value;"},
    {"ValueFromIndex", true, false, "Index: I; Val: V", 0, TAVIK_INDEX_CHECK "FItems[Index].Value := Val;"},
    {"KeyFromIndex", true, false, "Index: I", 'K', TAVIK_INDEX_CHECK "Result := FItems[Index].Key;"},
    {"KeyFromIndex", true, false, "Index: I; Key: K", 0,
     TAVIK_INDEX_CHECK
     "var Temp: TItem := FItems[Index];\n"
     "Self.DeleteIndex(Index);\n"
     "Self.Value[Key] := Temp.Value;"},
    {"Count", true, false, "", 'I', "Result := FCount;"},
    {"Clear", false, false, "", 0, "FCount := 0;"},
    {"CaseSens", true, false, "", 'B', "Result := FCaseSens;"},
    {"CaseSens", true, false, "Val: B", 0, "FCaseSens := Val;"},
    {"InvalidVal", true, false, "", 'V', "Result := FInvalidVal;"},
    {"InvalidVal", true, false, "constref Val: V", 0, "FInvalidVal := Val;"},
    {"IndexOf", false, false, "constref Key: K", 'I', "Result := _StringMapIndexOf(Pointer(FItems), SizeOf(TItem), FCount - 1, FCaseSens, Key);"},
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
    {"Values", true, false, "", 'A', ValuesBody},
    {"Keys", true, false, "", 'a', KeysBody},
    {"ToString", false, false, "", 'S',
     "var i: Int32;\n"
     "Result := \"Count=\" + IntToStr(FCount);\n"
     "for i := 0 to FCount - 1 do\n"
     "  Result := Result + LINE_SEP + \" [Key=\" + FItems[i].Key + \", Value=\" + System.ToString(FItems[i].Value) + "
     "\"]\";"},
};

const TGeneratedMethod HeapMethods[] = {
    {"RangeCheckException", false, false, "Index: I", 0, RangeCheckBody},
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
    {"Count", true, false, "", 'I', "Result := FCount;"},
    {"Clear", false, false, "", 0, "FCount := 0;"},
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

// A type every container names the same way.
TNoltType* CommonType(TNoltCompilerBase* compiler, char letter) {
  switch (letter) {
    case 'I': return Base(compiler, ntInt32);
    case 'B': return Base(compiler, ntBoolean);
    case 'S': return Base(compiler, ntAnsiString);
    default: NoltRaiseImpossible();
  }
}

void AddFields(TNoltType_Record* record, std::initializer_list<std::pair<const char*, TNoltType*>> fields) {
  for (const auto& [name, type] : fields) record->addField(type, name, record->Compiler->Alignment);
}

TNoltType_Record* NewRecord(TNoltCompilerBase* compiler, const char* name,
                            std::initializer_list<std::pair<const char*, TNoltType*>> fields) {
  auto* record = static_cast<TNoltType_Record*>(compiler->addManagedType(new TNoltType_Record(compiler, nullptr, name)));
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

TMapType::TMapType(TNoltCompilerBase* compiler, TNoltType* keyType, TNoltType* valueType)
    : TGenericRecordType(compiler), KeyType(keyType), ValueType(valueType) {
  TNoltType_Record* entry = NewRecord(compiler, "", {{"Key", keyType}, {"Value", valueType}});
  AddFields(this, {{"FInvalidVal", valueType},
                   {"FCount", Base(compiler, ntInt64)},
                   {"FBuffer", BufferOf(compiler, entry)},
                   {"FItems", compiler->addManagedType(new TNoltType_DynArray(entry, compiler))}});
}

TStringMapType::TStringMapType(TNoltCompilerBase* compiler, TNoltType* valueType)
    : TGenericRecordType(compiler), ValueType(valueType) {
  TNoltType* string = Base(compiler, ntAnsiString);
  ItemType = NewRecord(compiler, "TItem", {{"Key", string}, {"KeyHash", Base(compiler, ntUInt64)}, {"Value", valueType}});
  ValueToStr = Function(compiler, valueType, string);
  StrToValue = Function(compiler, string, valueType);
  AddFields(this, {{"FBuffer", BufferOf(compiler, ItemType)},
                   {"FInvalidVal", valueType},
                   {"FCaseSens", Base(compiler, ntBoolean)},
                   {"FCount", Base(compiler, ntInt32)},
                   {"FItems", compiler->addManagedType(new TNoltType_DynArray(ItemType, compiler))}});
}

THeapType::THeapType(TNoltCompilerBase* compiler, TNoltType* valueType)
    : TGenericRecordType(compiler), ValueType(valueType) {
  ItemType = NewRecord(compiler, "TItem", {{"Index", Base(compiler, ntInt32)}, {"Value", valueType}});
  ItemArray = NamedArray(compiler, ItemType, "TItemArray");
  AddFields(this, {{"FCount", Base(compiler, ntInt32)}, {"FItems", ItemArray}});
}

TArrayBufferType::TArrayBufferType(TNoltCompilerBase* compiler, TNoltType* valueType)
    : TGenericRecordType(compiler), ValueType(valueType) {
  ItemArray = NamedArray(compiler, valueType, "TItemArray");
  AddFields(this, {{"Count", Base(compiler, ntInt32)}, {"Items", ItemArray}});
}

// --- The nodes.

TNoltType* TNoltTree_InternalMethod_Map::GetResultType() {
  if (ResultType != nullptr) return ResultType;
  ExpectTypeArguments(2);
  TNoltType* key = GetParamType(0);
  TNoltType* value = GetParamType(1);
  RequireOperators(Compiler, {op_cmp_Equal}, key, Pos);
  if (auto* existing = FindExisting<TMapType>(
          [&](TMapType* t) { return SameTypeArgument(t->KeyType, key) && SameTypeArgument(t->ValueType, value); }))
    return ResultType = existing;
  auto* type = new TMapType(Compiler, key, value);
  type->ValueArray = ArrayTypeOf(Compiler, value);
  type->KeyArray = ArrayTypeOf(Compiler, key);
  ResultType = type;
  Generate(type, {}, MapMethods, std::size(MapMethods), [](TGenericRecordType* self, char letter) -> TNoltType* {
    auto* map = static_cast<TMapType*>(self);
    switch (letter) {
      case 'K': return map->KeyType;
      case 'V': return map->ValueType;
      case 'A': return map->ValueArray;
      case 'a': return map->KeyArray;
      default: return CommonType(map->Compiler, letter);
    }
  });
  return ResultType;
}

TNoltType* TNoltTree_InternalMethod_StringMap::GetResultType() {
  if (ResultType != nullptr) return ResultType;
  ExpectTypeArguments(1);
  TNoltType* value = GetParamType(0);
  if (auto* existing =
          FindExisting<TStringMapType>([&](TStringMapType* t) { return SameTypeArgument(t->ValueType, value); }))
    return ResultType = existing;
  auto* type = new TStringMapType(Compiler, value);
  type->ValueArray = ArrayTypeOf(Compiler, value);
  ResultType = type;
  Generate(type, {type->ItemType}, StringMapMethods, std::size(StringMapMethods),
           [](TGenericRecordType* self, char letter) -> TNoltType* {
             auto* map = static_cast<TStringMapType*>(self);
             switch (letter) {
               case 'K': return map->Compiler->getBaseType(ntAnsiString);
               case 'V': return map->ValueType;
               case 'A': return map->ValueArray;
               case 'a': return map->Compiler->getGlobalType("TStringArray");
               case 'F': return map->StrToValue;
               case 'G': return map->ValueToStr;
               default: return CommonType(map->Compiler, letter);
             }
           });
  return ResultType;
}

TNoltType* TNoltTree_InternalMethod_Heap::GetResultType() {
  if (ResultType != nullptr) return ResultType;
  ExpectTypeArguments(1);
  TNoltType* value = GetParamType(0);
  RequireOperators(Compiler, {op_cmp_LessThan, op_cmp_GreaterThan}, value, Pos);
  if (auto* existing = FindExisting<THeapType>([&](THeapType* t) { return SameTypeArgument(t->ValueType, value); }))
    return ResultType = existing;
  auto* type = new THeapType(Compiler, value);
  ResultType = type;
  Generate(type, {type->ItemType}, HeapMethods, std::size(HeapMethods),
           [](TGenericRecordType* self, char letter) -> TNoltType* {
             auto* heap = static_cast<THeapType*>(self);
             switch (letter) {
               case 'V': return heap->ValueType;
               case 'T': return heap->ItemType;
               case 'Y': return heap->ItemArray;
               default: return CommonType(heap->Compiler, letter);
             }
           });
  return ResultType;
}

TNoltType* TNoltTree_InternalMethod_ArrayBuffer::GetResultType() {
  if (ResultType != nullptr) return ResultType;
  ExpectTypeArguments(1);
  TNoltType* value = GetParamType(0);
  if (auto* existing =
          FindExisting<TArrayBufferType>([&](TArrayBufferType* t) { return SameTypeArgument(t->ValueType, value); }))
    return ResultType = existing;
  auto* type = new TArrayBufferType(Compiler, value);
  ResultType = type;
  Generate(type, {}, ArrayBufferMethods, std::size(ArrayBufferMethods),
           [](TGenericRecordType* self, char letter) -> TNoltType* {
             auto* buffer = static_cast<TArrayBufferType*>(self);
             switch (letter) {
               case 'V': return buffer->ValueType;
               case 'Y': return buffer->ItemArray;
               default: return CommonType(buffer->Compiler, letter);
             }
           });
  return ResultType;
}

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
    if (found > hash) hi = mid - 1;
    else lo = mid + 1;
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
