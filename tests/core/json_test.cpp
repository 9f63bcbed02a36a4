#include "core/json.h"

#include <gtest/gtest.h>

#include "core/fs.h"
#include "core/jsonparser.h"
#include "tests/temp_dir.h"
#include "tests/raised_by.h"

namespace {

using JSON = std::unique_ptr<TJSONItem>;

}  // namespace

TEST(JSON, ParsedKinds) {
  struct Case { const char* text; EJSONItemType typ; TJSONItem::EKind kind; };
  const Case cases[] = {
      {"3", EJSONItemType::INT, TJSONItem::EKind::NUMBER},
      {"-3", EJSONItemType::INT, TJSONItem::EKind::NUMBER},
      {"3.0", EJSONItemType::FLOAT, TJSONItem::EKind::NUMBER},
      {"9223372036854775807", EJSONItemType::INT, TJSONItem::EKind::NUMBER},
      {"18446744073709551615", EJSONItemType::INT, TJSONItem::EKind::NUMBER},
      {"\"s\"", EJSONItemType::STR, TJSONItem::EKind::STRING},
      {"false", EJSONItemType::BOOL, TJSONItem::EKind::BOOLEAN},
      {" null ", EJSONItemType::NULL_, TJSONItem::EKind::NUL},
      {"[]", EJSONItemType::ARR, TJSONItem::EKind::ARRAY},
      {"{}", EJSONItemType::OBJ, TJSONItem::EKind::OBJECT},
  };
  for (const Case& c : cases) {
    JSON item = JSONParseString(c.text);
    EXPECT_EQ(item->Typ(), c.typ) << c.text;
    EXPECT_EQ(item->Kind(), c.kind) << c.text;
  }
  EXPECT_EQ(JSONParseString("9223372036854775807")->AsInt(), INT64_MAX);
  EXPECT_EQ(JSONParseString("18446744073709551615")->AsJSON(), "18446744073709551615");
  EXPECT_EQ(JSONParseString("\"\\u00e9\\n\"")->AsString(), "\xc3\xa9\n");
}

TEST(JSON, Errors) {
  JSON str = JSONParseString("\"x\"");
  JSON arr = TJSONItem::NewArray();
  JSON obj = JSONParseString(R"({"a": 1, "b": 2})");
  JSON num = TJSONItem::NewInt(1);
  JSON null = TJSONItem::NewNull();
  struct Case { std::function<void()> f; std::string message; };
  const Case cases[] = {
      {[&] { str->AsInt(); }, "Expected EJSONItemType.INT. This item is a EJSONItemType.STR"},
      {[&] { num->AsFloat(); }, "Expected EJSONItemType.FLOAT. This item is a EJSONItemType.INT"},
      {[&] { arr->Item("k"); }, "Expected a JSON object. This item is a jtArray"},
      {[&] { arr->Has("k"); }, "Expected a JSON object. This item is a jtArray"},
      {[&] { num->AddInt("a", 5); }, "Expected a JSON object/array. This item is a jtNumber"},
      {[&] { null->Clear(); }, "Expected a JSON object/array. This item is a jtNull"},
      {[&] { obj->AddArray("c", obj.get()); }, "Value is not a JSON array"},
      {[&] { obj->AddObject("c", arr.get()); }, "Value is not a JSON object"},
      {[&] { obj->SetKey(2, "z"); }, "Index 2 is out of range"},
      {[&] { obj->SetKey(0, "b"); }, "Duplicate object member: \"b\""},
      {[&] { obj->AddInt("a", 3); }, "Duplicate object member: \"a\""},
      {[&] { obj->Item(9); }, "List index (9) out of bounds"},
      {[&] { JSONParseString(R"({"a": 1, "a": 2})"); }, "Duplicate object member: \"a\""},
      {[&] { obj->Add("self", obj.get()); }, "Value cannot hold itself"},
      {[&] { obj->Add("one", obj->Item(0)); }, "Value already belongs to a JSON container"},
      {[&] { obj->Delete(num.get()); }, "Item is not held by this JSON item"},
      {[&] { null->SetAsInt(1); }, "Cannot convert data from Null value"},
      {[&] { num->SetAsString("x"); }, "\"x\" is not a valid integer value"},
  };
  for (const Case& c : cases) EXPECT_EQ(RaisedBy(c.f), c.message);
  EXPECT_EQ(obj->AsJSON(), R"({"a":1,"b":2})");  // nothing changed by a failed call
  const std::string parse = RaisedBy([] { JSONParseString("{\"a\": }"); });
  EXPECT_NE(parse.find("line 1, column 7"), std::string::npos) << parse;
  EXPECT_EQ(parse.find("[json"), std::string::npos) << parse;
}

