/* A small native script plugin for the host tests: C-convention routines with
   untidy headers, one engine-convention routine, a record type, script code,
   and routines that report what the host handed over. */
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

/* The host passes this to RegisterTavikPlugin by pointer, so the order and types of the fields are
   a binary contract with it. Compiler is opaque here and only goes back to the host in
   GetTypeInfo. */
typedef struct {
  int32_t Version;
  int32_t MajorVersion;
  const char* FileName;
  void* Compiler;
} PluginInfo;

/* The first fields of the host routine table, as far as this plugin uses it. */
typedef struct {
  /* Calls go through the offset of an entry, so unused ones such as MemSize hold their place;
     dropping one would shift GetTypeInfo and whatever follows it. */
  void (*RunOnMainThread)(void (*proc)(void*), void* data);
  void* (*GetMem)(size_t size);
  size_t (*FreeMem)(void* p);
  void* (*AllocMem)(size_t size);
  void* (*ReAllocMem)(void** p, size_t size);
  size_t (*MemSize)(void* p);
  void (*RaiseException)(const char* message);
  void* (*GetTypeInfo)(void* compiler, const char* name);
  intptr_t (*GetTypeInfoSize)(void* typeInfo);
  intptr_t (*GetTypeInfoFieldOffset)(void* typeInfo, const char* fieldName);
  void* (*AllocateRawArray)(intptr_t elementSize, intptr_t length);
  void (*ReAllocateRawArray)(void** arr, intptr_t elementSize, intptr_t newLength);
  void* (*AllocateArray)(void* typeInfo, intptr_t length);
  void* (*AllocateString)(const char* text);
} HostRoutines;

/* Kept as a pointer, not a copy: the table has to outlive the calls made through it, and routines
   such as PluginGreet work only after RegisterTavikPlugin has set it. */
static const HostRoutines* host;
static int32_t versions;
static int attachedWithNull;
/* No real size or offset is -2, so a script that reads this value knows that registration never
   filled it in. */
static intptr_t pointSize = -2;
static intptr_t pointYOffset = -2;

static int32_t PluginAdd(int32_t a, int32_t b) { return a + b; }
static double PluginHalf(double x) { return x / 2; }
static void PluginSwapInts(int32_t* a, int32_t* b) {
  int32_t t = *a;
  *a = *b;
  *b = t;
}
/* Strings and dynamic arrays come back through a hidden first argument,
   the address of the script's result variable. */
static void PluginGreet(void** result, const char* name) {
  char text[256];
  /* The output stops at 255 bytes plus the terminator. "Hello, " takes 7 of them, which leaves 248
     for the name; a null name gives just the greeting. */
  snprintf(text, sizeof text, "Hello, %s", name ? name : "");
  *result = host->AllocateString(text);
}
static void PluginFail(void) { host->RaiseException("the plugin refuses"); }
static int32_t PluginVersions(void) { return versions; }
static int32_t PluginAttachedWithNull(void) { return attachedWithNull; }
static int64_t PluginPointSize(void) { return pointSize; }
static int64_t PluginPointYOffset(void) { return pointYOffset; }
static void PluginSquares(void** result, int32_t count) {
  /* The allocation takes an element size and a count, not type information. A count of 4 yields 0,
     1, 4, 9; with 0 the loop is skipped and the result is whatever the host returned for length 0. */
  int32_t* squares = host->AllocateRawArray(sizeof(int32_t), count);
  for (int32_t i = 0; i < count; ++i) squares[i] = i * i;
  *result = squares;
}
static void RecordThread(void* thread) { *(pthread_t*)thread = pthread_self(); }
/* Whether the host ran the procedure on a thread other than the script's. */
static int32_t PluginRanOnMainThread(void) {
  /* Starts as the calling thread, so the answer is 0, not garbage, if the host never runs the
     procedure. */
  pthread_t ran = pthread_self();
  /* The procedure writes into this stack frame and the value is read on the next line, so the host
     must have finished the call before it returns. */
  host->RunOnMainThread(RecordThread, &ran);
  return !pthread_equal(ran, pthread_self());
}
/* The engine's own convention: argument addresses, then the result's. */
static void PluginTriple(void** params, void* result) { *(int32_t*)result = 3 * *(const int32_t*)params[0]; }

