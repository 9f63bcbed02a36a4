// Routines that exist in no source text: the helpers of every array type
// and the methods of the specialized generic containers. Written as script
// text from templates, parsed once per distinct type and cached for the
// process (each cache under a lock of its own: the function list asks from
// its own thread).
#pragma once

#include <cstdint>
#include <string>

#include "ide/editor/codeinsight/codeparser.h"

namespace codeinsight {

class TCodeinsight;

enum EArrayHelperType : int32_t { ahtNone, ahtDynSingle, ahtDynMulti, ahtDynOrdinal, ahtStatic };

class TArrayHelperParser : public TCodeParser {
public:
  TArrayHelperParser(EArrayHelperType helperType, const std::string& arrayName, const std::string& arrayElementType,
                     const std::string& arrayDef);
  EArrayHelperType HelperType;
  std::string ArrayName, ArrayElementType, ArrayDef;
};

EArrayHelperType GetArrayHelperType(TDeclaration* decl, const TCodeinsight& codeinsight);
TDeclarationArray GetArrayHelpers(const TCodeinsight& codeinsight, TDeclaration* decl);
TDeclarationArray GetArrayHelperParser(EArrayHelperType helperType, const std::string& arrayName,
                                       const std::string& arrayElementType, const std::string& arrayDef);
// The text an array helper parser parses.
std::string ArrayHelperText(EArrayHelperType helperType, const std::string& arrayName,
                            const std::string& arrayElementType, const std::string& arrayDef);

TDeclarationArray GetGenericMethods(TDeclaration* decl);
TCodeParser* GetGenericArrayBufferParser(const std::string& name, const std::string& valueType);
TCodeParser* GetGenericHeapParser(const std::string& name, const std::string& valueType);
TCodeParser* GetGenericMapParser(const std::string& name, const std::string& keyType, const std::string& valueType);
TCodeParser* GetGenericStringMapParser(const std::string& name, const std::string& valueType);

// The two caches ("ArrayHelperParsers", "GenericParsers"): stage 0 to 3.
void CreateArrayHelperParsers();
void FreeArrayHelperParsers();
void CreateGenericParsers();
void FreeGenericParsers();

}  // namespace codeinsight
