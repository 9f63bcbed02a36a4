#include "engine/types/nlvartypes_helper.h"

#include "engine/types/nlvartypes_compiler.h"

// --- Type helpers.

void TNoltType_Helper::addMethod(TNoltGlobalVar*, bool) { NoltRaiseImpossible(); }
TNoltGlobalVar* TNoltType_Helper::overrideMethod(TNoltGlobalVar*) { NoltRaiseImpossible(); }

int32_t TNoltType_Helper::getMethodIndex(TNoltType_Method* aType) {
  auto* ofType = NoltCast<TNoltType_MethodOfType>(aType);
  if (ofType == nullptr) return -1;
  TNoltTypeArray params;
  for (int32_t i = 0; i < ofType->Params->Count(); ++i) params.push_back(ofType->Params->getItem(i).VarType);
  return getMethodIndex(params, ofType->Res, ofType->ObjectType, nullptr);
}

namespace {
bool SameOrEqual(TNoltType* want, TNoltType* have) { return want == have || (want && want->SameType(have, false)); }
}  // namespace

int32_t TNoltType_Helper::getMethodIndex(const TNoltTypeArray& params, TNoltType* result, TNoltType* objectType,
                                         PDocPos pos) {
  for (int32_t i = 0; i < Count(); ++i) {
    auto* m = NoltCast<TNoltType_MethodOfType>(Member(i)->VarType);
    if (m == nullptr || !SameOrEqual(objectType, m->ObjectType) ||
        m->Params->Count() != static_cast<int32_t>(params.size()))
      continue;
    bool fits = true;
    for (size_t k = 0; k < params.size() && fits; ++k)
      fits = SameOrEqual(params[k], m->Params->getItem(static_cast<int32_t>(k)).VarType);
    if (fits) return i;
  }
  TNoltGlobalVar* made = CreateMethod(objectType, params, result, pos);
  return made ? ManagedDecls()->IndexOf(made) : -1;
}

std::string CallerFramedBody(const std::vector<std::string>& lines) {
  std::string text = "begin\n  try\n";
  for (const std::string& line : lines) text += "    " + line + "\n";
  return text + "  except\n    raise at GetCallerLocation();\n  end;\nend;\n";
}

TNoltGlobalVar* AddHelperMethod(TNoltType_Helper* helper, const std::string& body, TNoltType* objectType,
                                const TNoltTypeArray& paramTypes, TNoltType* resultType, PDocPos pos) {
  TNoltCompilerBase* compiler = helper->Compiler;
  if (objectType != nullptr && objectType->Name().empty() && !compiler->hasDeclaration(objectType, nullptr, false, false))
    compiler->addGlobalDeclUnchecked(objectType);
  auto* methodType =
      static_cast<TNoltType_MethodOfType*>(compiler->addManagedType(new TNoltType_MethodOfType(compiler, objectType)));
  methodType->Res = resultType;
  for (TNoltType* t : paramTypes) methodType->addParam({ppConst, t, nullptr});
  const std::string text = "{$X+}\n" + CallerFramedBody({body});
  TNoltGlobalVar* method = compiler->addGlobalFunc(methodType, "!Helper", text, pos);
  method->VarType->setName(helper->Name());
  helper->ManagedDecls()->addDeclaration(method);
  return method;
}

// --- Array helpers.

const TArrayHelperInfo ArrayHelpers[] = {
#define NOLT_ROW(name, sets, params, result, body) {#name, sets, params, result, body},
    NOLT_ARRAY_HELPERS(NOLT_ROW)
#undef NOLT_ROW
};

TNoltType_ArrayHelper::TNoltType_ArrayHelper(EArrayHelper helper, TNoltCompilerBase* compiler, const std::string& name,
                                             PDocPos docPos)
    : TNoltType_Helper(compiler, name, docPos), Helper(helper) {
  if (Info().Params == hpInline) MethodDef = mdProperty;
}

namespace {

bool IsNumeric(const TNoltType* t) { return t != nullptr && t->BaseType >= ntUInt8 && t->BaseType <= ntDouble; }

}  // namespace

