/*
 * Gives routines, methods with an object and overload sets their behaviour as script types:
 * comparing signatures, choosing a member, and evaluating assignment and indexing, either folded
 * or as emitted code. The routine types share the parameter handling of the base class, and when
 * the right operand is an overload set they first swap it for the member that matches their own
 * signature. A set finds members by exact signature or by lowest conversion weight, and asks
 * OnMissingOverload when the search gives none. A method value with an object is a 16-byte pair,
 * code first and self at offset 8, worked on through the TMethod type.
 */
#include "engine/types/nlvartypes_method.h"

#include <climits>
#include <cstring>
#include <memory>
#include <typeinfo>

#include "engine/types/nlvartypes_array.h"
#include "engine/types/nlvartypes_compiler.h"
#include "engine/types/nlvartypes_pointer.h"

namespace {

bool IsComparison(EOperator op) { return op >= op_cmp_Equal && op <= op_cmp_NotEqual; }

// Pointer equality settles two nils, which stand for two missing results or two untyped
// parameters.
bool SameOrBothNil(TNoltType* a, TNoltType* b) { return a == b || (a != nullptr && a->SameType(b, false)); }

std::string ParamTypeName(TNoltType* t) {
  if (t == nullptr) return "*unknown*";
  return t->Name().empty() ? t->TypeText() : t->Name();
}

}  // namespace

// --- Method types.

TNoltType_Method::TNoltType_Method(TNoltCompilerBase* compiler, TNoltParameterList* params, TNoltType* res,
                                   const std::string& name, PDocPos docPos)
    : TNoltType(ntPointer, compiler, name, docPos),
      Params(params ? params : new TNoltParameterList(TNoltParameter{}, dpAccept, false)),
      FreeParams(params == nullptr),
      Res(res) {}

// Delegates with a nil list, so that this object owns a fresh one and fills it itself. The arrays
// run in parallel: entry i of each describes parameter i, with nil in defaults where there is
// none.
TNoltType_Method::TNoltType_Method(TNoltCompilerBase* compiler, const TNoltTypeArray& paramTypes,
                                   const std::vector<EParameterPassing>& paramKinds,
                                   const std::vector<TNoltGlobalVar*>& defaults, TNoltType* res,
                                   const std::string& name, PDocPos docPos)
    : TNoltType_Method(compiler, nullptr, res, name, docPos) {
  if (paramTypes.size() != paramKinds.size() || paramTypes.size() != defaults.size()) {
    std::string lengths = NoltFormat("%d, %d, %d", {paramTypes.size(), paramKinds.size(), defaults.size()});
    // The delegated constructor has already completed, so raising from this body runs the
    // destructor. Clearing Params keeps it from deleting the list a second time.
    delete Params;
    Params = nullptr;
    NoltExceptionFmt("Length of arrays (%s) don't match", {lengths});
  }
  for (size_t i = 0; i < paramTypes.size(); ++i) addParam({paramKinds[i], paramTypes[i], defaults[i]});
}

TNoltType_Method::~TNoltType_Method() {
  if (FreeParams) delete Params;
}

// A parameter without a type is accepted only by reference, since a value of unknown size cannot
// be passed. The cache is cleared because TypeText would otherwise go on giving the old signature.
void TNoltType_Method::addParam(const TNoltParameter& param) {
  if (param.VarType == nullptr && !IsByReference(param.ParType)) NoltRaiseImpossible();
  Params->Add(param);
  ClearCache();
}

// Angle brackets mark var and out parameters, square brackets those with a default, for example
// function(<Int32>,[String]):Boolean.
std::string TNoltType_Method::MethodText() {
  std::string text = Res ? "function(" : "procedure(";
  for (int32_t i = 0; i < Params->Count(); ++i) {
    const TNoltParameter& p = Params->getItem(i);
    if (i > 0) text += ",";
    const bool byVar = p.ParType == ppVar || p.ParType == ppOut;
    text += std::string(byVar ? "<" : "") + (p.Default ? "[" : "") + ParamTypeName(p.VarType) +
            (p.Default ? "]" : "") + (byVar ? ">" : "");
  }
  text += ")";
  if (Res) text += ":" + Res->TypeText();
  return text;
}

// MethodText never returns an empty string, so an empty cache can stand for one not built yet.
std::string TNoltType_Method::TypeText() {
  if (TextCache.empty()) TextCache = MethodText();
  return TextCache;
}

// Expects a clone built with a nil list, so that it owns an empty one to fill or to drop.
void TNoltType_Method::CopyMethodInto(TNoltType_Method* clone, bool deepCopy) {
  if (deepCopy) {
    for (int32_t i = 0; i < Params->Count(); ++i) clone->Params->Add(Params->getItem(i));
  } else {
    // A shallow clone borrows this list. FreeParams must go false with it, or both destructors
    // would delete the same list; in return the list's owner has to outlive the clone.
    delete clone->Params;
    clone->Params = Params;
    clone->FreeParams = false;
  }
  clone->ImplicitParams = ImplicitParams;
  clone->MethodDef = MethodDef;
  clone->BaseType = BaseType;
  clone->CopyHints(*this);
  InitClone(clone, deepCopy);
}

TNoltType* TNoltType_Method::Clone(bool deepCopy) {
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType_Method(Compiler, nullptr, Res, Name(), &pos);
  CopyMethodInto(clone, deepCopy);
  return clone;
}

