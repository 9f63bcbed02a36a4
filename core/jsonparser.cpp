#include "core/jsonparser.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <vector>

#include "core/fs.h"

// Builds items straight from the parser's events, without an intermediate
// document.
class TJSONBuilder {
public:
  using number_integer_t = int64_t;
  using number_unsigned_t = uint64_t;
  using number_float_t = double;
  using string_t = std::string;
  using binary_t = std::vector<uint8_t>;

  bool null() { return Put(TJSONItem::NewNull()); }
  bool boolean(bool v) { return Put(TJSONItem::NewBool(v)); }
  bool number_integer(int64_t v) { return Put(TJSONItem::NewInt(v)); }
  bool number_unsigned(uint64_t v) { return Put(TJSONItem::NewQWord(v)); }
  bool number_float(double v, const std::string&) { return Put(TJSONItem::NewFloat(v)); }
  bool string(std::string& v) { return Put(TJSONItem::NewString(std::move(v))); }
  bool binary(binary_t&) { return false; }
  bool start_object(size_t) { return Open(TJSONItem::NewObject()); }
  bool start_array(size_t) { return Open(TJSONItem::NewArray()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(std::string& k) {
    if (FStack.back()->IndexOfKey(k) >= 0) {
      FError = Format("Duplicate object member: \"%s\"", k);
      return false;
    }
    FKey = std::move(k);
    return true;
  }
  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& e) {
    // The library's text after its "[json.exception...] " tag.
    const std::string what = e.what();
    const size_t tag = what.find("] ");
    FError = tag == std::string::npos ? what : what.substr(tag + 2);
    return false;
  }

  std::unique_ptr<TJSONItem> Result() {
    if (!FError.empty()) RaiseTavikException(FError);
    return std::move(FRoot);
  }

private:
  bool Put(std::unique_ptr<TJSONItem> item) {
    if (FStack.empty()) FRoot = std::move(item);
    else FStack.back()->Adopt(FKey, std::move(item));
    return true;
  }
  bool Open(std::unique_ptr<TJSONItem> item) {
    if (FStack.size() >= static_cast<size_t>(JSON_MAX_NESTING)) JSONTooDeep();
    TJSONItem* raw = item.get();
    Put(std::move(item));
    FStack.push_back(raw);
    return true;
  }
  bool Close() {
    FStack.pop_back();
    return true;
  }

  std::unique_ptr<TJSONItem> FRoot;
  std::vector<TJSONItem*> FStack;
  std::string FKey;
  std::string FError;
};

std::unique_ptr<TJSONItem> JSONParseString(std::string_view Text, bool AllowComments) {
  TJSONBuilder builder;
  nlohmann::json::sax_parse(Text.begin(), Text.end(), &builder, nlohmann::json::input_format_t::json, true,
                            AllowComments);
  return builder.Result();
}

std::unique_ptr<TJSONItem> JSONParseFile(const std::string& FileName) {
  std::ifstream file(FileName, std::ios::binary);
  if (!file) RaiseTavikException("Unable to open file \"%s\"", FileName);
  std::ostringstream text;
  text << file.rdbuf();
  return JSONParseString(text.str());
}

void JSONSaveToFile(const TJSONItem& Item, const std::string& FileName, EJSONFormatOptions Options, int32_t Indent) {
  CheckedPath(FileName);
  const std::string text = Item.Format(Options, Indent);
  if (text.empty()) return;
  std::ofstream file(CheckedPath(FileName), std::ios::binary | std::ios::trunc);
  if (!file.write(text.data(), static_cast<std::streamsize>(text.size())) || !file.flush())
    RaiseTavikException("Unable to write file \"%s\"", FileName);
}

namespace {
// A child is taken out of its container first, so the container never holds
// a freed item.
void Free(TJSONItem*& self) {
  if (self && self->Parent()) self->Parent()->Delete(self);
  else delete self;
  self = nullptr;
}
}  // namespace

void JSONParserParse(TJSONItem*& Self, std::string_view Text) {
  Free(Self);
  Self = JSONParseString(Text).release();
}

void JSONParserLoad(TJSONItem*& Self, const std::string& FileName) {
  Free(Self);
  Self = JSONParseFile(FileName).release();
}
