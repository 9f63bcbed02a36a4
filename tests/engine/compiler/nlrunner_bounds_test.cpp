// The runner's stack bounds, set small: the recursion fails with "Stack
// overflow" wherever the bound is met (call depth, a frame that needs a new
// chunk of the variable stack, a frame's locals), and the frames the error
// unwinds to are intact.
#include <gtest/gtest.h>

#include <string>

#include "engine/compiler/nlcompiler.h"
#include "engine/foundation/nlcoderunner.h"

namespace {

struct TBoundCase {
  const char* Name;
  const char* Frame;  // the recursive routine's locals
  uint64_t MaxCallDepth;
  uint64_t MaxStackBytes;
};

const TBoundCase Cases[] = {
    {"SmallFrames", "n2: Int32;", 2000, 1 << 30},
    {"BigFrames", "Local: array[0..4095] of Int64;", 1000000, 1 << 20},
    {"FramesAtAChunk", "Local: array[0..2000] of Int64;", 1000000, 1 << 20},
    // With a string to release: a frame that meets the bound is made past it
    // and fails whole; one bigger than the bound is never made, and its
    // clean-up, which would release the string, is skipped.
    {"FramesToRelease", "Local: array[0..4095] of Int64; s: string;", 1000000, 1 << 20},
    {"FramesBeyondTheBound", "Local: array[0..200000] of Int64; s: string;", 1000000, 1 << 20},
};

class RunnerBounds : public testing::TestWithParam<TBoundCase> {};

TEST_P(RunnerBounds, OverflowLeavesTheCallersFramesIntact) {
  const TBoundCase& C = GetParam();
  const std::string Script = std::string("var Result: string;\nprocedure Endless(n: Int32);\nvar ") + C.Frame +
                             "\nbegin\n  Endless(n + 1);\nend;\n"
                             "procedure Caller;\nvar s: string;\nbegin\n  s := 'kept';\n"
                             "  try\n    Endless(0);\n  except\n    s := s + ' ' + GetExceptionMessage();\n  end;\n"
                             "  Result := s + ' after';\nend;\n"
                             "begin\n  Caller;\n  Caller;\nend.\n";
  TNoltCompiler Compiler;
  Compiler.Compile(Script);
  TNoltCodeRunner Runner(Compiler.Emitter);
  Runner.MaxCallDepth = C.MaxCallDepth;
  Runner.MaxStackBytes = C.MaxStackBytes;
  Runner.Run(0, {});
  TNoltGlobalVar* Result = Compiler.getGlobalVar("Result");
  ASSERT_NE(Result, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(*static_cast<void**>(Result->Ptr))), "kept Stack overflow after");
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerBounds, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TBoundCase>& I) { return std::string(I.param.Name); });

}  // namespace