TNoltGlobalVar* TNoltType_ArrayHelper::CreateMethod(TNoltType* objectType, const TNoltTypeArray& argTypes,
                                                    TNoltType*, PDocPos pos) {
  const TArrayHelperInfo& info = Info();
  if (info.Params == hpInline) NoltException("Cannot overload function");
  auto* receiver = NoltCast<TNoltType_DynArray>(objectType);
  if (receiver == nullptr) return nullptr;
  TNoltType* e = receiver->ElementType();
  TNoltType* int64 = Compiler->getBaseType(ntInt64);
  auto dynamicOf = [&](TNoltType* element) -> TNoltType* {
    return Compiler->addManagedType(new TNoltType_DynArray(element, Compiler));
  };

  TNoltTypeArray params;
  std::string body = info.Body;
  switch (info.Params) {
    case hpE: params = {e}; break;
    case hpI: params = {int64}; break;
    case hpII: params = {int64, int64}; break;
    case hpIII: params = {int64, int64, int64}; break;
    case hpR: params = {objectType}; break;
    case hpFirstArgI:
      if (argTypes.empty()) return nullptr;
      params = {argTypes[0], int64};
      break;
    case hpSort: {
      const bool sorted = Helper == ahpSorted;
      const std::string call = sorted ? "Result := System.Sorted(Self" : "System.Sort(Self";
      if (argTypes.size() == 1) {
        auto* compare = static_cast<TNoltType_Method*>(Compiler->addManagedType(new TNoltType_Method(Compiler)));
        compare->addParam({ppConstRef, e, nullptr});
        compare->addParam({ppConstRef, e, nullptr});
        compare->Res = Compiler->getBaseType(ntInt32);
        params = {compare};
        body = call + ", @Param0);";
      } else if (argTypes.size() == 2) {
        auto* weights = NoltCast<TNoltType_DynArray>(argTypes[0]);
        if (weights == nullptr || weights->ElementType() == nullptr) return nullptr;
        params = {dynamicOf(weights->ElementType()), Compiler->getBaseType(ntLongBool)};
        body = call + ", Param0, Param1);";
      } else if (!argTypes.empty()) {
        return nullptr;
      }
      break;
    }
    default: break;
  }

  TNoltType* result = nullptr;
  switch (info.Result) {
    case hrNone: break;
    case hrInt64: result = int64; break;
    case hrE: result = e; break;
    case hrLongBool: result = Compiler->getBaseType(ntLongBool); break;
    case hrBoolean: result = Compiler->getBaseType(ntBoolean); break;
    case hrInt32: result = Compiler->getBaseType(ntInt32); break;
    case hrD: result = receiver->BaseType == ntDynArray ? objectType : dynamicOf(e); break;
    case hrR: result = objectType; break;
    case hrIntegerArray: result = Compiler->getGlobalType("TIntegerArray"); break;
    case hrDoubleForNumeric: result = IsNumeric(e) ? Compiler->getBaseType(ntDouble) : e; break;
    case hrSum:
      if (e != nullptr && e->BaseType >= ntCurrency && e->BaseType <= ntDouble) result = Compiler->getBaseType(ntDouble);
      else if (e != nullptr && e->BaseType >= ntUInt8 && e->BaseType <= ntInt64) result = int64;
      else result = e;
      break;
  }
  // Only Stdev reports its compile errors at the caller's position.
  return AddHelperMethod(this, body, objectType, params, result, Helper == ahpStdev ? pos : nullptr);
}

namespace {

TNoltType_ArrayHelper* NewHelper(EArrayHelper helper, TNoltCompilerBase* compiler) {
  switch (helper) {
#define NOLT_CASE(name, ...) \
  case ahp##name: return new TNoltType_ArrayHelper_##name(compiler);
    NOLT_ARRAY_HELPERS(NOLT_CASE)
#undef NOLT_CASE
  }
  NoltRaiseImpossible();
}

}  // namespace

void RegisterArrayHelpers(TNoltCompilerBase* compiler, const TDeferSetMembers& defer) {
  struct TSet {
    const char* Name;
    EArrayHelperSet Bit;
  };
  static constexpr TSet Sets[] = {{"!arrayhelpers_dynsingledim", hsDynSingleDim},
                                  {"!arrayhelpers_dynmultidim", hsDynMultiDim},
                                  {"!arrayhelpers_dynordinal", hsDynOrdinal},
                                  {"!arrayhelpers_static", hsStatic}};
  TNoltType* sets[4];
  for (int i = 0; i < 4; ++i) {
    sets[i] = new TNoltType(ntUnknown, compiler, Sets[i].Name);
    compiler->addGlobalDeclUnchecked(sets[i]);
  }
  constexpr uint32_t Dynamic = hsDynOrdinal | hsDynMultiDim | hsDynSingleDim;
  // Registration order; Reverse and Reversed come twice, the first time to
  // the dynamic sets only.
  struct TEntry {
    EArrayHelper Helper;
    uint32_t Sets;
  };
  static constexpr TEntry order[] = {
      {ahpSetLength, 0}, {ahpLow, 0}, {ahpHigh, 0}, {ahpLength, 0}, {ahpFirst, 0}, {ahpLast, 0}, {ahpSwap, 0},
      {ahpCopy, 0}, {ahpCopyRange, 0}, {ahpRandom, 0}, {ahpSlice, 0}, {ahpIsEmpty, 0}, {ahpClear, 0}, {ahpPop, 0},
      {ahpDelete, 0}, {ahpDeleteRange, 0}, {ahpRemove, 0}, {ahpInsert, 0}, {ahpReverse, Dynamic},
      {ahpReversed, Dynamic}, {ahpEquals, 0}, {ahpUnique, 0}, {ahpContains, 0}, {ahpIndexOf, 0}, {ahpIndicesOf, 0},
      {ahpSort, 0}, {ahpSorted, 0}, {ahpReverse, 0}, {ahpReversed, 0}, {ahpDifference, 0}, {ahpSymDifference, 0},
      {ahpIntersection, 0}, {ahpMedian, 0}, {ahpMode, 0}, {ahpMin, 0}, {ahpMax, 0}, {ahpSum, 0}, {ahpMean, 0},
      {ahpVariance, 0}, {ahpStdev, 0}};
  for (int i = 0; i < 4; ++i) {
    auto declare = [compiler, set = sets[i], bit = Sets[i].Bit] {
      for (const TEntry& entry : order) {
        if (!((entry.Sets ? entry.Sets : ArrayHelpers[entry.Helper].Sets) & bit)) continue;
        TNoltType_ArrayHelper* helper = NewHelper(entry.Helper, compiler);
        compiler->addManagedType(helper);
        set->ManagedDecls()->addDeclaration(helper->NewSetVar(helper->Name()));
      }
    };
    if (defer) defer(Sets[i].Name, declare);
    else declare();
  }
}

TNoltType_ArrayHelper* ArrayHelperProperty(TNoltType* arrayType, const TNoltVar* right) {
  if (!IsConstantStringVar(right)) return nullptr;
  auto* member = arrayType->ManagedDecls()->Get<TNoltGlobalVar>(
      ConstantStringValue(static_cast<const TNoltGlobalVar*>(right)), cpAll);
  auto* helper = member ? NoltCast<TNoltType_ArrayHelper>(member->VarType) : nullptr;
  return helper != nullptr && helper->Info().Params == hpInline ? helper : nullptr;
}
