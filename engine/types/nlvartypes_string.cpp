#include "engine/types/nlvartypes_string.h"

#include "engine/foundation/nlstrings.h"

TNoltGlobalVar* TNoltType_String::NewGlobalVarFromString(const std::u16string& str, const std::string& name,
                                                         PDocPos docPos) {
  TNoltGlobalVar* result = NewGlobalVar(nullptr, name, docPos);
  switch (BaseType) {
    case ntShortString: StoreShort(result->Ptr, UTF16ToUTF8(str)); break;
    case ntAnsiString: StoreManaged(result->Ptr, NewAnsi(UTF16ToUTF8(str))); break;
    default: StoreManaged(result->Ptr, NewUnicode(str)); break;
  }
  return result;
}

TNoltType* TNoltType_String::Clone(bool deepCopy) {
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType_String(BaseType, Compiler, Name(), &pos);
  InitClone(clone, deepCopy);
  return clone;
}

TNoltType* TNoltType_ShortString::Clone(bool deepCopy) {
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType_ShortString(Compiler, MaxLength, Name(), &pos);
  InitClone(clone, deepCopy);
  return clone;
}