// Has two levels of strictness. With skipImplicit only the explicit parameters count, passing
// kinds are not compared, and a default need only be present or absent on both sides; overload
// sets match members this way. Without it the kinds must agree, and differing defaults must be
// constants of equal text. The result type counts in both.
bool TNoltType_Method::EqualParams(TNoltType_Method* other, bool skipImplicit, bool ignoreDefaults) {
  if (other == nullptr || !SameOrBothNil(Res, other->Res)) return false;
  const int32_t from = skipImplicit ? ImplicitParams : 0;
  const int32_t otherFrom = skipImplicit ? other->ImplicitParams : 0;
  // The implicit parameters are taken off first: 3 parameters with 1 implicit match 2 with none,
  // and the loop then pairs index 1 with 0 and 2 with 1.
  if (Params->Count() - from != other->Params->Count() - otherFrom) return false;
  for (int32_t i = 0; i < Params->Count() - from; ++i) {
    const TNoltParameter& a = Params->getItem(from + i);
    const TNoltParameter& b = other->Params->getItem(otherFrom + i);
    if (!skipImplicit && a.ParType != b.ParType) return false;
    if (!SameOrBothNil(a.VarType, b.VarType)) return false;
    if (ignoreDefaults) continue;
    if (skipImplicit) {
      if ((a.Default == nullptr) != (b.Default == nullptr)) return false;
    } else if (a.Default != b.Default) {
      auto* ga = NoltCast<TNoltGlobalVar>(a.Default);
      auto* gb = NoltCast<TNoltGlobalVar>(b.Default);
      if (ga == nullptr || gb == nullptr || !ga->Constant() || !gb->Constant() ||
          ga->ValueToString() != gb->ValueToString())
        return false;
    }
  }
  return true;
}

// ignoreClass leaves out the BaseType check, so a script routine type can equal an imported one,
// and it is also handed on as ignoreDefaults. Passing kinds and implicit parameters count either
// way.
bool TNoltType_Method::SameType(TNoltType* other, bool ignoreClass) {
  if (other == this) return true;
  auto* m = NoltCast<TNoltType_Method>(other);
  if (m == nullptr || m->TypeID != TypeID || m->Size() != Size()) return false;
  if (!ignoreClass && m->BaseType != BaseType) return false;
  return EqualParams(m, false, ignoreClass);
}

std::string TNoltType_Method::ToStringSource(TNoltGlobalVar*) {
  return "begin Result := '" + TypeText() + " (' + System.ToString(Pointer(Param0)) + ')'; end;";
}

// A by-reference parameter counts as one 8-byte address whatever its type, and a result adds 8
// more. One such parameter, a 4-byte value and a result make 8 + 4 + 8 = 20; nothing is rounded
// up.
int64_t TNoltType_Method::ParamSize() {
  int64_t size = 0;
  for (int32_t i = 0; i < Params->Count(); ++i) {
    const TNoltParameter& p = Params->getItem(i);
    if (IsByReference(p.ParType)) size += 8;
    else if (p.VarType) size += p.VarType->Size();
  }
  return size + (Res ? 8 : 0);
}

// Parameters of other passing kinds are passed over even when their type needs initialization.
bool TNoltType_Method::ParamsNeedInit() {
  for (int32_t i = 0; i < Params->Count(); ++i) {
    const TNoltParameter& p = Params->getItem(i);
    if ((p.ParType == ppNormal || p.ParType == ppConst) && p.VarType && p.VarType->NeedInitialization()) return true;
  }
  return false;
}

// getMethod can have a missing member generated, so this may add to the set and is not a mere
// lookup. A set with no fitting member comes back unchanged.
TNoltType* TNoltType_Method::ReduceOverload(TNoltType* right) {
  if (auto* set = NoltCast<TNoltType_OverloadedMethod>(right))
    if (TNoltGlobalVar* member = set->getMethod(this)) return member->VarType;
  return right;
}

// For an assignment the signatures must match, defaults aside. A receiver still at ntPointer, as
// the constructor leaves it, then takes script and imported routines alike, while one already
// marked takes only its own kind. Of the pointers only an untyped one is accepted.
TNoltType* TNoltType_Method::ResultType(EOperator op, TNoltType* right, EEvalFlags flags) {
  right = ReduceOverload(right);
  if (op == op_Assign) {
    if (auto* m = NoltCast<TNoltType_Method>(right)) {
      if (!SameType(m, true)) return nullptr;
      return BaseType == ntPointer || BaseType == m->BaseType ? this : nullptr;
    }
    if (auto* p = NoltCast<TNoltType_Pointer>(right); p != nullptr && right->BaseType == ntPointer)
      return p->PType ? nullptr : this;
  }
  return TNoltType::ResultType(op, right, flags);
}

// ResultType can work on the type alone; here the operand itself must be replaced, or the base
// class would be handed the set instead of a routine.
TNoltGlobalVar* TNoltType_Method::EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right,
                                            EEvalFlags flags) {
  if (right != nullptr)
    if (auto* set = NoltCast<TNoltType_OverloadedMethod>(right->VarType))
      if (TNoltGlobalVar* member = set->getMethod(this)) right = member;
  return TNoltType::EvalConst(op, left, right, flags);
}

TResVar TNoltType_Method::Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags,
                               int32_t& offset, PDocPos pos) {
  if (auto* set = NoltCast<TNoltType_OverloadedMethod>(right.VarType))
    if (TNoltGlobalVar* member = set->getMethod(this)) right = TResVar::New(member);
  return TNoltType::Eval(op, dest, left, right, flags, offset, pos);
}

// The kind is kept in the type, which other variables may share, so it is not changed in place:
// the variable gets a shallow clone with the wanted BaseType. That clone borrows this type's
// parameter list, so the list must live as long as the clone.
void TNoltType_Method::setImported(TNoltGlobalVar* var, bool imported) {
  const ENoltBaseType wanted = imported ? ntImportedMethod : ntScriptMethod;
  if (var->VarType != nullptr && var->VarType->BaseType == wanted) return;
  TNoltType* copy = Clone(false);
  copy->BaseType = wanted;
  if (Compiler) Compiler->addManagedType(copy);
  var->VarType = copy;
}

// The variable's storage holds the address of native code. The imported mark is what tells it from
// a script routine, whose storage holds a code position.
TNoltGlobalVar* TNoltType_Method::NewRoutineVar(void* codePtr, const std::string& name, PDocPos docPos) {
  TNoltGlobalVar* result = TNoltType::NewGlobalVar(nullptr, name, docPos);
  setImported(result, true);
  std::memcpy(result->Ptr, &codePtr, sizeof codePtr);
  return result;
}

