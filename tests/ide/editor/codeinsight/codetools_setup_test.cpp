/*
 * Takes codetools setup through a failing symbol dump and then a working one, in a single test
 * because both runs share process-wide state. The dump folder, the executable path and the global
 * event object are replaced first and put back at the end. LoadCodeTools must raise the flag and
 * notify once even when the dump fails; SetupCodeTools then fills the base includes that a later
 * script resolves against.
 */
#include "ide/editor/codeinsight/codetools_setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/env.h"
#include "ide/editor/codeinsight/codeinsight.h"
#include "ide/ide_events.h"
#include "target/platform/process.h"
#include "tests/ide/editor/codeinsight/codeinsight_test_util.h"
#include "tests/temp_dir.h"

namespace {

using namespace codeinsight;
namespace fs = std::filesystem;

int GSetupEvents = 0;
struct TListener {
  void OnSetup(void* sender) {
    ++GSetupEvents;
    EXPECT_EQ(sender, nullptr);
    // The flag has to be up before the event goes out, so that a handler can already rely on it.
    EXPECT_TRUE(CodetoolsSetup.load());
  }
};

// One sequence: the flag goes up only once per process.
TEST(CodetoolsSetup, FailedDumpStillFinishesThenTheRealDumpLoads) {
  const TTempDir dir("ci_setup");
  const fs::path& folder = dir.Path;
  const std::string savedDumps = TavikEnv::DumpsPath, savedExecutable = TavikExecutable();
  TavikEnv::DumpsPath = folder.string() + "/";
  TTavikIDEEvents events;
  TavikIDEEvents = &events;
  TListener listener;
  events.Register(ETavikIDEEvent::CODETOOLS_SETUP, MakeNotifyEvent<&TListener::OnSetup>(&listener));

  // /bin/false exits with a failure and prints nothing, so no dump can come from it.
  TavikExecutable() = "/bin/false";
  {
    codeinsight_test::TOutputCapture output;
    EXPECT_FALSE(CodetoolsSetup.load());
    LoadCodeTools();
    ASSERT_EQ(output.Lines.size(), 1u);
    EXPECT_EQ(output.Lines[0].rfind("[TTavikForm.SetupCodeTools]: ", 0), 0u) << output.Lines[0];
  }
  EXPECT_TRUE(CodetoolsSetup.load());
  EXPECT_EQ(GSetupEvents, 1);
  EXPECT_TRUE(TCodeinsight::BaseIncludes().empty());
  // Keywords do not depend on the dump: all 57 are there although the base includes stayed empty.
  EXPECT_EQ(KeywordDeclarations().size(), 57u);
  EXPECT_EQ(KeywordDeclarations()[10]->Name(), "at");

  TavikExecutable() = TAVIK_EXECUTABLE;
  {
    codeinsight_test::TLogCapture log;
    SetupCodeTools();
    EXPECT_EQ(log.Lines, std::vector<std::string>{}) << "every section parses without an error line";
  }
  ASSERT_GT(TCodeinsight::BaseIncludes().size(), 20u);
  TCodeinsight ci;
  ci.SetScript("var D: TDateTime;\nbegin\n  D.AddDays(1);\nend.", "", -1);
  ci.Run();
  // A library routine, filed under its section's name.
  bool found = false;
  for (TDeclaration* d : ci.GetSymbols("TDateTime"))
    if (d->Name() == "CreateFromSystem") {
      found = true;
      EXPECT_EQ(d->DocPos().FileName, "DateTime");
      EXPECT_EQ(d->Header(), "function TDateTime.CreateFromSystem: TDateTime");
    }
  EXPECT_TRUE(found);
  TDeclarationArray members;
  // The string is resolved against the script run above, where D is a TDateTime.
  ci.ParseExpression("D.AddDays", members);
  EXPECT_GT(members.size(), 20u);

  TavikIDEEvents = nullptr;
  TavikEnv::DumpsPath = savedDumps;
  TavikExecutable() = savedExecutable;
}

}  // namespace
