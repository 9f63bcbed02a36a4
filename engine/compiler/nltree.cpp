/*
 * Supplies the default behaviour of syntax-tree nodes and the lookup of global method overloads.
 * Folding asks a constant expression for its value, wraps that in a replacement node and returns
 * it, and the parent then points its slot at the answer. Ownership hangs on the Parent field: a
 * node tells its parent when it leaves, and code that frees or replaces a node clears the field
 * first to keep that call from happening.
 */
#include "engine/compiler/nltree.h"

#include <memory>
#include <typeinfo>

#include "engine/compiler/nltree_value.h"
#include "engine/types/nlvartypes_method.h"
#include "engine/types/nlvartypes_pointer.h"

TNoltTree_Base::TNoltTree_Base(TNoltCompilerBase* compiler, const TDocPos* pos)
    : Compiler(compiler), CompilerOptions(compiler ? compiler->Options : 0), Pos(pos ? *pos : TDocPos{}) {}

// Takes the source's options rather than the compiler's present ones, which may have changed since
// the source was parsed. Parent is not copied, so the new node starts detached.
TNoltTree_Base::TNoltTree_Base(const TNoltTree_Base* source)
    : TNoltTree_Base(source->Compiler, &source->Pos) {
  CompilerOptions = source->CompilerOptions;
}

// Lets a parent that is still set drop its pointer to this node through DeleteChild.
TNoltTree_Base::~TNoltTree_Base() { setParent(nullptr); }

// Changes just the child's side of the link; the new parent's slot is filled by the caller, as
// SetChild does.
void TNoltTree_Base::setParent(TNoltTree_Base* node) {
  if (Parent != node && Parent != nullptr) Parent->DeleteChild(this);
  Parent = node;
}

// Asked of nearly every node. The engine is linked into one program, so each
// of its classes has one type_info object, and comparing their addresses
// spares the name comparison type_info's equality makes when types differ.
bool TNoltTree_Base::isEmpty(const TNoltTree_Base* node) {
  // Must come first, because typeid on a dereferenced null pointer throws. The test below is for
  // the exact class, so nodes of derived classes are not empty.
  if (node == nullptr) return true;
  const std::type_info* type = &typeid(*node);
  return type == &typeid(TNoltTree_Base) || type == &typeid(TNoltTree_ExprBase);
}

TNoltTree_Base* TNoltTree_Base::FoldConstants(bool) { return this; }

TResVar TNoltTree_Base::Compile(int32_t&) { NoltException("It's impossible!"); }

bool TNoltTree_Base::CompileToTemporary(int32_t& offset, TResVar& v, int32_t lock) {
  // v is filled and locked even when the answer is false, so the caller has a result to deal with
  // either way.
  v = Compile(offset).IncLock(lock);
  return v.Location != vlEvalStack && v.HasType();
}

void TNoltTree_Base::FreeChild(TNoltTree_Base* child) {
  if (child != nullptr && child->Parent == this) {
    // Cleared before the delete, so the child's destructor does not call back into DeleteChild of
    // this node.
    child->Parent = nullptr;
    delete child;
  }
}

// --- Expressions.

void TNoltTree_ExprBase::ClearCache() {
  ConstantState = 0;
  ResultType = nullptr;
  ConstantValue = nullptr;
}

// Answers from the cached value; without one it raises an error at this node's position, which
// FoldConstants catches.
TNoltGlobalVar* TNoltTree_ExprBase::Evaluate() {
  if (ConstantValue == nullptr) NoltException("Cannot be evaluated as constant", Pos);
  return ConstantValue;
}

// Returns this when nothing can be folded. Otherwise the value becomes one of three nodes: the
// tree it carries, a type node or a constant node.
TNoltTree_Base* TNoltTree_ExprBase::FoldConstants(bool doFree) {
  if (isEmpty(this) || !isConstant()) return this;
  TNoltGlobalVar* value = nullptr;
  try {
    value = Evaluate();
  } catch (const nlException&) {
    // Folding gives up quietly; compiling raises the same error again.
    ClearCache();
    return this;
  }
  if (value == nullptr) return this;
  TNoltTree_Base* replacement;
  if (auto* treeType = NoltCast<TNoltTreeType>(value->VarType)) {
    // Taking the tree empties the carrier, so deleting the carrier below does not delete the
    // replacement with it.
    replacement = treeType->TakeTree();
    delete value;
    delete treeType;
    if (replacement == nullptr) return this;
  } else if (auto* typeType = NoltCast<TNoltType_Type>(value->VarType)) {
    replacement = new TNoltTree_VarType(typeType->TType, this);
  } else {
    replacement = new TNoltTree_GlobalVar(value, this);
  }
  TNoltTree_Base* parent = Parent;
  // Detached first, so that deleting this node does not reach the parent's DeleteChild. Without
  // doFree the old node is left without a parent for the caller to free.
  Parent = nullptr;
  // The parent's slot is re-pointed by the caller; the replacement only
  // takes the parent so that its own lookups (isAssigning) still work.
  replacement->Parent = parent;
  if (doFree) delete this;
  return replacement;
}

