// Script threads, named repeating schedules, locks, the current thread and
// the machine's processor figures. A thread runs a script method on a code
// runner of its own over the script's compiled code; script globals are
// shared without locking, so scripts guard them with TLock.
#include "bindings/binding.h"
#include "bindings/imports.h"
#include "core/threading.h"
#include "host/script.h"
#include "host/scriptcompiler.h"
#include "host/scriptthreads.h"

namespace {

using S = const std::string&;
using TThreadHandle = TTavikThread*;

// Two pointers of eight bytes each, so the check holds only in a 64-bit build. The thread
// functions below receive such a value whole from the script.
static_assert(sizeof(TScriptMethod) == 16, "a method of object is (code, data)");

// The script variable CPUInfo is laid directly over the native TCPUInfo, so this text must repeat
// its fields in order and width: three Int32, at offsets 0, 4 and 8.
constexpr const char* CPUInfoType = "record\n  CoreCount: Int32;\n  ThreadCount: Int32;\n  PhysicalMemory: Int32;\nend;";

// Returns the compiler's own emitter, from which each kind of thread below is built.
TNoltCodeEmitterBase* CodeOf(TTavikScript& script) { return script.Compiler()->Emitter; }

// Configures and starts a new thread; the script gets it running.
template <class T>
TTavikThread* Started(std::unique_ptr<T> thread, bool freeOnTerminate = false, const std::string& name = "") {
  // Name and flag are set before Start, as the thread may run, or even end, before Start returns.
  // A schedule must also have its name by the time _ScheduleStop can look for it.
  if (!name.empty()) thread->SetName(name);
  thread->FreeOnTerminate = freeOnTerminate;
  thread->Start();
  // Ownership is given up only after Start, so if that throws, the unique_ptr still frees the
  // thread. With freeOnTerminate the object may already be gone here, so the returned pointer must
  // not be used; RunInThread and RunInThreadEx drop it.
  return thread.release();
}

// An anonymous thread is one the script holds no handle to, so it has to free itself when it ends.
TTavikThread* NewThread(TTavikScript& s, TScriptMethod method, TScriptMethod onTerminate, bool anonymous) {
  return Started(std::make_unique<TTavikThread>(CodeOf(s), method, onTerminate), anonymous);
}

TTavikThread* NewThreadEx(TTavikScript& s, TScriptMethod method, TScriptMethod onTerminate, void* params,
                          bool anonymous) {
  // The constructor takes the parameters before the termination method, the other way round from
  // the script's _CreateThreadEx, which has them last.
  return Started(std::make_unique<TTavikThreadEx>(CodeOf(s), method, params, onTerminate), anonymous);
}

// Freeing a thread waits for it, which it cannot do itself, and one that
// frees itself when it ends is not the script's to free.
void FreeThread(TThreadHandle& thread) {
  // A nil handle is accepted, so a second Free on the same variable does nothing.
  if (thread == nullptr) return;
  if (thread == TTavikThread::Current()) RaiseTavikException("TThread.Free: A thread cannot free itself");
  if (thread->FreeOnTerminate) RaiseTavikException("TThread.Free: The thread frees itself when it ends");
  delete thread;
  // The argument is a reference to the script's variable, which becomes nil here. Other variables
  // holding the same handle are not changed and must not be used any more.
  thread = nullptr;
}

// A schedule taken off the list: one stopping itself only asks to end and
// frees itself then; any other is ended, waited for and freed.
void ReleaseSchedule(TThreadHandle thread) {
  if (thread == TTavikThread::Current()) {
    // Set before Terminate, so that the flag is already in place when the thread comes to its end.
    // Deleting is not possible here, as this very code still runs on that thread.
    thread->FreeOnTerminate = true;
    thread->Terminate();
    return;
  }
  // This waits, so it must not be reached with _ScheduleLock held: a schedule that is itself
  // waiting for the lock could then never end.
  delete thread;
}

// The schedule list is only touched under _ScheduleLock, which guards the
// list alone: stopped schedules are waited for after leaving it, so a
// schedule may stop or start schedules itself.
constexpr const char* ScheduleEveryBody = R"(begin
  if not IsScriptMethod(@Method) then
    raise 'Script method expected';
  _ScheduleLock.Enter();
  try
    _ScheduleThreads += _CreateThreadSchedule(Method, Interval, Name);
  finally
    _ScheduleLock.Leave();
  end;
end;)";

