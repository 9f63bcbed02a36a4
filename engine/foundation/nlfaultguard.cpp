#include "engine/foundation/nlfaultguard.h"

#include <link.h>
#include <unistd.h>
#include <unwind.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SANITIZE_ADDRESS__)
#define NOLT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NOLT_ASAN 1
#endif
#endif
#ifdef NOLT_ASAN
#include <sanitizer/asan_interface.h>
#endif

// Reads one byte at the address in its argument and returns 1; a fault at
// that read resumes at the return of 0 (the handler knows both places). In
// assembly so that nothing but the read can fault there and the stack is
// the same at both places.
extern "C" {
int NoltProbeByte(const void* P);
extern const char NoltProbeByteRead[], NoltProbeByteFailed[];
}
asm(R"(
  .text
  .globl NoltProbeByte
  .hidden NoltProbeByte
  .type NoltProbeByte, @function
NoltProbeByte:
  .cfi_startproc
  .globl NoltProbeByteRead
  .hidden NoltProbeByteRead
NoltProbeByteRead:
  movzbl (%rdi), %eax
  movl $1, %eax
  ret
  .globl NoltProbeByteFailed
  .hidden NoltProbeByteFailed
NoltProbeByteFailed:
  xorl %eax, %eax
  ret
  .cfi_endproc
  .size NoltProbeByte, .-NoltProbeByte
)");

namespace {

thread_local TNoltFaultGuard* Innermost = nullptr;

std::atomic<void (*)()> FatalEndHook{nullptr};

// The one way a fatal fault ends the process.
[[noreturn]] void EndFatally() {
  if (void (*Hook)() = FatalEndHook.load()) Hook();
  _exit(1);
}
// Set from the fault until the error reaches the runner: a fault on the way
// there means the thread cannot go on.
thread_local bool Raising = false;

struct sigaction PreviousSegv, PreviousBus;

void OnFault(int Sig, siginfo_t* Info, void* Context);

// The C library's code, found once when the handler is installed. A fault
// deep inside it (the allocator's, stdio's) may leave a lock of it held: the
// thread could not take it again to raise the error, nor could the rest of
// the process.
struct TCodeRange {
  uintptr_t Begin = 0, End = 0;
};
constexpr int MaxLibcRanges = 4;
TCodeRange LibcRanges[MaxLibcRanges];

int NoteLibc(dl_phdr_info* Info, size_t, void*) {
  const char* Name = Info->dlpi_name;
  if (!Name || !std::strstr(Name, "/libc.so")) return 0;
  int N = 0;
  for (int I = 0; I < Info->dlpi_phnum && N < MaxLibcRanges; ++I) {
    const ElfW(Phdr)& P = Info->dlpi_phdr[I];
    if (P.p_type != PT_LOAD || !(P.p_flags & PF_X)) continue;
    LibcRanges[N].Begin = Info->dlpi_addr + P.p_vaddr;
    LibcRanges[N].End = LibcRanges[N].Begin + P.p_memsz;
    ++N;
  }
  return 1;
}

bool InLibc(uintptr_t A) {
  for (const TCodeRange& R : LibcRanges)
    if (A >= R.Begin && A < R.End) return true;
  return false;
}

void InstallHandler() {
  dl_iterate_phdr(NoteLibc, nullptr);
  struct sigaction A = {};
  A.sa_sigaction = OnFault;
  // No deferring: the thread leaves the handler by a throw, not by a return,
  // so the signal must not stay blocked.
  A.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&A.sa_mask);
  sigaction(SIGSEGV, &A, &PreviousSegv);
  sigaction(SIGBUS, &A, &PreviousBus);
}

// The handler must run when the fault is an overflow of the thread's own
// stack, so every thread that runs scripts gets a stack of its own for it
// (unless something, a sanitizer, gave it one already).
struct TAltStack {
  void* Memory = nullptr;
  ~TAltStack() {
    if (!Memory) return;
    stack_t Off = {};
    Off.ss_flags = SS_DISABLE;
    sigaltstack(&Off, nullptr);
    std::free(Memory);
  }
};
thread_local TAltStack AltStack;
constexpr size_t AltStackSize = 64 * 1024;

void EnsureAltStack() {
  if (AltStack.Memory) return;
  stack_t Current;
  if (sigaltstack(nullptr, &Current) == 0 && !(Current.ss_flags & SS_DISABLE)) return;
  stack_t S = {};
  S.ss_sp = std::malloc(AltStackSize);
  S.ss_size = AltStackSize;
  if (S.ss_sp && sigaltstack(&S, nullptr) == 0) AltStack.Memory = S.ss_sp;
  else std::free(S.ss_sp);
}

// The program's natives, an open-addressing set of routine addresses that a
// signal handler can read while another thread adds to it.
constexpr unsigned NativeBits = 14;
constexpr size_t NativeSlots = size_t(1) << NativeBits;
std::atomic<uintptr_t> ProgramNatives[NativeSlots];

size_t SlotOf(uintptr_t A) { return static_cast<size_t>(((A >> 4) * 0x9E3779B97F4A7C15ull) >> (64 - NativeBits)); }