TNoltGlobalVar* TNoltType_Method::NewRoutineVar(TCodePos codePos, const std::string& name, PDocPos docPos) {
  TNoltGlobalVar* result = TNoltType::NewGlobalVar(nullptr, name, docPos);
  setImported(result, false);
  std::memcpy(result->Ptr, &codePos, sizeof codePos);
  return result;
}

// --- Methods of objects and of types.

TNoltType_MethodOfObject::TNoltType_MethodOfObject(TNoltCompilerBase* compiler, TNoltParameterList* params,
                                                   TNoltType* res, const std::string& name, PDocPos docPos)
    : TNoltType_Method(compiler, params, res, name, docPos),
      TMethodType(compiler ? compiler->getGlobalType("TMethod") : nullptr) {}

std::string TNoltType_MethodOfObject::TypeText() {
  if (TextCache.empty()) TextCache = MethodText() + " of object";
  return TextCache;
}

// The base version would make a plain routine type and lose the object part, so this class builds
// its own kind and leaves the common fields to CopyMethodInto.
TNoltType* TNoltType_MethodOfObject::Clone(bool deepCopy) {
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType_MethodOfObject(Compiler, nullptr, Res, Name(), &pos);
  CopyMethodInto(clone, deepCopy);
  return clone;
}

bool TNoltType_MethodOfObject::SameType(TNoltType* other, bool ignoreClass) {
  return NoltCast<TNoltType_MethodOfObject>(other) != nullptr && TNoltType_Method::SameType(other, ignoreClass);
}

std::string TNoltType_MethodOfObject::ToStringSource(TNoltGlobalVar*) {
  return "begin Result := '" + TypeText() + " ' + System.ToString(TMethod(Param0)); end;";
}

TNoltType* TNoltType_MethodOfObject::ResultType(EOperator op, TNoltType* right, EEvalFlags flags) {
  right = ReduceOverload(right);
  // typeid is used rather than NoltCast because the cast would also accept the derived classes,
  // which have an object already. Eval later wraps the plain routine accepted here.
  if (op == op_Assign && Compiler && Compiler->HasOption(coAutoObjectify) && right != nullptr &&
      typeid(*right) == typeid(TNoltType_Method) &&
      static_cast<TNoltType_Method*>(right)->EqualParams(this, true, false))
    return this;
  if (IsComparison(op) || op == op_Assign || TMethodType == nullptr) return TNoltType_Method::ResultType(op, right, flags);
  // The remaining operators are answered by TMethod in place of this type. A TMethod result is
  // turned back into this type so that the signature is not lost.
  TNoltType* result = TMethodType->ResultType(op, AssignableFrom(right) ? TMethodType : right, flags);
  return result == TMethodType ? this : result;
}

// Members of an overload set are put into this state by CheckMethod, which clears both flags.
bool IsUnboundMember(const TNoltVar* var) {
  // Routine variables are neither constant nor writeable; a bound value
  // always is one of the two.
  return var != nullptr && NoltCast<const TNoltType_MethodOfType>(var->VarType) != nullptr &&
         NoltCast<const TNoltGlobalVar>(var) != nullptr && !var->Constant() && !var->Writeable();
}

namespace {

// Assigning such a member would store a pair whose self was never set. Nil and bound values pass.
void RefuseUnbound(const TNoltVar* value) {
  if (IsUnboundMember(value))
    NoltExceptionFmt("Variable expected. \"%s\" is not a static method", {MethodOwnerName(value->VarType)});
}

}  // namespace

// Lets the operands pass as TMethod for a while, so that the operators of that type apply, and
// gives them their own types back whichever way it leaves.
TNoltGlobalVar* TNoltType_MethodOfObject::EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right,
                                                    EEvalFlags flags) {
  if (TMethodType == nullptr || left == nullptr) return TNoltType_Method::EvalConst(op, left, right, flags);
  std::unique_ptr<TNoltGlobalVar> bound;
  if (right != nullptr)
    if (auto* set = NoltCast<TNoltType_OverloadedMethod>(right->VarType)) {
      // Indexing the set, rather than taking the member directly, carries the self kept in the set
      // variable over to the chosen member.
      const int32_t i = set->getMethodIndex(this);
      if (i >= 0) {
        TNoltGlobalVar* member = set->EvalConst(op_Index, right, Compiler->getConstant(i), 0);
        // A result that is in no list is freed on return; one in a list stays with that list.
        if (member->List() == nullptr) bound.reset(member);
        right = member;
      }
    }
  // A method value needs its object.
  if (op == op_Assign) RefuseUnbound(right);
  TNoltType* leftType = left->VarType;
  left->VarType = TMethodType;
  // The type is changed on the variable itself, so the change must not outlast the call. The
  // destructor undoes it on a return and on an exception alike.
  struct TRestore {
    TNoltGlobalVar* Var;
    TNoltType* Type;
    ~TRestore() { Var->VarType = Type; }
  } restoreLeft{left, leftType};
  if (IsComparison(op)) return TNoltType_Method::EvalConst(op, left, right, flags);
  try {
    TNoltType* rightType = right ? right->VarType : nullptr;
    if (right != nullptr && AssignableFrom(rightType)) right->VarType = TMethodType;
    // Without a right operand this guard writes TMethodType to left, which changes nothing. It is
    // destroyed before restoreLeft, so when both operands are the same variable the original type
    // is still the last one written.
    TRestore restoreRight{right ? right : left, right ? rightType : TMethodType};
    TNoltGlobalVar* result = TMethodType->EvalConst(op, left, right, flags);
    if (result == left) return left;
    if (result != nullptr && result->VarType == TMethodType) result->VarType = this;
    return result;
  } catch (const nlException&) {
    // The block's guard has already run, so right has its own type again, while left still counts
    // as TMethod until the return.
    return TNoltType_Method::EvalConst(op, left, right, flags);
  }
}

