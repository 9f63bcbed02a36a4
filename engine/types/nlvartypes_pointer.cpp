#include "engine/types/nlvartypes_pointer.h"

#include <typeinfo>

#include "engine/types/nlvartypes_compiler.h"

namespace {

template <class T>
T* ClonePointer(T* self, bool deepCopy) {
  TDocPos pos = self->getDocPos();
  auto* clone = new T(self->Compiler, self->PType, self->PConst, self->Name(), &pos);
  clone->inheritManagedDecls(self, !deepCopy);
  clone->TypeID = self->TypeID;
  clone->CopyHints(*self);
  return clone;
}

}  // namespace

std::string TNoltType_Pointer::TypeText() {
  if (TextCache.empty()) {
    std::string base = TNoltType::TypeText();
    if (BaseType == ntPointer) {
      if (PType != nullptr) TextCache = (PConst ? "^const " : "^") + PType->TypeText();
      else TextCache = PConst ? "const" + base : base;
    } else {
      TextCache = base;
    }
  }
  return TextCache;
}

TNoltType* TNoltType_Pointer::Clone(bool deepCopy) { return ClonePointer(this, deepCopy); }
TNoltType* TNoltType_NilPointer::Clone(bool deepCopy) { return ClonePointer(this, deepCopy); }

bool TNoltType_Pointer::SameType(TNoltType* other, bool ignoreClass) {
  if (ignoreClass && other != nullptr && other->TypeID == TypeID && typeid(*other) == typeid(*this) &&
      other->BaseType == BaseType) {
    auto* p = static_cast<TNoltType_Pointer*>(other);
    if (PType == nullptr || p->PType == nullptr) return true;
  }
  return TNoltType::SameType(other, ignoreClass);
}

TNoltType* TNoltType_Pointer::ResultType(EOperator op, TNoltType* right, EEvalFlags flags) {
  if (op == op_Deref) return PType;
  if (op == op_Index) return this;
  auto* rp = dynamic_cast<TNoltType_Pointer*>(right);
  if (op == op_Assign && rp != nullptr && rp->BaseType == BaseType) {
    if (PType != nullptr && rp->PType != nullptr && !PType->SameType(rp->PType, true)) return nullptr;
    if (!PConst && rp->PConst) return nullptr;
    return this;
  }
  TNoltType* answer = TNoltType::ResultType(op, right, flags);
  // Pointer arithmetic keeps the target and its constness.
  auto* ap = dynamic_cast<TNoltType_Pointer*>(answer);
  if (ap != nullptr && ap != this && ap->BaseType == ntPointer && ap->PType == nullptr && Compiler != nullptr)
    return Compiler->getPointerType(PType, PConst);
  return answer;
}

TNoltType_Type::TNoltType_Type(TNoltType* aType, TNoltCompilerBase* compiler, const std::string& name,
                               PDocPos docPos)
    : TNoltType(ntUnknown, compiler, name, docPos), TType(aType) {
  if (aType != nullptr) ManagedDecls()->Parent = aType->ManagedDecls();
}

TNoltType* TNoltType_Type::Clone(bool deepCopy) {
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType_Type(TType, Compiler, Name(), &pos);
  InitClone(clone, deepCopy);
  return clone;
}

bool TNoltType_Type::HasConstantMember(TNoltGlobalVar* left, const std::string& name) {
  if (left != nullptr && left->Constant() && HasMember(name)) return true;
  return TNoltType::HasConstantMember(left, name);
}