// The new thread already runs when it is appended, which is why the lock is taken before it is
// created: if its first run stops the schedule by name, that call waits until the entry is in the
// list. The method is checked before the lock, so that error leaves nothing to undo.
constexpr const char* ScheduleEveryExBody = R"(begin
  if not IsScriptMethod(@Method) then
    raise 'Script method expected';
  _ScheduleLock.Enter();
  try
    _ScheduleThreads += _CreateThreadScheduleEx(Method, Params, Interval, Name);
  finally
    _ScheduleLock.Leave();
  end;
end;)";

constexpr const char* ScheduleStopBody = R"(var
  I: Integer;
  Stopping: array of TThread;
begin
  _ScheduleLock.Enter();
  try
    I := 0;
    while I < Length(_ScheduleThreads) do
      if _ScheduleThreads[I].Name = Name then
      begin
        Stopping += _ScheduleThreads[I];
        Delete(_ScheduleThreads, I, 1);
      end else
        I := I + 1;
  finally
    _ScheduleLock.Leave();
  end;
  for I := 0 to High(Stopping) do
    _ScheduleRelease(Stopping[I]);
end;)";

// Lists running schedules only; one that has ended stays in the list until it is stopped but is
// not named. A name used twice appears twice.
constexpr const char* ScheduleNamesBody = R"(var
  I: Integer;
begin
  _ScheduleLock.Enter();
  try
    for I := 0 to High(_ScheduleThreads) do
      if _ScheduleThreads[I].Running then
        Result += _ScheduleThreads[I].Name;
  finally
    _ScheduleLock.Leave();
  end;
end;)";

// A fragment for Checked, complete with indentation and final line feed. It raises in the caller,
// before a thread exists.
constexpr const char* CheckMethod = "  if not IsScriptMethod(@Method) then\n    raise 'Script method expected';\n";
// For the overloads that take a termination method from the script; the others pass nil themselves
// and check Method alone.
constexpr const char* CheckBoth =
    "  if not (IsScriptMethod(@Method) and IsScriptMethod(@OnTerminateMethod)) then\n"
    "    raise 'Script method expected';\n";

// Puts the check ahead of the call, for example "begin", the test, "  Result :=
// _CreateThread(Method, nil);" and "end;". The call is given without a semicolon, which is added
// here.
std::string Checked(const char* check, const char* call) {
  return std::string("begin\n") + check + "  Result := " + call + ";\nend;";
}

}  // namespace

