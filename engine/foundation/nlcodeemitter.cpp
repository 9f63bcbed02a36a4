#include "engine/foundation/nlcodeemitter.h"

namespace {
constexpr int32_t InitialCodeCapacity = 32768;
}

TNoltCodeEmitterBase::TNoltCodeEmitterBase() { Reset(); }

TNoltCodeEmitterBase::~TNoltCodeEmitterBase() = default;

#define NOLT_DEFINE_WRITER(name, type, effect)                      \
  void TNoltCodeEmitterBase::Write##name(void* at, type value) {   \
    std::memcpy(at, &value, sizeof value);                         \
    effect;                                                        \
  }
NOLT_WRITERS(NOLT_DEFINE_WRITER)
#undef NOLT_DEFINE_WRITER

#define NOLT_DEFINE_PUT(name, type, effect)                                \
  int32_t TNoltCodeEmitterBase::Put##name(type value, int32_t& offset) {  \
    int32_t at = ReserveAt(offset, sizeof(type));                         \
    Write##name(FCode.data() + at, value);                                \
    offset += sizeof(type);                                               \
    return at;                                                            \
  }
NOLT_WRITERS(NOLT_DEFINE_PUT)
#undef NOLT_DEFINE_PUT

void TNoltCodeEmitterBase::IncStack(int32_t size) {
  if (!StackTracking) return;
  FStackDepth += size;
  if (FStackDepth < 0) FStackDepth = 0;
  if (FStackDepth > FMaxStackDepth) FMaxStackDepth = FStackDepth;
}

void TNoltCodeEmitterBase::DecStack(int32_t size) { IncStack(-size); }

void TNoltCodeEmitterBase::Reset() {
  RunnerReady = false;
  FCodeLength = 0;
  FCodePointers.clear();
  FCodePointerNames.clear();
  FDocPositions.clear();
  FOwnedData.clear();
  EnsureCodeGrowth(0);
  SetStack(0, 0);
}

int32_t TNoltCodeEmitterBase::AddCodePointer(PCodePos ptr, const std::string& name) {
  if (ptr == nullptr) return -1;
  FCodePointers.push_back(ptr);
  FCodePointerNames.push_back(name);
  return static_cast<int32_t>(FCodePointers.size()) - 1;
}

void TNoltCodeEmitterBase::AdjustCodePointers(int32_t pos, int32_t offset) {
  for (PCodePos ptr : FCodePointers)
    if (static_cast<int64_t>(ptr->Value) > pos) ptr->Value += static_cast<uint64_t>(int64_t{offset});
}

void TNoltCodeEmitterBase::Delete(int32_t start, int32_t len) {
  if (len < 1 || start < 0 || start + len > FCodeLength) return;
  RunnerReady = false;
  std::memmove(FCode.data() + start, FCode.data() + start + len, FCodeLength - start - len);
  FCodeLength -= len;
  AdjustCodePointers(start, -len);
}

void TNoltCodeEmitterBase::Delete(int32_t start, int32_t len, int32_t& offset) {
  if (len < 1 || start < 0 || start + len > FCodeLength) return;
  Delete(start, len);
  if (start < offset) offset -= len;
}

void TNoltCodeEmitterBase::EnsureCodeGrowth(int32_t len) {
  int64_t needed = int64_t{FCodeLength} + len;
  int64_t capacity = static_cast<int64_t>(FCode.size());
  if (needed < capacity) return;
  while (needed >= capacity) capacity = capacity == 0 ? InitialCodeCapacity : capacity * 2;
  FCode.resize(static_cast<size_t>(capacity));
}

int32_t TNoltCodeEmitterBase::ClampOffset(int32_t offset) { return offset >= 0 ? offset : 0; }

int32_t TNoltCodeEmitterBase::ReserveAt(int32_t& offset, uint16_t len) {
  if (offset >= 0 && offset + len <= FCodeLength) return offset;
  offset = FCodeLength;
  EnsureCodeGrowth(len);
  FCodeLength += len;
  return offset;
}

int32_t TNoltCodeEmitterBase::Reserve(uint16_t len) {
  int32_t offset = -1;
  return ReserveAt(offset, len);
}

int32_t TNoltCodeEmitterBase::SetStack(int32_t current, int32_t maximum) {
  int32_t previous = FStackDepth;
  FStackDepth = current;
  FMaxStackDepth = maximum;
  return previous;
}

std::string TNoltCodeEmitterBase::GetCodePointerName(TCodePos pos) const {
  for (size_t i = 0; i < FCodePointers.size(); ++i)
    if (*FCodePointers[i] == pos) return FCodePointerNames[i];
  return "";
}

PDocPos TNoltCodeEmitterBase::NewDocPos(const TDocPos& pos) {
  return &FDocPositions.emplace_back(pos);
}

int32_t TNoltCodeEmitterBase::PutDocPos(PDocPos pos, int32_t& offset) {
  return PutPointer(NewDocPos(pos != nullptr ? *pos : EmptyDocPos), offset);
}

int32_t TNoltCodeEmitterBase::PutDocPos(const TDocPos& pos, int32_t& offset) {
  return PutPointer(NewDocPos(pos), offset);
}

int32_t TNoltCodeEmitterBase::EmitOp(ENoltOpcode op, int32_t& offset, PDocPos pos) {
  int32_t at = PutOpcode(op, offset);
  PutDocPos(pos, offset);
  return at;
}

int32_t TNoltCodeEmitterBase::EmitOp(ENoltOpcode op, PDocPos pos) {
  int32_t offset = -1;
  return EmitOp(op, offset, pos);
}
