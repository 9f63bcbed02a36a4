/* A small C library the native interop tests call: records by value in
   both directions, a union, currency as its scaled integer, and routines
   that call a script callback from several threads at once and again from
   inside the callback. */
#include <pthread.h>
#include <stdint.h>

#define EXPORT __attribute__((visibility("default")))

typedef struct {
  double X, Y;
} TwoDoubles;
typedef struct {
  int64_t I;
  double D;
} IntDouble;
typedef struct {
  int64_t A, B, C;
} ThreeInts;
typedef union {
  int32_t I;
  double D;
} IntOrDouble;

EXPORT TwoDoubles ScaleTwoDoubles(TwoDoubles v, double k) {
  v.X *= k;
  v.Y *= k;
  return v;
}
EXPORT double SumTwoDoubles(TwoDoubles v) { return v.X + v.Y; }
EXPORT IntDouble MakeIntDouble(int64_t i, double d) {
  IntDouble v = {i, d};
  return v;
}
EXPORT double SumIntDouble(IntDouble v) { return (double)v.I + v.D; }
EXPORT ThreeInts AddThreeInts(ThreeInts a, ThreeInts b) {
  ThreeInts r = {a.A + b.A, a.B + b.B, a.C + b.C};
  return r;
}
EXPORT int32_t LowOfUnion(IntOrDouble u) { return u.I; }
EXPORT IntOrDouble UnionOfDouble(double d) {
  IntOrDouble u;
  u.D = d;
  return u;
}
/* Currency travels as its value times 10000. */
EXPORT int64_t DoubleCurrency(int64_t c) { return 2 * c; }

typedef int32_t (*IntCallback)(int32_t);

enum { THREADS = 8, CALLS = 200 };

typedef struct {
  IntCallback Callback;
  int32_t First;
  int64_t Sum;
} Work;

static void* RunWork(void* arg) {
  Work* w = arg;
  for (int32_t i = 0; i < CALLS; ++i) w->Sum += w->Callback(w->First + i);
  return 0;
}

/* The sum of callback(i) for i in 0 .. THREADS * CALLS - 1, each thread
   taking its own run of i, all threads at once. */
EXPORT int64_t SumFromThreads(IntCallback callback) {
  pthread_t threads[THREADS];
  Work work[THREADS];
  for (int i = 0; i < THREADS; ++i) {
    work[i] = (Work){callback, i * CALLS, 0};
    pthread_create(&threads[i], 0, RunWork, &work[i]);
  }
  int64_t sum = 0;
  for (int i = 0; i < THREADS; ++i) {
    pthread_join(threads[i], 0);
    sum += work[i].Sum;
  }
  return sum;
}

EXPORT int32_t CallBack(IntCallback callback, int32_t value) { return callback(value); }
