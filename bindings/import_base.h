// The base declarations every later unit and most scripts build on.
#pragma once

#include <span>

#include "bindings/binding.h"

// The two output primitives alone, for a compiler that is not a script's
// (a test's); ImportBase declares them on every script's compiler.
std::span<const TDeclaration> OutputRoutineDeclarations();
