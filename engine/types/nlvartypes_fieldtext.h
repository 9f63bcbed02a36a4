// Texts of field-list types (record, object), built the same for both.
#pragma once

#include <string>

#include "engine/types/nlvartypes.h"
#include "engine/types/nlvartypes_method.h"

// The type text: the keyword, then each field as "[offset]name: type; " in
// declaration order, then "end".
template <class TFieldMap>
std::string FieldListTypeText(const char* keyword, TFieldMap& fields) {
  std::string text = std::string(keyword) + " ";
  for (int32_t i = 0; i < fields.Count(); ++i) {
    const auto& f = fields.getItemI(i);
    text += "[" + std::to_string(f.Offset) + "]" + fields.getKey(i) + ": " + f.FieldType->TypeText() + "; ";
  }
  return text + "end";
}

// The source of a ToString for the type: the prologue, then "name = value" for
// every field whose type the toString overload set can print.
template <class TFieldMap>
std::string FieldListToStringSource(const char* prologue, TFieldMap& fields, TNoltGlobalVar* toString) {
  auto* set = toString ? NoltCast<TNoltType_OverloadedMethod>(toString->VarType) : nullptr;
  std::string text = std::string(prologue) + "Result := '{'";
  for (int32_t i = 0; i < fields.Count(); ++i) {
    if (i > 0) text += " + ', '";
    const std::string& name = fields.getKey(i);
    if (set != nullptr && set->getMethod({fields.getItemI(i).FieldType}) != nullptr)
      text += " + '" + name + " = ' + System.ToString(Param0." + name + ")";
  }
  return text + " + '}'; end;";
}