bool IsProgramNative(uintptr_t A) {
  for (size_t I = SlotOf(A), N = 0; N < NativeSlots; I = (I + 1) % NativeSlots, ++N) {
    const uintptr_t V = ProgramNatives[I].load(std::memory_order_acquire);
    if (V == A) return true;
    if (V == 0) return false;
  }
  return false;
}

// The thread resumes in one of these as if the run loop's routine call had
// raised the error.
[[noreturn]] __attribute__((noinline)) void RaiseAccessViolation() { NoltException("Access violation"); }
[[noreturn]] __attribute__((noinline)) void RaiseFatalAccessViolation() {
  throw nlFatalFault("Access violation", EmptyDocPos);
}

// The callee-saved registers of the System V x86-64 ABI, as DWARF numbers
// and as places in the signal context.
constexpr int SavedDwarf[] = {3, 6, 12, 13, 14, 15};
constexpr int SavedGreg[] = {REG_RBX, REG_RBP, REG_R12, REG_R13, REG_R14, REG_R15};

// A frame of the walk. Its SP is what the unwinder calls the frame's CFA:
// the stack pointer at its call (or fault), which is the callee's CFA.
struct TFrame {
  uintptr_t IP = 0, SP = 0, Start = 0, Lsda = 0;
  uintptr_t Saved[6] = {};
};

// What the walk from the faulting instruction outwards learns: the outermost
// frame below the guard's mark is the run loop's, the one before it the
// routine the loop called. A frame is known to lie below the mark once its
// caller's stack pointer (its own CFA) is seen.
struct TWalk {
  uintptr_t Mark;
  bool PastHandler = false, HavePrevious = false;
  int Frames = 0;
  int LibcFrames = 0;  // of the C library, from the fault outwards
  TFrame Previous, Loop, Callee;
};

_Unwind_Reason_Code Step(_Unwind_Context* C, void* Arg) {
  TWalk& W = *static_cast<TWalk*>(Arg);
  int BeforeInstruction = 0;
  TFrame F;
  F.Lsda = reinterpret_cast<uintptr_t>(_Unwind_GetLanguageSpecificData(C));
  F.IP = _Unwind_GetIPInfo(C, &BeforeInstruction);
  // The first frames are the handler's; the interrupted one is the first
  // whose address is the instruction itself rather than a return address.
  if (!W.PastHandler) {
    if (!BeforeInstruction) return _URC_NO_REASON;
    W.PastHandler = true;
  }
  F.SP = _Unwind_GetCFA(C);
  F.Start = _Unwind_GetRegionStart(C);
  if (F.SP <= W.Mark && InLibc(F.IP)) ++W.LibcFrames;
  for (int I = 0; I < 6; ++I) F.Saved[I] = _Unwind_GetGR(C, SavedDwarf[I]);
  if (W.HavePrevious) {
    if (F.SP > W.Mark) return _URC_NORMAL_STOP;
    W.Callee = W.Loop;
    W.Loop = W.Previous;
    ++W.Frames;
  }
  W.Previous = F;
  W.HavePrevious = true;
  return _URC_NO_REASON;
}

uintptr_t ReadULeb(const uint8_t*& P) {
  uintptr_t V = 0;
  for (unsigned Shift = 0;; Shift += 7) {
    const uint8_t B = *P++;
    V |= uintptr_t(B & 0x7f) << Shift;
    if (!(B & 0x80)) return V;
  }
}

// Whether the call that returns to IP lies in a range of the frame's
// exception table that has a landing pad: only there may an error leave the
// call. Reads the table as both compilers write it (call sites as ULEB128).
bool CallMayRaise(const TFrame& F) {
  if (F.Lsda == 0) return false;
  const uint8_t* P = reinterpret_cast<const uint8_t*>(F.Lsda);
  if (*P++ != 0xff) return false;  // landing pads relative to the function
  if (*P++ != 0xff) ReadULeb(P);   // type table
  if (*P++ != 0x01) return false;
  const uintptr_t Length = ReadULeb(P);
  const uint8_t* End = P + Length;
  const uintptr_t At = F.IP - 1 - F.Start;
  while (P < End) {
    const uintptr_t Begin = ReadULeb(P), Size = ReadULeb(P), Pad = ReadULeb(P);
    ReadULeb(P);
    if (At >= Begin && At < Begin + Size) return Pad != 0;
  }
  return false;
}