// The order matters: a set is first reduced to a bound member, then unbound members are refused,
// then a plain routine is wrapped, and only what is left is treated as a TMethod pair.
TResVar TNoltType_MethodOfObject::Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags,
                                       int32_t& offset, PDocPos pos) {
  if (TMethodType == nullptr) return TNoltType_Method::Eval(op, dest, left, right, flags, offset, pos);
  if (auto* set = NoltCast<TNoltType_OverloadedMethod>(right.VarType)) {
    const int32_t i = set->getMethodIndex(this);
    if (i >= 0) {
      // dest is meant for the result of the whole operation, so binding the member gets an empty
      // one of its own.
      TResVar none;
      right = set->Eval(op_Index, none, right, TResVar::New(Compiler->getConstant(i)), 0, offset, pos);
    }
  }
  if (IsComparison(op)) return TNoltType_Method::Eval(op, dest, left, right, flags, offset, pos);
  if (op == op_Assign && right.Location == vlGlobalVar) RefuseUnbound(right.GlobalVar);
  // A plain routine is called through a forwarding routine: as a pair of
  // its own it would pass a self it does not take.
  if (op == op_Assign && Compiler->HasOption(coAutoObjectify) && right.HasType() &&
      typeid(*right.VarType) == typeid(TNoltType_Method))
    if (TResVar wrapped = Objectified(right, offset, pos); wrapped.Location != vlNone) right = wrapped;
  // Only these descriptors are retyped, not the variables behind them, so unlike in EvalConst
  // nothing has to be restored.
  TResVar l = left, r = right;
  l.VarType = TMethodType;
  if (r.HasType() && AssignableFrom(r.VarType)) r.VarType = TMethodType;
  TResVar result = TMethodType->Eval(op, dest, l, r, flags, offset, pos);
  if (result.VarType == TMethodType) result.VarType = this;
  return result;
}

// Makes a pair for a plain routine. The code half is a forwarding routine obtained through the
// _Objectify set; the self half points to the place where the plain routine's value is stored, not
// to its code. An empty TResVar means that no forwarder could be had, and the caller goes on with
// the plain value.
TResVar TNoltType_MethodOfObject::Objectified(const TResVar& plain, int32_t& offset, PDocPos pos) {
  TNoltGlobalVar* setVar = Compiler->getGlobalVar("_Objectify");
  auto* set = setVar ? NoltCast<TNoltType_OverloadedMethod>(setVar->VarType) : nullptr;
  TNoltGlobalVar* forward = set && set->OnMissingOverload ? set->OnMissingOverload(set, this, {}, nullptr) : nullptr;
  if (forward == nullptr) return TResVar{};
  auto** pair = static_cast<void**>(forward->Ptr);
  if (plain.Location == vlGlobalVar && plain.GlobalVar != nullptr && plain.GlobalVar->Ptr != nullptr) {
    // A routine kept in a global: its place is known now.
    pair[1] = plain.GlobalVar->Ptr;
    return TResVar::New(forward);
  }
  // A routine known only when the code runs is kept in a temporary that
  // stays reserved for the rest of the frame.
  TNoltType* pointerType = Compiler->getBaseType(ntPointer);
  TResVar kept = TResVar::New(Compiler->getTempVar(pointerType, 1));
  kept.setWriteable(true);
  TResVar none;
  TResVar code = plain;
  // Seen as a Pointer, the routine value is copied as a bare address, without the rules for
  // assigning methods.
  code.VarType = pointerType;
  pointerType->Eval(op_Assign, none, kept, code, 0, offset, pos);
  // A variable laid over pair[1] lets emitted code write the self slot, which cannot be filled now
  // because the temporary has an address only at run time.
  auto* selfField = new TNoltGlobalVar(pointerType, static_cast<void*>(&pair[1]), false);
  Compiler->addManagedDecl(selfField);
  selfField->setWriteable(true);
  TResVar address = kept.VarType->Eval(op_Addr, none, kept, NullResVar, 0, offset, pos);
  pointerType->Eval(op_Assign, none, TResVar::New(selfField), address, 0, offset, pos);
  // Only the address value is given up here. The temporary itself must stay, because self goes on
  // pointing to it.
  address.Spill();
  return TResVar::New(forward);
}

TNoltGlobalVar* TNoltType_MethodOfObject::NewRoutineVar(void* codePtr, void* selfPtr, const std::string& name,
                                                        PDocPos docPos) {
  TNoltGlobalVar* result = TNoltType_Method::NewRoutineVar(codePtr, name, docPos);
  std::memcpy(static_cast<uint8_t*>(result->Ptr) + 8, &selfPtr, sizeof selfPtr);
  return result;
}

TNoltType_MethodOfType::TNoltType_MethodOfType(TNoltCompilerBase* compiler, TNoltType* objectType,
                                               TNoltParameterList* params, TNoltType* res, const std::string& name,
                                               PDocPos docPos)
    : TNoltType_MethodOfObject(compiler, params, res, name, docPos), ObjectType(objectType) {}

std::string TNoltType_MethodOfType::TypeText() {
  if (TextCache.empty())
    TextCache = "(" + (ObjectType ? ObjectType->TypeText() : std::string()) + ")." + MethodText() + " of object";
  return TextCache;
}

TNoltType* TNoltType_MethodOfType::Clone(bool deepCopy) {
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType_MethodOfType(Compiler, ObjectType, nullptr, Res, Name(), &pos);
  // CopyMethodInto handles only the fields of the routine class, so SelfParam has to be carried
  // over here.
  clone->SelfParam = SelfParam;
  CopyMethodInto(clone, deepCopy);
  return clone;
}

bool TNoltType_MethodOfType::SameType(TNoltType* other, bool ignoreClass) {
  auto* m = NoltCast<TNoltType_MethodOfType>(other);
  if (m == nullptr || m->SelfParam != SelfParam) return false;
  if (ObjectType != m->ObjectType && (ObjectType == nullptr || !ObjectType->SameType(m->ObjectType, ignoreClass)))
    return false;
  return TNoltType_MethodOfObject::SameType(other, ignoreClass);
}