TEST(JSON, BuildRenameAndGet) {
  JSON arr = TJSONItem::NewArray();
  arr->AddInt("a", 5);
  EXPECT_EQ(arr->AsJSON(), "[5]");

  JSON obj = JSONParseString(R"({"a": 1, "b": 2, "c": 3})");
  obj->SetKey(1, "x");
  EXPECT_EQ(obj->AsJSON(), R"({"a":1,"x":2,"c":3})");

  std::string s = "stale";
  EXPECT_FALSE(obj->GetString("missing", s));
  EXPECT_EQ(s, "");
  double f = 9;
  EXPECT_FALSE(obj->GetFloat("a", f));  // an integer member is no float
  int64_t i = 0;
  EXPECT_TRUE(obj->GetInt("c", i));
  EXPECT_EQ(i, 3);
  EXPECT_TRUE(obj->Has("x", EJSONItemType::INT));
  EXPECT_FALSE(obj->Has("x", EJSONItemType::STR));

  // A child reference stays good while the container grows.
  TJSONItem* inner = obj->AddObject("inner", TJSONItem::NewObject().release());
  for (int k = 0; k < 200; ++k) obj->AddInt("k" + std::to_string(k), k);
  inner->AddString("deep", "yes");
  EXPECT_EQ(obj->FindPath("inner.deep")->AsString(), "yes");
  EXPECT_EQ(obj->Item("k150")->AsInt(), 150);
  TJSONItem* got = nullptr;
  EXPECT_TRUE(obj->GetObject("inner", got));
  EXPECT_EQ(got, inner);

  JSON doc = JSONParseString(R"({"a": {"b": [10, {"c": "found"}]}})");
  EXPECT_EQ(doc->FindPath("a.b[1].c")->AsString(), "found");
  EXPECT_EQ(doc->FindPath("a.b[0]")->AsInt(), 10);
  EXPECT_EQ(doc->FindPath("a.b[2]"), nullptr);
  EXPECT_EQ(doc->FindPath("a.x"), nullptr);
  EXPECT_EQ(doc->FindPath(""), doc.get());

  JSON copy = doc->Clone();
  JSON b = copy->FindPath("a")->Extract(copy->FindPath("a.b"));
  EXPECT_EQ(copy->AsJSON(), R"({"a":{}})");
  EXPECT_EQ(b->AsJSON(), R"([10,{"c":"found"}])");
  b->Delete(b->Item(0));
  EXPECT_EQ(b->AsJSON(), R"([{"c":"found"}])");
  doc->FindPath("a")->Add("again", b.release());
  EXPECT_EQ(doc->FindPath("a.again[0].c")->AsString(), "found");
  doc->Clear();
  EXPECT_EQ(doc->Count(), 0);

  JSON text = TJSONItem::NewString("x");
  text->SetAsUnicodeString(u"\u00e9\u20ac\U0001F600");
  EXPECT_EQ(text->AsString(), "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
  EXPECT_EQ(text->AsUnicodeString(), u"\u00e9\u20ac\U0001F600");
  text->SetAsInt(5);
  EXPECT_EQ(text->AsString(), "5");
}

TEST(JSON, FormatLayouts) {
  JSON doc = JSONParseString(R"({"a": 1, "b": [1, 2], "c": {}, "d": {"e": "f"}})");
  using O = EJSONFormatOption;
  struct Case { EJSONFormatOptions options; int32_t indent; const char* text; };
  const Case cases[] = {
      {0, 2, "{\n  \"a\": 1,\n  \"b\": [\n    1,\n    2\n  ],\n  \"c\": {},\n  \"d\": {\n    \"e\": \"f\"\n  }\n}"},
      {JSONOption(O::SINGLE_LINE_ARR), 2,
       "{\n  \"a\": 1,\n  \"b\": [1, 2],\n  \"c\": {},\n  \"d\": {\n    \"e\": \"f\"\n  }\n}"},
      {JSONOption(O::SINGLE_LINE_OBJ), 2, "{\"a\": 1, \"b\": [1, 2], \"c\": {}, \"d\": {\"e\": \"f\"}}"},
      {JSONOption(O::SINGLE_LINE_OBJ) | JSONOption(O::NO_QUOTE_MEMBERS), 2, "{a: 1, b: [1, 2], c: {}, d: {e: \"f\"}}"},
      {JSONOption(O::NO_WHITESPACE), 2, "{\"a\":1,\"b\":[1,2],\"c\":{},\"d\":{\"e\":\"f\"}}"},
      {JSONOption(O::USE_TABS) | JSONOption(O::SINGLE_LINE_ARR), 1,
       "{\n\t\"a\": 1,\n\t\"b\": [1, 2],\n\t\"c\": {},\n\t\"d\": {\n\t\t\"e\": \"f\"\n\t}\n}"},
  };
  for (const Case& c : cases) EXPECT_EQ(doc->Format(c.options, c.indent), c.text);
}

TEST(JSON, Floats) {
  struct Case { double v; const char* text; };
  const Case cases[] = {{0.1, "0.1"}, {1e-9, "1e-09"}, {2, "2.0"}, {100, "100.0"}, {1.5, "1.5"}, {-0.25, "-0.25"},
                        {1e300, "1e+300"}, {123456789.125, "123456789.125"}};
  for (const Case& c : cases) {
    EXPECT_EQ(JSONFloatToStr(c.v), c.text);
    JSON item = TJSONItem::NewFloat(c.v);
    EXPECT_EQ(JSONParseString(item->AsJSON())->AsFloat(), c.v) << c.text;
  }
  JSON obj = TJSONItem::NewObject();
  obj->AddFloat("f", 0.1);
  EXPECT_EQ(obj->AsJSON(), R"({"f":0.1})");
}

TEST(JSON, LeakLines) {
  std::vector<std::string> lines;
  OutputLineHook = [&](const std::string& line) {
    std::string text = line;
    DecodeOutputLineFlags(text);
    lines.push_back(text);
  };
  JSON obj = TJSONItem::NewObject();
  obj->AddInt("a", 1);
  obj->AddString("b", "x");
  PrintLeakedObjects();
  OutputLineHook = nullptr;
  EXPECT_EQ(lines, (std::vector<std::string>{"The following objects were not freed:", "  EJSONItemType.OBJ {\"a\":1,\"b\":\"x\"}",
                                             "  EJSONItemType.INT 1", "  EJSONItemType.STR \"x\""}));
  obj.reset();  // the report freed the trackers; the items go quietly
}

using JSONFileTest = TempFolderTest;

TEST_F(JSONFileTest, SaveLoadAndParserRole) {
  const std::string f = Root + "doc.json";
  TTavikFile::FileWrite(f, std::string(500, 'x'));
  JSON doc = JSONParseString(R"({"a": [1, 2]})");
  JSONSaveToFile(*doc, f, JSONOption(EJSONFormatOption::NO_WHITESPACE));
  EXPECT_EQ(TTavikFile::FileRead(f), R"({"a":[1,2]})");
  EXPECT_EQ(JSONParseFile(f)->AsJSON(), R"({"a":[1,2]})");

  TJSONItem* self = TJSONItem::NewObject().release();
  JSONParserLoad(self, f);
  EXPECT_EQ(self->FindPath("a[1]")->AsInt(), 2);
  EXPECT_NE(RaisedBy([&] { JSONParserParse(self, "[1,"); }), "");
  EXPECT_EQ(self, nullptr);
  // A child reference parsed over leaves its container first.
  self = doc->Item("a");
  JSONParserParse(self, "true");
  EXPECT_EQ(doc->AsJSON(), "{}");
  delete self;
  EXPECT_EQ(RaisedBy([&] { JSONParseFile(Root + "missing.json"); }), "Unable to open file \"" + Root + "missing.json\"");
}

// An integer past Int64 keeps its text but never reads back wrapped.
TEST(JSON, IntegersPastInt64) {
  const JSON big = JSONParseString("[18446744073709551615, 9223372036854775808, -9223372036854775808]");
  EXPECT_EQ(big->Item(0)->Typ(), EJSONItemType::INT);
  EXPECT_EQ(RaisedBy([&] { big->Item(0)->AsInt(); }), "Value out of Int64 range");
  EXPECT_EQ(RaisedBy([&] { big->Item(1)->AsInt(); }), "Value out of Int64 range");
  EXPECT_EQ(big->Item(2)->AsInt(), INT64_MIN);
  EXPECT_EQ(big->AsJSON(), "[18446744073709551615,9223372036854775808,-9223372036854775808]");
}

namespace {

std::string Nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Runs work on a thread with a stack smaller than a recursion over
// JSON_MAX_NESTING levels would need.
template <class F>
void OnSmallStack(F work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 32 * 1024);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<F*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &work), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace

TEST(JSON, NestingLimit) {
  const std::string limit = "Nested too deeply (more than 1000 levels)";
  EXPECT_EQ(RaisedBy([&] { JSONParseString(Nested(JSON_MAX_NESTING + 1)); }), limit);
  EXPECT_EQ(RaisedBy([&] { JSONParseString("{\"a\":" + Nested(100000) + "}"); }), limit);

  // Add measures both sides: the container's depth and the item's height.
  JSON outer = JSONParseString(Nested(600));
  TJSONItem* innermost = outer.get();
  while (innermost->Count() > 0) innermost = innermost->Item(0);
  JSON tall = JSONParseString(Nested(400));
  JSON taller = JSONParseString(Nested(401));
  EXPECT_EQ(RaisedBy([&] { innermost->Add("", taller.get()); }), limit);
  EXPECT_EQ(taller->Parent(), nullptr);
  innermost->Add("", tall.release());
  EXPECT_EQ(outer->AsJSON(), Nested(1000));
  EXPECT_NE(innermost->AddInt("", 1), nullptr);  // a scalar adds no level

  // At the limit, copying, writing and freeing need no native stack per level.
  bool done = false;
  OnSmallStack([&] {
    JSON copy = outer->Clone();
    const std::string text = copy->Format();
    copy.reset();
    JSON parsed = JSONParseString(Nested(JSON_MAX_NESTING));
    done = text.size() > 2000 && parsed->Format(JSONOption(EJSONFormatOption::NO_WHITESPACE)) == Nested(1000);
  });
  EXPECT_TRUE(done);
}

TEST(JSON, CommentsOnlyWhenAllowed) {
  const std::string text = "//key line\n[1, /* two */ 2]";
  EXPECT_FALSE(RaisedBy([&] { JSONParseString(text); }).empty());
  JSON allowed = JSONParseString(text, true);
  ASSERT_NE(allowed, nullptr);
  EXPECT_EQ(allowed->Count(), 2);
}
