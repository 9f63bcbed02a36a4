// The base of the type and tree tests: a bare compiler to own the types, a
// short way to its base types, and the message of an expected error.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/types/nlvartypes_compiler.h"

class NoltCompilerTest : public ::testing::Test {
protected:
  TNoltCompilerBase C;
  TNoltType* T(ENoltBaseType bt) { return C.getBaseType(bt); }
  // The message f raises, or "" where it raises nothing.
  static std::string ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const nlException& e) {
      return e.what();
    }
    return "";
  }
};