// The receiver type plays no part here, so methods of two receivers with equal explicit parameters
// look the same to an overload set; SameType is what tells them apart.
bool TNoltType_MethodOfType::EqualParams(TNoltType_Method* other, bool skipImplicit, bool ignoreDefaults) {
  if (auto* m = NoltCast<TNoltType_MethodOfType>(other); m != nullptr && !skipImplicit && m->SelfParam != SelfParam)
    return false;
  return TNoltType_MethodOfObject::EqualParams(other, skipImplicit, ignoreDefaults);
}

// --- Overload sets.

TNoltType_OverloadedMethod::TNoltType_OverloadedMethod(TNoltCompilerBase* compiler, const std::string& name,
                                                       PDocPos docPos)
    : TNoltType(ntUnknown, compiler, name, docPos) {}

// Declaring straight into the set would bypass the checks of addMethod, so it is refused.
void TNoltType_OverloadedMethod::addSubDeclaration(TNoltDeclaration*) { NoltRaiseImpossible(); }

std::string TNoltType_OverloadedMethod::TypeText() {
  return (Name().empty() ? std::string("Overloaded Method") : Name()) + " [" + std::to_string(Count()) + "]";
}

TNoltType* TNoltType_OverloadedMethod::Clone(bool deepCopy) {
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType_OverloadedMethod(Compiler, Name(), &pos);
  InitClone(clone, deepCopy);
  // Carried over so that addMethod on the clone refuses the same kind of member as on the
  // original.
  clone->StaticKind = StaticKind;
  clone->MethodDef = MethodDef;
  return clone;
}

// Gives nil for a member that is not a routine, so callers test the answer before using it.
TNoltType_Method* TNoltType_OverloadedMethod::MemberType(int32_t index) const {
  TNoltGlobalVar* m = Member(index);
  return m ? NoltCast<TNoltType_Method>(m->VarType) : nullptr;
}

void TNoltType_OverloadedMethod::CheckMethod(TNoltGlobalVar* method) {
  if (method == nullptr || !IsMethodType(method->VarType)) NoltRaiseImpossible();
  method->setFlags(false, false);
}

void TNoltType_OverloadedMethod::addMethod(TNoltGlobalVar* method, bool doOverride) {
  CheckMethod(method);
  const bool ofObject = IsMethodOfObject(method->VarType);
  // StaticKind is 0 while undecided, 1 for plain routines and 2 for methods with an object. The
  // first member fixes it, and a later one of the other kind is refused.
  if (ofObject ? StaticKind == 1 : StaticKind == 2) NoltException("Cannot mix static with non-static method overload");
  if (StaticKind == 0) StaticKind = ofObject ? 2 : 1;

  if (auto* set = NoltCast<TNoltType_OverloadedMethod>(method->VarType)) {
    // A set is taken apart and its members go in as copies, so the source set keeps its own. A
    // signature that is already here raises the duplicate error.
    for (int32_t i = 0; i < set->Count(); ++i) addMethod(set->Member(i)->Clone(false), false);
    return;
  }
  if (doOverride) {
    TNoltGlobalVar* replaced = overrideMethod(method);
    // overrideMethod only detaches the old member, which leaves it to be freed here, unless the
    // list holding this set does not free its declarations.
    if (replaced != nullptr && (List() == nullptr || List()->FreeDecls)) delete replaced;
    return;
  }
  auto* type = static_cast<TNoltType_Method*>(method->VarType);
  // Passing kinds are not compared, so a var and a const version with the same types are
  // duplicates. The same types with and without a default count as two methods.
  for (int32_t i = 0; i < Count(); ++i)
    if (MemberType(i) && MemberType(i)->EqualParams(type, true, false))
      NoltExceptionFmt("Duplicate declaration \"%s\"", {type->TypeText()});
  method->setName(Name());
  ManagedDecls()->addDeclaration(method);
}

// Replaces the member with the same explicit parameters, or simply adds the method when none
// matches. The old one is handed back unfreed and is the caller's to delete. An index obtained
// earlier may name another member afterwards.
TNoltGlobalVar* TNoltType_OverloadedMethod::overrideMethod(TNoltGlobalVar* method) {
  CheckMethod(method);
  auto* type = NoltCast<TNoltType_Method>(method->VarType);
  TNoltGlobalVar* replaced = nullptr;
  for (int32_t i = 0; i < Count() && type != nullptr; ++i)
    if (MemberType(i) && MemberType(i)->EqualParams(type, true, false)) {
      replaced = Member(i);
      ManagedDecls()->Delete(replaced, false);
      break;
    }
  ManagedDecls()->addDeclaration(method);
  return replaced;
}

int32_t TNoltType_OverloadedMethod::getMethodIndex(TNoltType_Method* aType) {
  if (aType == nullptr) return -1;
  for (int32_t i = 0; i < Count(); ++i)
    if (MemberType(i) && MemberType(i)->EqualParams(aType, true, false)) return i;
  if (!OnMissingOverload) return -1;
  auto* ofType = NoltCast<TNoltType_MethodOfType>(aType);
  TNoltTypeArray params;
  for (int32_t i = 0; i < aType->Params->Count(); ++i) params.push_back(aType->Params->getItem(i).VarType);
  TNoltGlobalVar* made = OnMissingOverload(this, ofType ? ofType->ObjectType : nullptr, params, aType->Res);
  // The answer is a position in this set, so the callback has to add what it makes before
  // returning it.
  return ManagedDecls()->IndexOf(made);
}

