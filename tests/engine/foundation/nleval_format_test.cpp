// The script formatter (Format, WideFormat, String.Format) over typed
// arguments, and the picture formats of FormatFloat and FormatCurr.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/nleval_library.h"
#include "engine/foundation/nlmessages.h"

namespace {

TEST(ScriptFormat, RunTimeArguments) {
  // Arguments view their texts, which must outlive them.
  const std::string longText(600, 'y');
  struct Case { const char* fmt; std::vector<TNoltFormatArg> args; std::string want; };
  // An explicit index also moves the running one: after %0:s the plain %s takes argument 1 and
  // gives "b". Each * uses up an argument before the value, so 3, 7 means width 3, value 7. 2.25
  // to one decimal gives 2.2, the tie going to the even digit.
  const Case cases[] = {
      {"%d|%4d|%-4d|%.3d", {1, 2, 3, 4}, "1|   2|3   |004"},
      {"%x %X %.4x", {255, 255u, 10}, "FF FF 000A"},
      {"%1:s %0:s %s", {"a", "b"}, "b a b"},
      {"%*d|%-*s|%.*f", {3, 7, 4, "ab", 1, 2.25}, "  7|ab  |2.2"},
      {"%m %n", {1234.5, 1234567.0}, "1,234.50 1,234,567.00"},
      {"%e %g %p", {1.5, 0.25, static_cast<const void*>(nullptr)}, "1.50e+00 0.25 0000000000000000"},
      {"%s", {longText}, longText},
      {"%.400f", {1.0}, "1." + std::string(400, '0')},
      {"100%%", {}, "100%"},
  };
  for (const Case& c : cases) EXPECT_EQ(NoltFormatList(c.fmt, c.args), c.want) << c.fmt;
}

TEST(ScriptFormat, ErrorsNameTheFormat) {
  struct Case { const char* fmt; std::vector<TNoltFormatArg> args; std::string message; };
  // A missing argument, one of the wrong type and a non-numeric * width share the argument index
  // message; a broken or cut-off specifier has its own.
  const Case cases[] = {
      {"%k", {1}, "Invalid format specifier : \"%k\""},
      {"%-5", {1}, "Invalid format specifier : \"%-5\""},
      {"50%", {}, "Invalid format specifier : \"50%\""},
      {"%d %d", {1}, "Invalid argument index in format \"%d %d\""},
      {"%d", {"text"}, "Invalid argument index in format \"%d\""},
      {"%s", {2.5}, "Invalid argument index in format \"%s\""},
      {"%9:s", {"a"}, "Invalid argument index in format \"%9:s\""},
      {"%*d", {"x", 1}, "Invalid argument index in format \"%*d\""},
      {"%:s", {"a"}, "Missing argument in format \"%:s\""},
  };
  for (const Case& c : cases) {
    try {
      NoltFormatList(c.fmt, c.args);
      // ADD_FAILURE lets the remaining cases run, where FAIL would return from the test.
      ADD_FAILURE() << c.fmt;
    } catch (const nlException& e) {
      EXPECT_EQ(e.Error(), c.message);
    }
  }
}

TEST(ScriptFormat, Pictures) {
  struct Case { const char* picture; double value; std::string want; };
  // Sections split by semicolons serve positive, negative and zero values. The negative section
  // shows no sign of its own, so -2.5 becomes "(2.50)". 12345 is 1.2345E+04 and rounds up to
  // 1.235, unlike the tie to even in %f.
  const Case cases[] = {
      {"#,##0.00", 1234567.891, "1,234,567.89"}, {"0.###E+00", 12345, "1.235E+04"},
      {"0.00;(0.00);zero", -2.5, "(2.50)"},       {"0.00;(0.00);zero", 0, "zero"},
      {"'x='0", 7, "x=7"},                         {"000", 5, "005"},
      {"#.#", 0.05, ".1"},                         {"", 0.1, "0.1"},
  };
  for (const Case& c : cases) EXPECT_EQ(NoltFormatFloat(c.picture, c.value), c.want) << c.picture;
  // Currency counts ten-thousandths in an int64. The magnitude of INT64_MIN has no positive int64,
  // so plain negation would overflow here.
  EXPECT_EQ(NoltFormatCurr("0.0000", INT64_MIN), "-922337203685477.5808");
}

}  // namespace
