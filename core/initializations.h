// The start-up registry. Modules do not create their process-wide objects in
// their own initialisation; they register named procedures here, each with a
// stage and a priority, and the program entry runs one stage at a time:
//   4  every process, at start, before the command line is read
//   0  IDE: before the IDE forms are created
//   2  IDE: after the forms exist, on a background thread
//   1  IDE: right after stage 2 was started, before the GUI loop
//   3  IDE: when the main window is destroyed
//   5  every process, at exit
// Singletons created in stage 4 are freed in stage 5 with the negated priority.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using TInitProc = void (*)();

struct TInitMethod {
  int32_t Stage;
  TInitProc Method;
  std::string Name;  // at most 64 characters; identifies the entry only
  int32_t Priority;  // higher runs earlier
};

// Appends one entry; longer names are cut to 64 characters. Meant for module
// initialisation (see TInitMethodRegistration), so that registration order is
// module initialisation order.
void AddInitMethod(int32_t stage, TInitProc method, const std::string& name, int32_t priority);

// Runs the entries of one stage in descending priority; their exceptions are
// dropped. Stage 2 runs on a background thread that frees itself, and the call
// returns at once; every other stage runs on the calling thread.
void RunInitMethods(int32_t stage);
// True while a stage-2 run has not ended; the IDE waits for it before it
// frees what those procedures use (stage 3).
bool ThreadedInitMethodsRunning();

// The order in which stages run the entries: an exchange sort over the whole
// registry, which fixes where equal priorities land.
std::vector<TInitMethod> OrderInitMethods(std::vector<TInitMethod> methods);

// Registers during static initialisation of the module that defines it:
//   static TInitMethodRegistration createX(4, &CreateX, "X", 10), freeX(5, &FreeX, "X", -10);
// The module's object file must be linked in, which it is whenever the
// program uses anything else of the module.
struct TInitMethodRegistration {
  TInitMethodRegistration(int32_t stage, TInitProc method, const std::string& name, int32_t priority) {
    AddInitMethod(stage, method, name, priority);
  }
};