// Lower is better. Each explicit parameter starts at 4 points and an exact argument takes them off
// again, so two exact arguments give 8 - 4 - 4 = 0, while one exact and one converted at distance
// 2 give 8 - 4 + 2 = 6. A result that is the same only with the class ignored adds 3, a
// convertible one 4 plus its distance. After false, weight has no meaning.
bool TNoltType_OverloadedMethod::Weigh(TNoltType_Method* m, const TNoltTypeArray& params, TNoltType* result,
                                       int64_t& weight) {
  const int64_t n = m->ExplicitParamCount();
  const int64_t a = static_cast<int64_t>(params.size());
  if (a > n || (result != nullptr && m->Res == nullptr)) return false;
  if (result == nullptr || result->SameType(m->Res, false)) weight = 4 * n;
  else if (result->SameType(m->Res, true)) weight = 4 * n + 3;
  else if (result->AssignableFrom(m->Res)) weight = 4 * (n + 1) + ConversionDistance(result, m->Res);
  else return false;

  for (int64_t k = 0; k < n; ++k) {
    const TNoltParameter& p = m->Params->getItem(static_cast<int32_t>(m->ImplicitParams + k));
    TNoltType* t = k < a ? params[static_cast<size_t>(k)] : nullptr;
    // Covers arguments left out at the end as well as a nil type within params. Using a default
    // costs nothing: f(a) and f(a, b = 1) both weigh 0 for one exact argument.
    if (t == nullptr) {
      if (p.Default == nullptr) return false;
      weight -= 4;
    } else if (p.VarType == nullptr || p.VarType->SameType(t, true)) {
      // The parameter is untyped here or matches at least with the class ignored. ExactMatch
      // refuses the looser match and lets an untyped parameter take off just 1, so that an exactly
      // typed member wins over it.
      if (p.VarType != nullptr && p.VarType->SameType(t, false)) weight -= 4;
      else if (!ExactMatch) weight -= 3;
      else if (p.VarType == nullptr) weight -= 1;
      else return false;
    } else {
      // A var or out parameter refers to the argument's own storage, so a converted value will not
      // do. ExactMatch rules out conversions altogether.
      if (p.ParType == ppVar || p.ParType == ppOut || ExactMatch || !p.VarType->AssignableFrom(t)) return false;
      weight += ConversionDistance(p.VarType, t);
    }
  }
  return true;
}

int32_t TNoltType_OverloadedMethod::getMethodIndex(const TNoltTypeArray& params, TNoltType* result,
                                                   TNoltType* objectType, PDocPos) {
  int32_t bestIndex = -1;
  int64_t bestWeight = INT32_MAX;
  for (int32_t i = 0; i < Count(); ++i) {
    TNoltType_Method* m = MemberType(i);
    int64_t weight = 0;
    if (m == nullptr || !Weigh(m, params, result, weight)) continue;
    // Two equally good members make the call ambiguous, and neither is chosen unless a lighter one
    // follows: weights 6, 6, 2 pick index 2, while 2, 2, 6 give -1. bestWeight is kept so that a
    // third equal member cannot win either.
    if (weight == bestWeight) {
      bestIndex = -1;
    } else if (weight < bestWeight) {
      bestIndex = i;
      bestWeight = weight;
    }
  }
  // Reached for an ambiguous call as well as for one without a match. The receiver type matters
  // only to the generator; the weighing ignores it.
  if (bestIndex == -1 && OnMissingOverload)
    return ManagedDecls()->IndexOf(OnMissingOverload(this, objectType, params, result));
  return bestIndex;
}

TNoltGlobalVar* TNoltType_OverloadedMethod::getMethod(TNoltType_Method* aType) {
  int32_t i = getMethodIndex(aType);
  return i >= 0 ? Member(i) : nullptr;
}

TNoltGlobalVar* TNoltType_OverloadedMethod::getMethod(const TNoltTypeArray& params, TNoltType* result,
                                                      TNoltType* objectType) {
  int32_t i = getMethodIndex(params, result, objectType);
  return i >= 0 ? Member(i) : nullptr;
}

TNoltGlobalVar* TNoltType_OverloadedMethod::NewSetVar(const std::string& name, PDocPos docPos) {
  TNoltGlobalVar* result = TNoltType::NewGlobalVar(nullptr, name, docPos);
  result->setFlags(false, false);
  return result;
}

namespace {
bool IsIntegerVar(const TNoltVar* v) { return v != nullptr && v->BaseType() >= ntUInt8 && v->BaseType() <= ntInt64; }
}  // namespace

// An empty set refuses every index and reports the range as 0 to -1. The check is made in 64 bits
// before the cast, so a large value cannot wrap round to a valid index.
TNoltGlobalVar* TNoltType_OverloadedMethod::IndexedMember(TNoltGlobalVar* index) {
  int64_t i = index->ValueToInt();
  if (i < 0 || i >= Count())
    NoltExceptionFmt("Index out of range (index:%d, low:%d, high:%d)", {i, 0, Count() - 1});
  return Member(static_cast<int32_t>(i));
}

// The result depends on the value of the index and not just its type, which is why this takes the
// variable. An index that is no global variable goes to the base class.
TNoltType* TNoltType_OverloadedMethod::ResultType(EOperator op, TNoltVar* right, EEvalFlags flags) {
  if (op == op_Index && IsIntegerVar(right)) {
    if (auto* g = NoltCast<TNoltGlobalVar>(right)) return IndexedMember(g)->VarType;
  }
  return TNoltType::ResultType(op, right, flags);
}

bool TNoltType_OverloadedMethod::IsFoldable(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right) {
  if (op == op_Index && left != nullptr && IsIntegerVar(right)) return right->ValueToInt() < Count();
  return TNoltType::IsFoldable(op, left, right);
}