bool TNoltTree_DestExprBase::CompileToTemporary(int32_t& offset, TResVar& v, int32_t lock) {
  TResVar saved = Dest;
  // Any other destination is swapped for an empty stack variable while compiling, which steers the
  // result into a temporary; the destination set by the parent is put back afterwards.
  if (Dest.Location != vlStackVar) {
    Dest = TResVar{};
    Dest.Location = vlStackVar;
  }
  bool result = TNoltTree_ExprBase::CompileToTemporary(offset, v, lock);
  Dest = saved;
  return result;
}

void TNoltTree_DestExprBase::setDest(const TResVar& v) {
  Dest.Spill(0);
  Dest = v;
}

// --- The tree-carrying type.

TNoltTreeType::TNoltTreeType(TNoltTree_Base* tree, TNoltCompilerBase* compiler)
    : TNoltType(ntUnknown, compiler ? compiler : (tree ? tree->Compiler : nullptr)), Tree(tree) {}

// A tree that has been given a parent belongs to that parent; an unclaimed one goes with its
// carrier.
TNoltTreeType::~TNoltTreeType() {
  if (Tree != nullptr && Tree->Parent == nullptr) delete Tree;
}

TNoltType* ExprResultType(TNoltTree_Base* node) {
  auto* expr = TNoltTree_Base::AsExpr(node);
  return expr ? expr->GetResultType() : nullptr;
}

namespace {

// Gives null for an unknown name and also for a global whose type is not an overload set.
TNoltType_OverloadedMethod* GlobalOverloadSet(TNoltCompilerBase* compiler, const std::string& name) {
  TNoltGlobalVar* var = compiler ? compiler->getGlobalVar(name) : nullptr;
  return var ? NoltCast<TNoltType_OverloadedMethod>(var->VarType) : nullptr;
}

// The same object, or equal types.
bool TypesMatch(TNoltType* a, TNoltType* b) {
  if (a == b) return true;
  return a != nullptr && b != nullptr && a->SameType(b, false);
}

}  // namespace

TResVar FindMethodPointer(TNoltCompilerBase* compiler, const std::string& name, const TNoltTypeArray& paramTypes,
                          TNoltType* resultType) {
  if (compiler == nullptr) return TResVar{};
  TNoltGlobalVar* method = nullptr;
  if (TNoltType_OverloadedMethod* set = GlobalOverloadSet(compiler, name))
    method = set->getMethod(paramTypes, resultType);
  if (method == nullptr) method = compiler->getConstant("nil", ntPointer);
  TResVar result = TResVar::New(method);
  // Set for both outcomes, so a found method and nil come back with the same type.
  result.VarType = compiler->getBaseType(ntPointer);
  return result;
}

bool HasMethodOverload(TNoltCompilerBase* compiler, const std::string& name, const TNoltTypeArray& paramTypes,
                       TNoltType* resultType) {
  TNoltType_OverloadedMethod* set = GlobalOverloadSet(compiler, name);
  if (set == nullptr) return false;
  for (int32_t i = 0; i < set->Count(); ++i) {
    TNoltType_Method* m = set->MemberType(i);
    if (m == nullptr || m->Params->Count() != static_cast<int32_t>(paramTypes.size())) continue;
    // A null resultType asks for a routine without a result, so an overload that returns something
    // is passed over.
    if (resultType == nullptr ? m->Res != nullptr : !TypesMatch(m->Res, resultType)) continue;
    // With no parameters the loop does not run and all stays true, so the count and the result
    // have already decided the match.
    bool all = true;
    for (size_t p = 0; p < paramTypes.size() && all; ++p) all = TypesMatch(m->Params->getItem(p).VarType, paramTypes[p]);
    if (all) return true;
  }
  return false;
}
