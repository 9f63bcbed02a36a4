// ImageFromString folds a constant image string into a TImage constant while
// the script compiles; the other extensions are covered by the scripts in
// tests/scripts/host.
#include "host/scriptinternals.h"

#include <gtest/gtest.h>

#include "bindings/script_objectutil.h"
#include "core/baseclass.h"
#include "engine/foundation/nlmessages.h"
#include "host/script.h"
#include "host/scriptcompiler.h"
#include "host/scriptgenerics.h"
#include "image/image.h"
#include "image/image_string.h"

namespace {

std::string CompileWithImages(const std::string& text) {
  TScriptCompiler compiler(text, "test.tavik");
  AddScriptObjectType(compiler, "TImage");
  compiler.Builtins.Add<TNoltTree_InternalMethod_ImageFromString>("ImageFromString");
  try {
    compiler.Compile();
  } catch (const nlException& e) {
    return e.what();
  }
  return "";
}

size_t LiveImages() {
  size_t n = 0;
  for (TTavikImage* image : GetTrackedObjects<TTavikImage>()) n += image->FreeOnTerminate ? 1 : 0;
  return n;
}

TEST(ImageFromString, EachCallDecodesOneImageTheScriptNeverFrees) {
  TTavikImage source(2, 1);
  const std::string text = ImageToString(source);
  const size_t before = LiveImages();
  EXPECT_EQ(CompileWithImages("var a := ImageFromString('" + text + "');\nvar b := ImageFromString('" + text +
                              "');\nbegin end."),
            "");
  // Two calls, two images, both left to the leak report.
  EXPECT_EQ(LiveImages(), before + 2);
  for (TTavikImage* image : GetTrackedObjects<TTavikImage>())
    if (image->FreeOnTerminate && image != &source) delete image;
}

TEST(ImageFromString, ErrorsStandAtTheCall) {
  struct TCase {
    const char* Argument;
    const char* Error;
  };
  for (const TCase& c : {TCase{"'abc'", "TImage.FromString: Invalid string, should begin with \"IMG:\""},
                         TCase{"42", "String parameter expected"},
                         TCase{"'a', 'b'", "Wrong number of parameters found, expected 1"}}) {
    SCOPED_TRACE(c.Argument);
    EXPECT_EQ(CompileWithImages(std::string("var a := ImageFromString(") + c.Argument + ");\nbegin end."),
              std::string(c.Error) + " at line 1, column 10 in file \"test.tavik\"");
  }
}

TEST(GeneratedMethods, LeaveTheDefaultOptionsAsTheHostSetThem) {
  TTavikScript script;
  script.ScriptText = "var m: TMap<Int32, Int32>;\nbegin\n  m.Value[1] := 2;\nend.";
  ASSERT_TRUE(script.Compile());
  // The generated methods compiled with their own four options; what later
  // documents start from is still the script's own set.
  EXPECT_NE(script.Compiler()->getBaseOptions(), GeneratedMethodOptions);
  EXPECT_TRUE(script.Compiler()->getBaseOptions() & CompilerOptionBit(coAutoInvoke));
}

}  // namespace