TNoltGlobalVar* TNoltType_OverloadedMethod::EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right,
                                                      EEvalFlags flags) {
  if (op == op_Index && IsIntegerVar(right)) {
    TNoltGlobalVar* member = IndexedMember(right);
    void* self = nullptr;
    // A variable of 16 bytes or more has room for a pair, whose second half is the object. A
    // smaller one has nothing to read at offset 8.
    if (left != nullptr && left->Ptr != nullptr && left->Size() >= 16)
      std::memcpy(&self, static_cast<uint8_t*>(left->Ptr) + 8, sizeof self);
    if (!IsMethodOfObject(member->VarType) || self == nullptr) return member;
    // The member is shared by the users of the set, so self is written into a copy. The compiler
    // takes the copy over; without a compiler it is left to the caller.
    TNoltGlobalVar* bound = member->Clone(true);
    std::memcpy(static_cast<uint8_t*>(bound->Ptr) + 8, &self, sizeof self);
    return Compiler ? Compiler->addManaged(bound) : bound;
  }
  return TNoltType::EvalConst(op, left, right, flags);
}

TResVar TNoltType_OverloadedMethod::Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags,
                                         int32_t& offset, PDocPos pos) {
  if (op == op_Index && right.Location == vlGlobalVar && right.isConstant() && IsIntegerVar(right.GlobalVar)) {
    TNoltGlobalVar* member = IndexedMember(right.GlobalVar);
    // A plain routine needs no code: the member is used where it is, and nothing is stored in
    // dest.
    if (!IsMethodOfObject(member->VarType)) {
      dest = NullResVar;
      return TResVar::New(member);
    }
    dest = NullResVar;
    // The emitted code builds the bound pair from the member's code and the self in left. A
    // writeable left is reused and overwritten; otherwise a temporary takes the pair.
    TResVar target = left.Writeable() ? left.IncLock(1) : TResVar::New(Compiler->getTempVar(member->VarType, 1));
    Compiler->Emitter->EmitEval(OperatorRoutine(op_Index, ntUnknown, ntPointer), offset, pos, target,
                                TResVar::New(member), left);
    target.VarType = member->VarType;
    return target;
  }
  return TNoltType::Eval(op, dest, left, right, flags, offset, pos);
}

// --- Distances.

int64_t ConversionDistance(TNoltType* x, TNoltType* y) {
  // The cost of turning a y into an x. It serves only for comparison and can be negative. The
  // branches use positions in ENoltBaseType, so reordering that enumeration changes which overload
  // wins; the first branch that fits decides.
  const int64_t bx = x->BaseType, by = y->BaseType;
  const int64_t sx = x->Size(), sy = y->Size();
  int64_t d = (sx > sy ? sx - sy : sy - sx) + (bx != by ? 1 : 0);
  auto in = [](int64_t b, ENoltBaseType lo, ENoltBaseType hi) { return b >= lo && b <= hi; };
  auto isRef = [](int64_t b) {
    return b == ntAnsiString || b == ntWideString || b == ntUnicodeString || b == ntPointer || b == ntDynArray ||
           b == ntScriptMethod || b == ntImportedMethod;
  };
  auto isOrdinalBase = [&](int64_t b) {
    return in(b, ntUInt8, ntInt64) || in(b, ntBoolean, ntWideChar) || b == ntSmallEnum || b == ntLargeEnum;
  };
  auto isSigned = [](ENoltBaseType b) { return b == ntInt8 || b == ntInt16 || b == ntInt32 || b == ntInt64; };

  // From a real type listed earlier each place costs 1, from one listed later there are 4 more,
  // and from an integer 12 more. Two places up cost 2, two places down cost 6.
  if (in(bx, ntCurrency, ntDouble) && in(by, ntUInt8, ntDouble)) {
    if (bx < by) return by - bx + 4;
    if (in(by, ntUInt8, ntInt64)) return bx - by + 12;
    return bx - by;
  }
  if (in(bx, ntBoolean, ntLongBool) && in(by, ntBoolean, ntLongBool)) return bx - by;
  // Going to a string type listed earlier costs 4 a place, to a later one 1, so two places cost 8
  // or 2.
  if (in(bx, ntShortString, ntUnicodeString) && in(by, ntShortString, ntUnicodeString))
    return bx < by ? 4 * (by - bx) : bx - by;
  auto stringOrArray = [&](int64_t b) { return in(b, ntShortString, ntUnicodeString) || b == ntDynArray || b == ntStaticArray; };
  if (stringOrArray(bx) && stringOrArray(by)) return d;
  if (isRef(bx) && isRef(by)) {
    auto* px = NoltCast<TNoltType_Pointer>(x);
    auto* py = NoltCast<TNoltType_Pointer>(y);
    const bool cx = px && px->PConst, cy = py && py->PConst;
    return d + (cx != cy ? 1 : 0);
  }
  if (isOrdinalBase(bx) && isOrdinalBase(by)) {
    // Int32 from Int16 has d = 2 + 1 = 3; the range fits, giving 2, and equal signedness gives 1.
    // Int16 from Int32 does not fit and is narrower: 3 + 24 - 1 = 26. The upper bounds are
    // compared unsigned so that the top of UInt64, which reads as -1 in Int64, still counts as the
    // largest.
    TNoltGlobalVar *lx = x->LowConstant(), *hx = x->HighConstant(), *ly = y->LowConstant(), *hy = y->HighConstant();
    int64_t result;
    if (lx && hx && ly && hy && lx->ValueToInt() <= ly->ValueToInt() &&
        static_cast<uint64_t>(hy->ValueToInt()) <= static_cast<uint64_t>(hx->ValueToInt()))
      result = d - 1;
    else
      result = sx < sy ? d + 24 : d;
    if (isSigned(x->IntegerBaseType()) == isSigned(y->IntegerBaseType())) --result;
    return result;
  }
  return sx < sy ? 4 * d : 2 * d;
}

// --- Tests and texts.

bool IsMethodType(const TNoltType* aType) {
  return NoltCast<const TNoltType_Method>(aType) != nullptr ||
         NoltCast<const TNoltType_OverloadedMethod>(aType) != nullptr;
}

// Only a set can be a property; a single routine type answers false whatever its own MethodDef.
bool IsProperty(const TNoltType* aType) {
  auto* set = NoltCast<const TNoltType_OverloadedMethod>(aType);
  return set != nullptr && set->MethodDef == mdProperty;
}

