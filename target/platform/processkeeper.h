// The keeper of a program a script waits for (RunProcess, RunTavikScript):
// a small process between the script process and the program, forked from
// the script process, that owns the program's whole tree and ends it.
//
// The keeper is the program's parent and a child subreaper, so everything
// the program starts stays below it, also what loses its parent, calls
// setpgid or setsid: its descendants are exactly the program's tree, and
// nothing else. It takes no signal but SIGKILL and SIGSTOP, so that a
// terminal's signals do not reach it. It stays in the script's group, as
// the program does (where it can read the script's terminal), until it is
// to end the tree: then it leaves for a group of its own, out of reach of a
// kill of the script's group (the IDE's second Stop). Until then the
// program's parent is in the program's group: were it outside, the
// program's end would orphan anew a script's group that is otherwise
// orphaned (a session leader's, as cron's shell is), and the kernel would
// hang up every stopped process in it.
//
// The script process tells it one word when the wait is over: release (the
// program ended by itself; what it left running runs on) or end (a stop:
// the tree is asked to end with SIGTERM and SIGCONT, and what is left after
// the grace is killed). The death of the script process, however it dies,
// is an end as well: nothing of the tree outlives both. Nothing is ever
// stopped on the way, so no member is left frozen whoever dies when.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>

// How the program starts: as posix_spawnp would start it.
struct TKeptStart {
  const char* File;  // looked up in PATH unless it holds a "/"
  char* const* Argv;
  char* const* Envp;
  const char* Cwd;  // nullptr: the script process's folder
  // Onto the program's 0, 1 and 2, in this order; -1 leaves it as it is.
  int Onto[3];
  std::chrono::milliseconds Grace;
};

struct TKeptProgram {
  pid_t Keeper = -1;
  pid_t Program = -1;
  int Control = -1;  // the words to the keeper
  int Report = -1;   // the program's exit code, once it ended
};

// A wait status as an exit code: 128 + the signal for one a signal ended.
int32_t ExitCodeOf(int Status);

// Forks the keeper, which starts the program. 0, or the errno of a program
// that could not be started (the keeper then is reaped and gone).
int StartKeptProgram(const TKeptStart& Start, TKeptProgram& Kept);

// The words of TellKeeper.
constexpr char KeeperRelease = 'R';
constexpr char KeeperEnd = 'E';
