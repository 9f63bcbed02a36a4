// Calls a native routine of the C calling convention as if it followed the
// engine's native convention (an array of argument addresses and the address
// of the result). A libffi closure gives every import an entry point of its
// own, so the engine's call needs no extra data to find the routine.
#pragma once

#include <memory>
#include <vector>

#include "engine/foundation/nlffiwrappers.h"

class TNoltType_Method;

class TNativeImport {
public:
  // Raises when a parameter or the result has a type the C convention has no
  // single counterpart for (records, sets and the like by value).
  TNativeImport(TNoltType_Method* header, void* target, TFFIABI abi);
  ~TNativeImport();
  TNativeImport(const TNativeImport&) = delete;
  TNativeImport& operator=(const TNativeImport&) = delete;

  // The address to declare the routine with.
  void* Entry() const { return FEntry; }

private:
  void* FTarget;
  TFFICallInterface FTargetCall{};
  TFFICallInterface FEntryCall{};
  std::vector<PFFIType> FArgTypes;
  // A parameter by reference reaches the routine as the variable's address.
  std::vector<bool> FByReference;
  PFFIType FResultType = &FFIType_Void;
  size_t FResultSize = 0;
  PFFIType FEntryArgTypes[2] = {&FFIType_Pointer, &FFIType_Pointer};
  void* FClosure = nullptr;
  void* FEntry = nullptr;

  static void Call(TFFICallInterface* cif, void* ret, void** args, void* self);
};