// One member with parameters is enough, and implicit ones are counted too.
bool IsProperty(const TNoltType* aType, bool& hasParameters) {
  hasParameters = false;
  if (!IsProperty(aType)) return false;
  auto* set = static_cast<const TNoltType_OverloadedMethod*>(aType);
  for (int32_t i = 0; i < set->Count(); ++i)
    if (TNoltType_Method* m = set->MemberType(i); m != nullptr && m->Params->Count() > 0) hasParameters = true;
  return true;
}

namespace {
// The first member stands for the whole set. An empty set ends as nil, since a set is not itself a
// TNoltType_Method.
TNoltType_Method* FirstMethod(TNoltType* aType) {
  if (auto* set = NoltCast<TNoltType_OverloadedMethod>(aType); set != nullptr && set->Count() > 0)
    aType = set->Member(0)->VarType;
  return NoltCast<TNoltType_Method>(aType);
}
std::string NameOrText(TNoltType* t) { return t->Name().empty() ? t->TypeText() : t->Name(); }
}  // namespace

std::string MethodOwnerName(TNoltType* aType) {
  TNoltType_Method* m = FirstMethod(aType);
  if (m == nullptr) return "";
  if (auto* ofType = NoltCast<TNoltType_MethodOfType>(m); ofType != nullptr && ofType->ObjectType != nullptr)
    return ofType->ObjectType->Name() + "." + m->Name();
  return m->Name();
}

// Unlike MethodText it leaves out the marks for var and default, and it prefers the name for the
// result too, as in function(Int32, String): Boolean.
std::string MethodTypeToString(TNoltType* aType) {
  auto* m = NoltCast<TNoltType_Method>(aType);
  if (m == nullptr) return "";
  std::string text = m->Res ? "function(" : "procedure(";
  for (int32_t i = 0; i < m->Params->Count(); ++i) {
    if (i > 0) text += ", ";
    TNoltType* t = m->Params->getItem(i).VarType;
    text += t ? NameOrText(t) : "*unknown*";
  }
  text += ")";
  if (m->Res) text += ": " + NameOrText(m->Res);
  return text;
}

// FindOperatorOverload looks up no operator outside this list, so a set declared for another one
// has no effect there.
bool IsOverloadableOperator(EOperator op) {
  switch (op) {
    case op_cmp_Equal: case op_cmp_GreaterThan: case op_cmp_GreaterThanOrEqual: case op_cmp_LessThan:
    case op_cmp_LessThanOrEqual: case op_cmp_NotEqual: case op_AND: case op_Assign: case op_AssignDiv:
    case op_AssignMinus: case op_AssignMul: case op_AssignPlus: case op_DIV: case op_Divide: case op_IN:
    case op_IS: case op_Minus: case op_MOD: case op_Multiply: case op_OR: case op_Plus: case op_Power:
    case op_SHL: case op_SHR: case op_XOR: return true;
    default: return false;
  }
}

// Takes the first member in list order whose two parameters accept the operands; members are not
// weighed against each other. resultType is written only on success.
bool FindOperatorOverload(TNoltCompilerBase* compiler, EOperator op, TNoltType* leftType, TNoltType* rightType,
                          TNoltType*& resultType) {
  if (!IsOverloadableOperator(op) || compiler == nullptr) return false;
  TNoltGlobalVar* var = compiler->getGlobalVar(std::string("!op_") + NoltOperatorNames[op]);
  auto* set = var ? NoltCast<TNoltType_OverloadedMethod>(var->VarType) : nullptr;
  if (set == nullptr) return false;
  // A dynamic-array parameter also takes a static array (an array literal
  // among them) whose elements its element type takes. Characters do not
  // count as strings here: c in ['a'..'z'] stays the built-in set test, and
  // the call could not pass a character array as a string array anyway.
  auto isChar = [](TNoltType* t) { return t != nullptr && (t->BaseType == ntAnsiChar || t->BaseType == ntWideChar); };
  auto accepts = [&isChar](TNoltType* param, TNoltType* operand) {
    if (param == nullptr) return false;
    if (param->AssignableFrom(operand)) return true;
    auto* dynamic = NoltCast<TNoltType_DynArray>(param);
    auto* fixed = NoltCast<TNoltType_StaticArray>(operand);
    return dynamic != nullptr && dynamic->BaseType == ntDynArray && fixed != nullptr &&
           fixed->BaseType == ntStaticArray && dynamic->ElementType() != nullptr &&
           dynamic->ElementType()->AssignableFrom(fixed->ElementType()) &&
           isChar(dynamic->ElementType()) == isChar(fixed->ElementType());
  };
  for (int32_t i = 0; i < set->Count(); ++i) {
    TNoltType_Method* m = set->MemberType(i);
    if (m == nullptr || m->Params->Count() != 2 || m->Res == nullptr) continue;
    if (accepts(m->Params->getItem(0).VarType, leftType) && accepts(m->Params->getItem(1).VarType, rightType)) {
      resultType = m->Res;
      return true;
    }
  }
  return false;
}

// Raises for the first operator that is neither built in for the two types nor supplied by an
// overload; a normal return means that all of them can be used.
void RequireOperators(TNoltCompilerBase* compiler, std::initializer_list<EOperator> ops, TNoltType* aType,
                      TNoltType* rightType, const TDocPos& docPos) {
  for (EOperator op : ops) {
    TNoltType* result = nullptr;
    if (aType->ResultType(op, rightType, 0) != nullptr || FindOperatorOverload(compiler, op, aType, rightType, result))
      continue;
    NoltExceptionFmt("Operator \"%s\" is required for type \"%s\"",
                     {NoltOperatorSymbols[op], aType->Name().empty() ? aType->TypeText() : aType->Name()}, docPos);
  }
}

void RequireOperators(TNoltCompilerBase* compiler, std::initializer_list<EOperator> ops, TNoltType* aType,
                      const TDocPos& docPos) {
  RequireOperators(compiler, ops, aType, aType, docPos);
}
