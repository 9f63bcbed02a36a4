// What the kernel shows of a process's local connections: how much of what
// the other end sent it has not read yet. A client of the X server whose
// connection holds unread bytes has not taken in the events sent to it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The bytes waiting to be read on the process's connections to a local
// socket of one of the Peers' names (a path, or an abstract name: a NUL,
// then the name), summed over them. None where nothing can be seen from here: no such
// connection, the process's descriptors closed to this process, or no
// socket diagnostics in the kernel.
std::optional<size_t> UnreadBytesFrom(pid_t pid, const std::vector<std::string>& peers);
