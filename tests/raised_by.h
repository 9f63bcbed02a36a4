// The message an expected failure raises, for the unit tests.
#pragma once

#include <exception>
#include <string>

// What f raises, or "" where it raises nothing.
template <class F>
std::string RaisedBy(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}
