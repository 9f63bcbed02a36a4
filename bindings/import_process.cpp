#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "bindings/binding.h"
#include "bindings/imports.h"
#include "host/commandline.h"
#include "target/platform/process.h"

extern char** environ;

namespace {

using TProcess = TRunningProcess*;

// The executable and every argument, none left out.
TStringArray ProcessArgs() {
  std::error_code error;
  TStringArray args{std::filesystem::read_symlink("/proc/self/exe", error).string()};
  for (const std::string& a : ProgramCommandLine().Arguments()) args.push_back(a);
  return args;
}

// Every non-empty NAME=value entry, in the environment's order.
TStringArray EnvVars() {
  TStringArray vars;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    if (**entry != '\0') vars.emplace_back(*entry);
  return vars;
}

std::string EnvVar(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value == nullptr ? "" : value;
}

}  // namespace

void ImportProcess(TTavikScript& script) {
  static constexpr TDeclaration table[] = {
      Type("TProcessID", "type Integer"),
      Type("TProcessExitCode", "type Integer"),
      Type("TRunningProcess", "type TBaseClass"),
      Type("TRunningProcessPiped", "type TRunningProcess"),

      Func<"function GetProcessID: TProcessID", [] { return static_cast<TProcessID>(getpid()); }>(),
      Func<"function GetProcessArgs: TStringArray", [] { return ProcessArgs(); }>(),
      Func<"function GetProcessArg(Key: String): String",
           [](const std::string& key) { return ProgramCommandLine().Value(key); }>(),
      Func<"function IsProcessRunning(PID: TProcessID): Boolean", [](TProcessID p) { return IsProcessRunning(p); }>(),
      Func<"function IsProcess64Bit(PID: TProcessID): Boolean", [](TProcessID p) { return IsProcess64Bit(p); }>(),
      Func<"function GetProcessPath(PID: TProcessID): String", [](TProcessID p) { return GetProcessPath(p); }>(),
      Func<"function GetProcessMemUsage(PID: TProcessID): Int64", [](TProcessID p) { return GetProcessMemUsage(p); }>(),
      Func<"function GetProcessStartTime(PID: TProcessID): TDateTime",
           [](TProcessID p) { return GetProcessStartTime(p); }>(),
      Func<"function GetProcessAge(PID: TProcessID): UInt64", [](TProcessID p) { return GetProcessAge(p); }>(),
      Func<"procedure TerminateProcess(PID: TProcessID)", [](TProcessID p) { TerminateProcess(p); }>(),
      Func<"function GetEnvVar(Name: String): String", [](const std::string& n) { return EnvVar(n); }>(),
      Func<"function GetEnvVars: TStringArray", [] { return EnvVars(); }>(),

      Func<"procedure TRunningProcess.Free;", [](TRunningProcess* p) { delete p; }>(),
      Func<"function TRunningProcess.WaitOnExit: Boolean; overload;", [](TProcess p) { return p->WaitOnExit(); }>(),
      Func<"function TRunningProcess.WaitOnExit(Timeout: Integer): Boolean; overload;",
           [](TProcess p, int32_t t) { return p->WaitOnExit(t); }>(),
      Func<"function TRunningProcess.Terminate(AExitCode: Integer): Boolean;",
           [](TProcess p, int32_t code) { return p->Terminate(code); }>(),
      Property<"TRunningProcess", "Running", "Boolean", [](TProcess p) { return p->Running(); }, nullptr>(),
      Property<"TRunningProcess", "PID", "TProcessID", [](TProcess p) { return p->PID(); }, nullptr>(),
      Property<"TRunningProcess", "ExitCode", "TProcessExitCode", [](TProcess p) { return p->ExitCode(); }, nullptr>(),
      Func<"function TRunningProcess.Read(Buf: Pointer; Count: Integer): Integer;",
           [](TProcess p, void* buf, int32_t n) { return p->Read(buf, n); }>(),
      Func<"function TRunningProcess.ReadString: String;", [](TProcess p) { return p->ReadString(); }>(),
      Func<"function TRunningProcess.ReadStringUntil(Seq: String; Timeout: Integer): String;",
           [](TProcess p, const std::string& seq, int32_t t) { return p->ReadStringUntil(seq, t); }>(),
      Func<"function TRunningProcess.Write(Buf: Pointer; Count: Integer): Integer;",
           [](TProcess p, void* buf, int32_t n) { return p->Write(buf, n); }>(),
      Func<"function TRunningProcess.WriteString(Str: String): Integer;",
           [](TProcess p, const std::string& s) { return p->WriteString(s); }>(),
      Property<"TRunningProcessPiped", "ReadBytesAvailable", "Integer",
               [](TRunningProcessPiped* p) { return p->ReadBytesAvailable(); }, nullptr>(),

      Func<"function StartProcess(Executable: String; Params: TStringArray): TRunningProcess; overload",
           [](const std::string& e, const TStringArray& p) { return StartProcess(e, p).release(); }>(),
      Func<"function StartProcess(Executable: String; Params: TStringArray; Cwd: String; Env: TStringArray = []): "
           "TRunningProcess; overload",
           [](const std::string& e, const TStringArray& p, const std::string& cwd, const TStringArray& env) {
             return StartProcess(e, p, cwd, env).release();
           }>(),
      Func<"function StartProcessPiped(Executable: String; Params: TStringArray): TRunningProcessPiped; overload",
           [](const std::string& e, const TStringArray& p) { return StartProcessPiped(e, p).release(); }>(),
      Func<"function StartProcessPiped(Executable: String; Params: TStringArray; Cwd: String; Env: TStringArray = "
           "[]): TRunningProcessPiped; overload",
           [](const std::string& e, const TStringArray& p, const std::string& cwd, const TStringArray& env) {
             return StartProcessPiped(e, p, cwd, env).release();
           }>(),
      Func<"function RunProcess(Executable: String; Params: TStringArray): TProcessExitCode; overload",
           [](const std::string& e, const TStringArray& p) { return RunProcess(e, p); }>(),
      Func<"function RunProcess(Executable: String; Params: TStringArray; out Output: String): TProcessExitCode; "
           "overload",
           [](const std::string& e, const TStringArray& p, TOut<std::string>& o) { return RunProcess(e, p, o.Value); }>(),
      Func<"function RunTavikScript(Script: String; Params: TStringArray): Boolean; overload",
           [](const std::string& s, const TStringArray& p) { return RunTavikScript(s, p); }>(),
      Func<"function RunTavikScript(Script: String; Params: TStringArray; out Output: String): Boolean; overload",
           [](const std::string& s, const TStringArray& p, TOut<std::string>& o) {
             return RunTavikScript(s, p, o.Value);
           }>(),
      Func<"function StartTavikScript(Script: String; Params: TStringArray): TRunningProcess",
           [](const std::string& s, const TStringArray& p) { return StartTavikScript(s, p).release(); }>(),
      Func<"function StartTavikScriptPiped(Script: String; Params: TStringArray): TRunningProcessPiped",
           [](const std::string& s, const TStringArray& p) { return StartTavikScriptPiped(s, p).release(); }>(),
  };
  Declare(script, table);
}
