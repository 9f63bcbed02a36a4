#include "engine/foundation/nlffiwrappers.h"

#include <gtest/gtest.h>

namespace {

int64_t MixedArguments(int8_t a, uint16_t b, double c, int64_t d) { return a * 1000000 + b * 1000 + int64_t(c) + d; }

void DoublingClosure(TFFICallInterface*, void* ret, void** args, void* userData) {
  *static_cast<int64_t*>(ret) = *static_cast<int32_t*>(args[0]) * 2 + *static_cast<int32_t*>(userData);
}

// Restores the process's libffi after a test that closed or replaced it.
struct LibFFIRestore {
  ~LibFFIRestore() { OpenLibFFI("", "libffi.so.8"); }
};

}  // namespace

TEST(FFIBinding, LoadedAtStartAndCallsThroughBaseDescriptors) {
  ASSERT_TRUE(LibFFILoaded());
  EXPECT_NO_THROW(RequireLibFFI());

  TFFICallInterface cif;
  PFFIType args[] = {&FFIType_ShortInt, &FFIType_Word, &FFIType_Double, &FFIType_Int64};
  ASSERT_EQ(LibFFI.prep_cif(&cif, FFI_DEFAULT_ABI, 4, &FFIType_Int64, args), FFI_OK);
  int8_t a = -3;
  uint16_t b = 65535;
  double c = 42.9;
  int64_t d = int64_t(1) << 40;
  void* values[] = {&a, &b, &c, &d};
  int64_t result = 0;
  LibFFI.call(&cif, reinterpret_cast<void (*)()>(&MixedArguments), &result, values);
  EXPECT_EQ(result, MixedArguments(a, b, c, d));
}

TEST(FFIBinding, ClosureCallsBackWithUserData) {
  ASSERT_TRUE(LibFFILoaded());
  TFFICallInterface cif;
  PFFIType args[] = {&FFIType_LongInt};
  ASSERT_EQ(LibFFI.prep_cif(&cif, FFI_DEFAULT_ABI, 1, &FFIType_Int64, args), FFI_OK);
  void* code = nullptr;
  void* closure = LibFFI.closure_alloc(FFI_CLOSURE_SIZE, &code);
  ASSERT_NE(closure, nullptr);
  int32_t offset = 7;
  ASSERT_EQ(LibFFI.prep_closure_loc(closure, &cif, &DoublingClosure, &offset, code), FFI_OK);
  auto fn = reinterpret_cast<int64_t (*)(int32_t)>(code);
  EXPECT_EQ(fn(20), 47);
  LibFFI.closure_free(closure);
}

TEST(FFIBinding, BaseDescriptorsMatchNativeLayout) {
  struct Row {
    const TFFIType& Type;
    size_t Size;
    uint16_t Alignment;
    uint16_t Code;
  };
  const Row rows[] = {
      {FFIType_Void, 1, 1, 0},       {FFIType_Byte, 1, 1, 5},       {FFIType_ShortInt, 1, 1, 6},
      {FFIType_Word, 2, 2, 7},       {FFIType_SmallInt, 2, 2, 8},   {FFIType_LongWord, 4, 4, 9},
      {FFIType_LongInt, 4, 4, 10},   {FFIType_QWord, 8, 8, 11},     {FFIType_Int64, 8, 8, 12},
      {FFIType_Single, 4, 4, 2},     {FFIType_Double, 8, 8, 3},     {FFIType_CExtended, 16, 16, 4},
      {FFIType_Pointer, 8, 8, 14},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.Type.size, r.Size) << r.Code;
    EXPECT_EQ(r.Type.alignment, r.Alignment) << r.Code;
    EXPECT_EQ(r.Type.type, r.Code);
    EXPECT_EQ(r.Type.elements, nullptr);
  }
}

TEST(FFIBinding, MissingLibraryOrEntryPointLeavesItUnloaded) {
  LibFFIRestore restore;
  OpenLibFFI("/nonexistent/folder", "libffi.so.8");
  EXPECT_FALSE(LibFFILoaded());
  EXPECT_EQ(LibFFI.call, nullptr);
  try {
    RequireLibFFI();
    FAIL() << "no exception";
  } catch (const EAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "libffi is not loaded");
  }

  // A real library without the entry points: libm has none of them.
  OpenLibFFI("", "libm.so.6");
  EXPECT_FALSE(LibFFILoaded());
  EXPECT_EQ(LibFFI.prep_cif, nullptr);

  // A folder is joined with a delimiter whether or not it ends in one.
  OpenLibFFI("/usr/lib/x86_64-linux-gnu", "libffi.so.8");
  EXPECT_TRUE(LibFFILoaded());
  OpenLibFFI("/usr/lib/x86_64-linux-gnu/", "libffi.so.8");
  EXPECT_TRUE(LibFFILoaded());
  CloseLibFFI();
  EXPECT_FALSE(LibFFILoaded());
  EXPECT_EQ(LibFFI.closure_alloc, nullptr);
}

TEST(FFIBinding, ABINames) {
  EXPECT_EQ(ABIToString(FFI_UNIX64), "unix64");
  EXPECT_EQ(ABIToString(FFI_UNKNOWN_ABI), "unknown_abi");
  EXPECT_EQ(ABIToString(FFI_LAST_ABI), "last_abi");
  EXPECT_EQ(ABIToString(__FFI_DEPRECATED_1), "");

  const std::pair<const char*, TFFIABI> cases[] = {
      {"unix64", FFI_UNIX64},        {"FFI_UNIX64", FFI_UNIX64},     {"Ffi_Unix64", FFI_UNIX64},
      {"last_abi", FFI_LAST_ABI},    {"sysv", FFI_UNKNOWN_ABI},      {"", FFI_UNKNOWN_ABI},
      {"ffi_", FFI_UNKNOWN_ABI},     {"win64", FFI_UNKNOWN_ABI},
  };
  for (const auto& [text, abi] : cases) EXPECT_EQ(StringToABI(text), abi) << text;
}
