// The four generic containers of the script language: TMap<K, V> (any key
// with "=", insertion order, linear search), TStringMap<V> (string keys
// filed by a 64-bit FNV-1a hash, case-insensitive by default), THeap<V> (a
// min-heap of value and index) and TArrayBuffer<V> (an array with a count
// that grows in steps). Each is a record type made on the first use of its
// type arguments, with methods generated as script source.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/scriptgenerics.h"

class TScriptCompiler;

class TMapType : public TGenericRecordType {
public:
  TMapType(TNoltCompilerBase* compiler, const TNoltTypeArray& keyAndValue);
  const char* ClassName() const override { return "TMapType"; }
  std::span<const TGeneratedMethod> Methods() const override;
  TNoltType* TypeOf(char letter) override;
  TNoltType* KeyType() const { return TypeArguments[0]; }
  TNoltType* ValueType() const { return TypeArguments[1]; }
};

class TStringMapType : public TGenericRecordType {
public:
  TStringMapType(TNoltCompilerBase* compiler, const TNoltTypeArray& value);
  const char* ClassName() const override { return "TStringMapType"; }
  std::span<const TGeneratedMethod> Methods() const override;
  std::vector<TNoltType*> ExtraDeclarations() override { return {ItemType}; }
  TNoltType* TypeOf(char letter) override;
  TNoltType* ValueType() const { return TypeArguments[0]; }
  TNoltType_Record* ItemType;
  TNoltType* ValueToStr;
  TNoltType* StrToValue;
};

class THeapType : public TGenericRecordType {
public:
  THeapType(TNoltCompilerBase* compiler, const TNoltTypeArray& value);
  const char* ClassName() const override { return "THeapType"; }
  std::span<const TGeneratedMethod> Methods() const override;
  std::vector<TNoltType*> ExtraDeclarations() override { return {ItemType}; }
  TNoltType* TypeOf(char letter) override;
  TNoltType* ValueType() const { return TypeArguments[0]; }
  TNoltType_Record* ItemType;
  TNoltType* ItemArray;
};

class TArrayBufferType : public TGenericRecordType {
public:
  TArrayBufferType(TNoltCompilerBase* compiler, const TNoltTypeArray& value);
  const char* ClassName() const override { return "TArrayBufferType"; }
  std::span<const TGeneratedMethod> Methods() const override;
  TNoltType* TypeOf(char letter) override;
  TNoltType* ValueType() const { return TypeArguments[0]; }
  TNoltType* ItemArray;
};

#define TAVIK_GENERIC_NODE(name)                                        \
  class TNoltTree_InternalMethod_##name : public TGenericMethod {       \
  public:                                                               \
    using TGenericMethod::TGenericMethod;                               \
    TNoltType* GetResultType() override;                                \
  };
TAVIK_GENERIC_NODE(Map)
TAVIK_GENERIC_NODE(StringMap)
TAVIK_GENERIC_NODE(Heap)
TAVIK_GENERIC_NODE(ArrayBuffer)
#undef TAVIK_GENERIC_NODE

// The string map's natives over its entries (Key: String at offset 0,
// KeyHash: UInt64 at offset 8, then the value; ElSize bytes each).
uint64_t StringMapHash(std::string_view key);
int32_t StringMapIndexOf(uint8_t* entries, int32_t elSize, int32_t hi, bool caseSens, std::string_view key);
bool StringMapInsert(uint8_t* entries, int32_t elSize, int32_t hi, bool caseSens, uint8_t* tempBuffer);

// Declares the string map's three natives ("_StringMapInsert",
// "_StringMapIndexOf", "_StringMapHash") as global functions.
void DeclareStringMapNatives(TScriptCompiler& compiler);