/* The position in this table is the index GetFunctionInfo takes. The cast drops the C signature,
   so Header is what tells the host how to call Address, and the two must change together. */
static const struct {
  const char* Header;
  void* Address;
} functions[] = {
    {"  function PluginAdd(A, B: Int32): Int32  ", (void*)PluginAdd},
    {"function PluginHalf(X: Double): Double;", (void*)PluginHalf},
    {"procedure PluginSwapInts(var A, B: Int32);", (void*)PluginSwapInts},
    {"function PluginGreet(Name: String): String;", (void*)PluginGreet},
    {"procedure PluginFail;", (void*)PluginFail},
    {"function PluginVersions: Int32;", (void*)PluginVersions},
    {"function PluginAttachedWithNull: LongBool;", (void*)PluginAttachedWithNull},
    {"function PluginPointSize: Int64;", (void*)PluginPointSize},
    {"function PluginPointYOffset: Int64;", (void*)PluginPointYOffset},
    {"function PluginSquares(Count: Int32): TPluginInts;", (void*)PluginSquares},
    {"function PluginRanOnMainThread: LongBool;", (void*)PluginRanOnMainThread},
    {"function PluginTriple(A: Int32): Int32; native;", (void*)PluginTriple},
};

/* Uses TPluginPoint from the types table below, so the script part compiles only where that type
   has been declared first. */
static const char code[] = "\n\nfunction PluginPointSum(P: TPluginPoint): Int32;\nbegin\n  Result := P.X + P.Y;\nend;\n";

EXPORT int32_t GetFunctionCount(void) { return (int32_t)(sizeof functions / sizeof functions[0]); }

EXPORT int32_t GetFunctionInfo(int32_t index, void** address, char** header) {
  *address = functions[index].Address;
  /* Copies into a buffer the caller already owns and leaves the pointer itself alone; the buffer
     must hold the header and its terminator. The index is used as given, so it must be below
     GetFunctionCount. */
  strcpy(*header, functions[index].Header);
  return index;
}

static const char* const types[][2] = {
    {" TPluginPoint ", "record X, Y: Int32; end"},
    {"TPluginInts", "array of Int32;"},
};

EXPORT int32_t GetTypeCount(void) { return (int32_t)(sizeof types / sizeof types[0]); }

EXPORT int32_t GetTypeInfo(int32_t index, char** name, char** definition) {
  strcpy(*name, types[index][0]);
  strcpy(*definition, types[index][1]);
  return index;
}

/* Counts without the terminator, while GetCode writes it too, so the buffer for GetCode needs one
   byte more than this. */
EXPORT int32_t GetCodeLength(void) { return (int32_t)strlen(code); }
EXPORT void GetCode(char** text) { strcpy(*text, code); }

EXPORT void OnAttach(void* data) { attachedWithNull = data == NULL; }

EXPORT void RegisterTavikPlugin(PluginInfo* info, const HostRoutines* routines) {
  /* Must come first, since the lookups below already go through the table. */
  host = routines;
  versions = info->Version + info->MajorVersion;
  void* point = host->GetTypeInfo(info->Compiler, "TPluginPoint");
  pointSize = host->GetTypeInfoSize(point);
  pointYOffset = host->GetTypeInfoFieldOffset(point, "Y");
}

EXPORT void OnStop(void) {
  printf("plugin: the script stopped\n");
  /* Output to a pipe is block buffered, so without the flush the line could arrive late, or not at
     all if the process is killed. */
  fflush(stdout);
}
