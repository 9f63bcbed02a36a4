// Waits for a background result, at most 30 s, so that a fault fails the
// test instead of hanging it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>

template <class T>
T WaitFor(std::future<T> f) {
  EXPECT_EQ(f.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  return f.get();
}
