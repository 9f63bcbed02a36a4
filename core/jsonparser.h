// Reading JSON text into items and writing items to files. Parsing raises
// ETavikException with the position of the first error; a member named twice
// in one object is an error too.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/json.h"

// With AllowComments, "//" line and "/* */" block comments count as blanks
// (cache files keep a key line that way).
std::unique_ptr<TJSONItem> JSONParseString(std::string_view Text, bool AllowComments = false);
// Raises "Unable to open file "%s"" for a file that cannot be read.
std::unique_ptr<TJSONItem> JSONParseFile(const std::string& FileName);
// Writes Format(Options, Indent), replacing all of the file's old content.
void JSONSaveToFile(const TJSONItem& Item, const std::string& FileName, EJSONFormatOptions Options = 0,
                    int32_t Indent = 2);

// The parser role of a script's item reference: Self is freed and set to nil
// first, then replaced by the parsed value; on an error it stays nil.
void JSONParserParse(TJSONItem*& Self, std::string_view Text);
void JSONParserLoad(TJSONItem*& Self, const std::string& FileName);