// Works in layers: the native functions come first, then the list and lock variables, then the
// script sources whose bodies use both.
void ImportThreading(TTavikScript& script) {
  TScriptCompiler& compiler = *script.Compiler();
  // Read when a script names it, not at every compile.
  static constexpr std::string_view cpuInfoNames[] = {"CPUInfo"};
  // The lambda takes the script as its argument and captures nothing, so it can run later, during
  // the compile that first names CPUInfo.
  DeclareOnFirstUse(script, cpuInfoNames, [](TTavikScript& s) {
    // The variable points at the native figures instead of copying them. The cast only satisfies
    // the parameter type; marking the variable constant is what keeps scripts from assigning to
    // it.
    s.Compiler()->addGlobalVar(CPUInfoType, const_cast<TCPUInfo*>(&CPUInfo()), "CPUInfo")->setConstant(true);
  });
  // Static because the source declarations below take bare pointers from c_str().
  static const std::string create = Checked(CheckMethod, "_CreateThread(Method, nil)");
  static const std::string createTerminate = Checked(CheckBoth, "_CreateThread(Method, OnTerminateMethod)");
  // Params stands last although the script's CreateEx takes it second; nil fills the place of the
  // termination method.
  static const std::string createEx = Checked(CheckMethod, "_CreateThreadEx(Method, nil, Params)");
  static const std::string createExTerminate =
      Checked(CheckBoth, "_CreateThreadEx(Method, OnTerminateMethod, Params)");
  // The types lead, as the signatures after them use them. Rows after a Section belong to it, so
  // the functions with a leading underscore are entered under "!Hidden".
  const TDeclaration table[] = {
      Type("TThread", "strict Pointer"),
      Type("TLock", "strict TBaseClass"),
      Property<"TThread", "Name", "String", [](TThreadHandle t) { return t->GetName(); },
               [](TThreadHandle t, S name) { t->SetName(name); }>(),
      Property<"TThread", "Running", "Boolean", [](TThreadHandle t) { return t->Running(); }, nullptr>(),
      Property<"TThread", "ThreadID", "UInt64", [](TThreadHandle t) { return t->ThreadID(); }, nullptr>(),
      Property<"TThread", "FatalException", "String", [](TThreadHandle t) { return t->FatalExceptionText(); },
               nullptr>(),
      Property<"TThread", "IsTerminated", "Boolean", [](TThreadHandle t) { return t->Terminated(); }, nullptr>(),
      Func<"procedure TThread.Terminate;", [](TThreadHandle t) { t->Terminate(); }>(),
      Func<"procedure TThread.WaitForTerminate; overload", [](TThreadHandle t) { t->WaitForTerminate(); }>(),
      Func<"function TThread.WaitForTerminate(Timeout: Int32): Boolean; overload",
           [](TThreadHandle t, int32_t ms) { return t->WaitForTerminate(ms); }>(),
      Func<"procedure TThread.Free;", [](TThreadHandle& t) { FreeThread(t); }>(),
      Func<"function TLock.Create: TLock; static;", [] { return new TTavikLock(false); }>(),
      Func<"function TLock.TryEnter: Boolean;", [](TTavikLock* l) { return l->TryEnter(); }>(),
      Func<"procedure TLock.Enter;", [](TTavikLock* l) { l->Enter(); }>(),
      Func<"procedure TLock.Leave;", [](TTavikLock* l) { l->Leave(); }>(),
      Func<"procedure TLock.Free;", [](TTavikLock*& l) {
        // Deleting a null pointer does nothing, and the variable is nil afterwards, so repeating
        // Free on it has no effect. Copies of the handle still hold the old address.
        delete l;
        l = nullptr;
      }>(),
      Func<"function CurrentThread: TThread", [] { return TTavikThread::Current(); }>(),

      Section("!Hidden"),
      Method<"function _CreateThread(Method: procedure of object; OnTerminate: procedure(Thread: TThread) of object): "
             "TThread;",
             [](TTavikScript& s, TScriptMethod m, TScriptMethod end) { return NewThread(s, m, end, false); }>(),
      Method<"function _CreateThreadEx(Method: procedure(Params: TPointerArray) of object; OnTerminate: "
             "procedure(Thread: TThread; Params: TPointerArray) of object; Params: TPointerArray): TThread;",
             [](TTavikScript& s, TScriptMethod m, TScriptMethod end, TSlot params) {
               // The slot holds the address of the script's array variable; LoadManaged gets the
               // array pointer from there. The final false leaves freeing to the script through
               // TThread.Free.
               return NewThreadEx(s, m, end, LoadManaged(params.Address), false);
             }>(),
      Method<"function _CreateThreadAnon(Method: procedure of object; OnTerminateMethod: procedure(Thread: TThread) "
             "of object): TThread;",
             [](TTavikScript& s, TScriptMethod m, TScriptMethod end) { return NewThread(s, m, end, true); }>(),
      Method<"function _CreateThreadAnonEx(Method: procedure(Params: TPointerArray) of object; OnTerminateMethod: "
             "procedure(Thread: TThread; Params: TPointerArray) of object; Params: TPointerArray): TThread;",
             [](TTavikScript& s, TScriptMethod m, TScriptMethod end, TSlot params) {
               // Here the final true makes the thread free itself, which is also what FreeThread
               // tests before it refuses.
               return NewThreadEx(s, m, end, LoadManaged(params.Address), true);
             }>(),
      Method<"function _CreateThreadSchedule(Method: procedure of object; Interval: Integer; Name: String): TThread",
             [](TTavikScript& s, TScriptMethod m, int32_t interval, S name) {
               // Not self-freeing at the start, because the schedule list keeps the handle;
               // ReleaseSchedule later deletes it or switches the flag.
               return Started(std::make_unique<TTavikThreadSchedule>(CodeOf(s), m, interval), false, name);
             }>(),
      Method<"function _CreateThreadScheduleEx(Method: procedure(Params: TPointerArray) of object; Params: "
             "TPointerArray; Interval: Integer; Name: String): TThread",
             [](TTavikScript& s, TScriptMethod m, TSlot params, int32_t interval, S name) {
               // As above, with the parameter array following the interval in the constructor,
               // whereas the script function takes it before the interval.
               return Started(std::make_unique<TTavikThreadScheduleEx>(CodeOf(s), m, interval,
                                                                       LoadManaged(params.Address)),
                              false, name);
             }>(),
      Func<"procedure _ScheduleRelease(Thread: TThread);", [](TThreadHandle t) { ReleaseSchedule(t); }>(),
      Func<"function _ScheduleLockCreate: TLock;", [] { return new TTavikLock(true); }>(),
  };
  // Must come before the sources below, whose bodies call _CreateThread, _ScheduleRelease and the
  // rest by name.
  Declare(script, table);
  // One list for the whole script, shared by its threads, hence the lock declared next to it.
  compiler.addGlobalVar("array of TThread", "[]", "_ScheduleThreads");
  // Nil until the set-up code has run; the schedule routines enter it without a test, so that code
  // must run before any of them.
  compiler.addGlobalVar("TLock", "nil", "_ScheduleLock");
  // Ahead of the script, so that a schedule may start from its first line.
  compiler.addDelayedCode("begin _ScheduleLock := _ScheduleLockCreate(); end;", "!ScheduleSetup", false, true);
  // The schedule routines still fall under the hidden section; the "Threading" row then opens the
  // part meant for scripts. Each signature must offer the names its body uses, such as Method,
  // OnTerminateMethod and Params.
  const TDeclaration sources[] = {
      Source("procedure _ScheduleEvery(Name: String; Method: procedure of object; Interval: Integer);",
             ScheduleEveryBody),
      Source("procedure _ScheduleEveryEx(Name: String; Method: procedure(Params: TPointerArray) of object; Params: "
             "TPointerArray; Interval: Integer);",
             ScheduleEveryExBody),
      Source("procedure _ScheduleStop(Name: String);", ScheduleStopBody),
      Source("function _ScheduleNames: TStringArray;", ScheduleNamesBody),

      Section("Threading"),
      Source("function TThread.Create(Method: procedure of object): TThread; static; overload;", create.c_str()),
      Source("function TThread.Create(Method: procedure of object; OnTerminateMethod: procedure(Thread: TThread) of "
             "object): TThread; static; overload;",
             createTerminate.c_str()),
      Source("function TThread.CreateEx(Method: procedure(Params: TPointerArray) of object; Params: TPointerArray): "
             "TThread; static; overload;",
             createEx.c_str()),
      Source("function TThread.CreateEx(Method: procedure(Params: TPointerArray) of object; OnTerminateMethod: "
             "procedure(Thread: TThread; Params: TPointerArray) of object; Params: TPointerArray): TThread; static; "
             "overload;",
             createExTerminate.c_str()),
      Source("procedure RunInThread(Method: procedure of object); overload;",
             "begin\n  _CreateThreadAnon(Method, nil);\nend;"),
      Source("procedure RunInThread(Method: procedure of object; OnTerminateMethod: procedure(Thread: TThread) of "
             "object); overload;",
             "begin\n  _CreateThreadAnon(Method, OnTerminateMethod);\nend;"),
      Source("procedure RunInThreadEx(Method: procedure(Params: TPointerArray) of object; Params: TPointerArray); "
             "overload;",
             "begin\n  _CreateThreadAnonEx(Method, nil, Params);\nend;"),
      Source("procedure RunInThreadEx(Method: procedure(Params: TPointerArray) of object; OnTerminateMethod: "
             "procedure(Thread: TThread; Params: TPointerArray) of object; Params: TPointerArray); overload;",
             "begin\n  _CreateThreadAnonEx(Method, OnTerminateMethod, Params);\nend;"),
  };
  // Last, when the native functions, the list and the lock are all known to the compiler.
  Declare(script, sources);
}
