// The type text of a field-list type (record, object): the keyword, then each
// field as "[offset]name: type; " in declaration order, then "end".
#pragma once

#include <string>

#include "engine/types/nlvartypes.h"

template <class TFieldMap>
std::string FieldListTypeText(const char* keyword, TFieldMap& fields) {
  std::string text = std::string(keyword) + " ";
  for (int32_t i = 0; i < fields.Count(); ++i) {
    const auto& f = fields.getItemI(i);
    text += "[" + std::to_string(f.Offset) + "]" + fields.getKey(i) + ": " + f.FieldType->TypeText() + "; ";
  }
  return text + "end";
}
