#include "bindings/binding.h"
#include "bindings/imports.h"
#include "core/vartype_string.h"

void ImportString(TTavikScript& script) {
  static const TDeclaration table[] = {
      Func<"function String.Partition(Value: String): TStringArray;",
           [](const std::string& self, const std::string& value) { return StringPartition(self, value); }>(),
  };
  Declare(script, table);
}
