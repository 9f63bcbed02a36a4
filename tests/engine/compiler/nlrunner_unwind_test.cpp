// What an error or a stop leaves behind when it comes while a call's
// arguments are worked out: a string argument already copied for the call
// (G's count goes up by one) must be released all the same, so that G's
// count is back at one once the run is over.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/compiler/nlcompiler.h"
#include "engine/foundation/nlcoderunner.h"
#include "engine/foundation/nlmanaged.h"

namespace {

TNoltCodeRunner* Running = nullptr;
void StopNow(void**, void* Result) {
  Running->Stop();
  *static_cast<int32_t*>(Result) = 1;
}

struct TUnwindCase {
  const char* Name;
  const char* Body;  // main program statements; G holds a counted string
};

const TUnwindCase Cases[] = {
    // The stop is asked by the native called for the second argument.
    {"StopAfterNative", "Take(G, StopNow());"},
    // ... by a routine called for it, which the stop unwinds first.
    {"StopInRoutine", "Take(G, Stopping());"},
    // An error raised there, caught and raised again each round.
    {"ErrorCaught", "for i := 1 to 3 do try Take(G, Failing()); except end;"},
    {"ErrorInFinally", "try try Take(G, Failing()); finally Take(G, 1); end; except end;"},
};

class RunnerUnwind : public testing::TestWithParam<TUnwindCase> {};

TEST_P(RunnerUnwind, ArgumentsAlreadyCopiedAreReleased) {
  const std::string Script = std::string(
                                 "var G: string; i, Taken: Int32;\n"
                                 "procedure Take(s: string; n: Int32); begin Inc(Taken); end;\n"
                                 "function Stopping: Int32; begin Result := StopNow(); end;\n"
                                 "function Failing: Int32; begin Result := StrToInt('x'); end;\n"
                                 "begin\n  G := 'counted ' + IntToStr(Taken);\n  ") +
                             GetParam().Body + "\nend.\n";
  TNoltCompiler Compiler;
  Compiler.addGlobalFunc("function StopNow: Int32;", reinterpret_cast<void*>(&StopNow));
  Compiler.Compile(Script);
  TNoltCodeRunner Runner(Compiler.Emitter);
  Running = &Runner;
  Runner.Run(0, {});
  TNoltGlobalVar* G = Compiler.getGlobalVar("G");
  ASSERT_NE(G, nullptr);
  const void* Data = *static_cast<void**>(G->Ptr);
  ASSERT_NE(Data, nullptr);
  EXPECT_EQ(NoltRefCount(Data), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerUnwind, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TUnwindCase>& I) { return std::string(I.param.Name); });

}  // namespace
