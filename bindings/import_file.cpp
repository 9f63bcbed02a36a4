#include "bindings/binding.h"
#include "bindings/imports.h"
#include "core/fs.h"
#include "core/vartype_string.h"

void ImportFile(TTavikScript& script) {
  static const TDeclaration table[] = {
      Constant("LINE_SEP", "String", "#10"),
      Func<"function FileWrite(FileName: String; Text: String): Boolean",
           [](const std::string& fileName, const std::string& text) {
             return TTavikFile::FileWrite(fileName, text);
           }>(),
      Func<"function FileReadLines(FileName: String): TStringArray",
           [](const std::string& fileName) { return StringSplitLines(TTavikFile::FileRead(fileName)); }>(),
  };
  Declare(script, table);
}