// Points the interrupted thread at a raiser that returns to the loop's call
// with the loop's registers, as if the routine called had raised the error;
// the return address is still in place. False when the fault did not happen
// inside a routine the guard's run loop called.
bool Redirect(ucontext_t* UC, uintptr_t Mark, bool StackOverflow) {
  TWalk W;
  W.Mark = Mark;
  _Unwind_Backtrace(Step, &W);
  if (W.Frames < 2 || !CallMayRaise(W.Loop)) return false;
  // Raising allocates and unwinds; from inside the C library that is safe
  // only for a leaf routine (a copy through a wild pointer) that did not
  // overflow the stack. Anything else ends the process.
  if (W.LibcFrames > 1 || (W.LibcFrames == 1 && StackOverflow)) return false;
  greg_t* G = UC->uc_mcontext.gregs;
  uintptr_t* Slot = reinterpret_cast<uintptr_t*>(W.Loop.SP) - 1;
  if (*Slot != W.Loop.IP) return false;
#ifdef NOLT_ASAN
  // The abandoned frames keep their poisoned guard bytes otherwise.
  const uintptr_t Low = static_cast<uintptr_t>(G[REG_RSP]) - 128;
  __asan_unpoison_memory_region(reinterpret_cast<void*>(Low), W.Loop.SP - Low);
#endif
  for (int I = 0; I < 6; ++I) G[SavedGreg[I]] = static_cast<greg_t>(W.Loop.Saved[I]);
  G[REG_RSP] = reinterpret_cast<greg_t>(Slot);
  G[REG_RIP] = reinterpret_cast<greg_t>(IsProgramNative(W.Callee.Start) ? &RaiseFatalAccessViolation
                                                                         : &RaiseAccessViolation);
  return true;
}

// Never allocates: it may run while the allocator's lock is held.
void Write(std::string_view Text) {
  for (size_t Done = 0; Done < Text.size();) {
    const ssize_t N = ::write(2, Text.data() + Done, Text.size() - Done);
    if (N <= 0) return;
    Done += static_cast<size_t>(N);
  }
}

// Whether the fault hit the memory just beyond the stack pointer.
bool NearStack(const siginfo_t* Info, const void* Context) {
  const uintptr_t Addr = reinterpret_cast<uintptr_t>(Info->si_addr);
  const uintptr_t SP = static_cast<uintptr_t>(static_cast<const ucontext_t*>(Context)->uc_mcontext.gregs[REG_RSP]);
  return Addr + 65536 > SP && Addr < SP + 65536;
}

// A fault that is not a script's: to the handler installed before ours, or
// the message and exit code 1.
void PassOn(int Sig, siginfo_t* Info, void* Context) {
  const struct sigaction& P = Sig == SIGBUS ? PreviousBus : PreviousSegv;
  if ((P.sa_flags & SA_SIGINFO) && P.sa_sigaction) {
    P.sa_sigaction(Sig, Info, Context);
    return;
  }
  if (!(P.sa_flags & SA_SIGINFO) && P.sa_handler != SIG_DFL && P.sa_handler != SIG_IGN) {
    P.sa_handler(Sig);
    return;
  }
  Write(NearStack(Info, Context) ? "Stack overflow\n" : "Access violation\n");
  EndFatally();
}

void OnFault(int Sig, siginfo_t* Info, void* Context) {
  greg_t* Regs = static_cast<ucontext_t*>(Context)->uc_mcontext.gregs;
  if (Regs[REG_RIP] == reinterpret_cast<greg_t>(NoltProbeByteRead)) {
    Regs[REG_RIP] = reinterpret_cast<greg_t>(NoltProbeByteFailed);
    return;
  }
  TNoltFaultGuard* G = Innermost;
  if (G && !Raising && Redirect(static_cast<ucontext_t*>(Context), G->MarkAddress(), NearStack(Info, Context))) {
    Raising = true;
    return;
  }
  PassOn(Sig, Info, Context);
}

}  // namespace

void NoltInstallFaultHandler() {
  static std::once_flag Once;
  std::call_once(Once, InstallHandler);
  EnsureAltStack();
}

TNoltFaultGuard::TNoltFaultGuard() : Outer(Innermost) {
  NoltInstallFaultHandler();
  Innermost = this;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

TNoltFaultGuard::~TNoltFaultGuard() {
  Innermost = Outer;
  Raising = false;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

bool NoltMemoryReadable(const void* P, size_t Size) {
  if (Size == 0) return true;
  const uintptr_t First = reinterpret_cast<uintptr_t>(P), Last = First + (Size - 1);
  if (Last < First) return false;
  NoltInstallFaultHandler();
  // A byte of every page the bytes touch.
  constexpr uintptr_t Page = 4096;
  for (uintptr_t A = First;; A = (A | (Page - 1)) + 1) {
    if (!NoltProbeByte(reinterpret_cast<const void*>(A))) return false;
    if ((A | (Page - 1)) >= Last) break;
  }
  return NoltProbeByte(reinterpret_cast<const void*>(Last)) != 0;
}

void NoltMarkProgramNative(const void* Routine) {
  const uintptr_t A = reinterpret_cast<uintptr_t>(Routine);
  if (A == 0) return;
  for (size_t I = SlotOf(A), N = 0; N < NativeSlots; I = (I + 1) % NativeSlots, ++N) {
    uintptr_t Expected = 0;
    if (ProgramNatives[I].compare_exchange_strong(Expected, A, std::memory_order_acq_rel) || Expected == A) return;
  }
}

void NoltEndByFatalFault(const nlException& Error) {
  std::fflush(stdout);
  std::string Text = Error.Message() + "\n";
  if (!Error.StackTrace().empty()) Text += Error.StackTrace() + "\n";
  Write(Text);
  EndFatally();
}

void NoltSetFatalEndHook(void (*Hook)()) { FatalEndHook = Hook; }
