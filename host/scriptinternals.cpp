#include "host/scriptinternals.h"

#include <memory>

#include "engine/compiler/nltree_builtin_flow.h"
#include "engine/compiler/nltree_builtin_memory.h"
#include "engine/compiler/nltree_if.h"
#include "engine/compiler/nltree_loop.h"
#include "engine/compiler/nltree_openarray.h"
#include "engine/compiler/nltree_statement.h"
#include "engine/compiler/nltree_value.h"
#include "engine/types/nlvartypes_pointer.h"
#include "engine/types/nlvartypes_record.h"
#include "bindings/script_objectutil.h"
#include "host/script.h"
#include "image/image.h"
#include "host/scriptcompiler.h"
#include "host/scriptcontainers.h"

namespace {

bool IsBooleanType(ENoltBaseType t) { return t == ntBoolean || t == ntByteBool || t == ntWordBool || t == ntLongBool; }
bool IsIntegerType(ENoltBaseType t) { return t >= ntUInt8 && t <= ntInt64; }

// Releases the temporaries a built-in compiled its arguments into.
struct TSpillOnExit {
  std::vector<TResVar*> Vars;
  ~TSpillOnExit() {
    for (TResVar* v : Vars) v->Spill(1);
  }
};

}  // namespace

// --- ImageFromString.

TNoltTree_InternalMethod_ImageFromString::TNoltTree_InternalMethod_ImageFromString(TNoltCompilerBase* compiler,
                                                                                   const TDocPos* pos)
    : TNoltTree_InternalMethod(compiler, pos) {
  SetConstantState(true);
}

TNoltType* TNoltTree_InternalMethod_ImageFromString::GetResultType() {
  if (ResultType == nullptr) ResultType = Compiler->getGlobalType("TImage");
  return ResultType;
}

TNoltGlobalVar* TNoltTree_InternalMethod_ImageFromString::Evaluate() {
  if (Arguments.Count() != 1) NoltExceptionFmt("Wrong number of parameters found, expected %d", {1}, Pos);
  TNoltGlobalVar* text = isEmpty(Arguments[0]) ? nullptr : Arguments[0]->Evaluate();
  if (text == nullptr || text->VarType == nullptr || text->VarType->BaseType != ntAnsiString)
    NoltExceptionFmt("%s expected", {"String parameter"}, Pos);
  try {
    TNoltType* imageType = GetResultType();
    if (imageType == nullptr) NoltExceptionFmt("Unknown declaration \"%s\"", {"TImage"});
    auto* value = static_cast<TNoltGlobalVar*>(Compiler->addManagedDecl(imageType->NewGlobalVar()));
    std::unique_ptr<TTavikImage> image = TTavikImage::CreateFromString(ConstantStringValue(text));
    image->FreeOnTerminate = true;
    MakeScriptObject(value->Ptr, image.release(), false);
    return value;
  } catch (const std::exception& e) {
    NoltException(e.what(), Pos);
  }
}

// --- SleepUntil.

TNoltType* TNoltTree_InternalMethod_SleepUntil::GetResultType() {
  if (ResultType == nullptr) ResultType = Compiler->getBaseType(ntLongBool);
  return ResultType;
}

TResVar TNoltTree_InternalMethod_SleepUntil::Compile(int32_t& offset) {
  Dest = NullResVar;
  if (Arguments.Count() != 3) NoltException("Expected three parameters (Condition, Interval, Timeout)", Pos);
  auto argumentIs = [this](int32_t i, bool (*test)(ENoltBaseType)) {
    TNoltType* t = isEmpty(Arguments[i]) ? nullptr : Arguments[i]->GetResultType();
    return t != nullptr && test(t->BaseType);
  };
  if (!argumentIs(0, IsBooleanType)) NoltException("Condition parameter is invalid: Boolean expression expected.", Pos);
  if (!argumentIs(1, IsIntegerType)) NoltException("Interval parameter is invalid: Integer expected.", Pos);
  if (!argumentIs(2, IsIntegerType)) NoltException("Timeout parameter is invalid: Integer expected.", Pos);

  TResVar result = TResVar::New(Compiler->getTempVar(GetResultType(), 1));
  CompileResetToDefault(this, result, offset);
  TResVar interval, timeout, deadline;
  TSpillOnExit release{{&interval, &timeout, &deadline}};
  // Both are evaluated once, the interval first, before the waiting starts.
  if (!Arguments[1]->CompileToTemporary(offset, interval, 0)) NoltException("Invalid evaluation", Pos);
  if (!Arguments[2]->CompileToTemporary(offset, timeout, 0)) NoltException("Invalid evaluation", Pos);
  {
    TNoltTree_Invoke now("Time", this);
    TNoltStackChild hang(now, this);
    if (!now.CompileToTemporary(offset, deadline, 0)) NoltException("Invalid evaluation", Pos);
  }
  deadline.setWriteable(true);
  {
    TNoltTree_Operator add(op_AssignPlus, this);
    TNoltStackChild hang(add, this);
    add.setLeft(new TNoltTree_ResVar(deadline.IncLock(), this));
    add.setRight(new TNoltTree_ResVar(timeout.IncLock(), this));
    add.Compile(offset).Spill();
  }

  TNoltTree_While loop(this);
  TNoltStackChild hang(loop, this);
  auto* beforeDeadline = new TNoltTree_Operator(op_cmp_LessThan, this);
  beforeDeadline->setLeft(new TNoltTree_Invoke("Time", this));
  beforeDeadline->setRight(new TNoltTree_ResVar(deadline.IncLock(), this));
  loop.setCondition(beforeDeadline);

  auto* test = new TNoltTree_If(this);
  auto* holds = new TNoltTree_SleepUntil_Operator(op_cmp_Equal, this);
  holds->setLeft(Arguments[0]);
  holds->setRight(new TNoltTree_GlobalVar("True", ntLongBool, this));
  test->setCondition(holds);
  auto* done = new TNoltTree_StatementList(this);
  auto* setResult = new TNoltTree_Operator(op_Assign, this);
  setResult->setLeft(new TNoltTree_ResVar(result.IncLock(), this));
  setResult->setRight(new TNoltTree_GlobalVar("True", ntLongBool, this));
  done->addStatement(setResult);
  auto* leave = new TNoltTree_InternalMethod_Break(Compiler, &Pos);
  leave->CompilerOptions = CompilerOptions;
  done->addStatement(leave);
  test->setBody(done);
  auto* wait = new TNoltTree_Invoke("Sleep", this);
  wait->addArgument(new TNoltTree_ResVar(interval.IncLock(), this));
  test->setElse(wait);
  loop.setBody(test);
  loop.Compile(offset);
  result.setConstant(true);
  return result;
}

// --- RTTIFields.

TNoltType* TNoltTree_InternalMethod_RTTIFields::GetResultType() {
  if (ResultType == nullptr) ResultType = Compiler->getGlobalType("TRTTIFields");
  return ResultType;
}

TResVar TNoltTree_InternalMethod_RTTIFields::Compile(int32_t& offset) {
  Dest = NullResVar;
  TResVar result = TResVar::New(Compiler->getTempVar(GetResultType(), 1));
  CompileResetToDefault(this, result, offset);
  if (Arguments.Count() != 1 || isEmpty(Arguments[0]))
    NoltExceptionFmt("Wrong number of parameters found, expected %d", {1});
  TNoltType* recordType = Arguments[0]->GetResultType();
  auto* named = dynamic_cast<TNoltType_Type*>(recordType);
  const bool ofType = named != nullptr;
  if (ofType) recordType = named->TType;
  auto* record = dynamic_cast<TNoltType_Record*>(recordType);
  if (record == nullptr) NoltExceptionFmt("%s expected", {"Record"});
  TResVar value;
  TSpillOnExit release{{&value}};
  if (!ofType && !Arguments[0]->CompileToTemporary(offset, value, 0)) NoltException("Invalid evaluation", Pos);

  auto append = [&](const std::string& name, TNoltType* type, bool isConst) {
    const std::string typeName = type == nullptr ? "" : !type->Name().empty() ? type->Name() : type->TypeText();
    auto* text = new TNoltTree_InternalMethod_ToStr(Compiler, &Pos);
    text->CompilerOptions = CompilerOptions;
    if (ofType) {
      // The type's default value: a fresh zeroed global of the entry's type.
      TNoltGlobalVar* zero = static_cast<TNoltGlobalVar*>(Compiler->addManagedDecl(type->NewGlobalVar()));
      text->addArgument(new TNoltTree_GlobalVar(zero, this));
    } else {
      auto* member = new TNoltTree_Operator(op_Dot, this);
      member->setLeft(new TNoltTree_ResVar(value.IncLock(), this));
      member->setRight(new TNoltTree_String(name, this));
      text->addArgument(member);
    }
    // Built as a TRTTIField: adding a record to the array appends it.
    auto* entry = new TNoltTree_OpenArray(this);
    entry->setToType(Compiler->getGlobalType("TRTTIField"));
    entry->addValue(new TNoltTree_String(name, this));
    entry->addValue(new TNoltTree_String(typeName, this));
    entry->addValue(text);
    entry->addValue(new TNoltTree_GlobalVar(isConst ? "True" : "False", ntBoolean, this));
    TNoltTree_Operator assign(op_Assign, this);
    TNoltStackChild hang(assign, this);
    auto* joined = new TNoltTree_Operator(op_Plus, this);
    joined->setLeft(new TNoltTree_ResVar(result.IncLock(), this));
    joined->setRight(entry);
    assign.setLeft(new TNoltTree_ResVar(result.IncLock(), this));
    assign.setRight(joined);
    assign.Compile(offset).Spill();
  };
  for (int32_t i = 0; i < record->FieldMap->Count(); ++i)
    append(record->FieldMap->getKey(i), record->FieldMap->getItemI(i).FieldType, false);
  for (TNoltDeclaration* decl : record->ManagedDecls()->ExportToArray()) {
    auto* constant = dynamic_cast<TNoltGlobalVar*>(decl);
    if (constant == nullptr || constant->VarType == nullptr) continue;
    const ENoltBaseType bt = constant->VarType->BaseType;
    if (bt == ntUnknown || bt == ntScriptMethod || bt == ntImportedMethod) continue;
    append(constant->Name(), constant->VarType, true);
  }
  result.setConstant(true);
  return result;
}

void RegisterScriptInternalMethods(TTavikScript& script) {
  TScriptCompiler& compiler = *script.Compiler();
  compiler.Builtins.Add<TNoltTree_InternalMethod_ImageFromString>("ImageFromString");
  compiler.Builtins.Add<TNoltTree_InternalMethod_SleepUntil>("SleepUntil");
  // The native interop (every feature) is the compiler's own from its
  // construction: scripts of the program always get it.
  compiler.addGlobalType("record Name, VarType, Value: String; isConst: Boolean; end;", "TRTTIField");
  compiler.addGlobalType("array of TRTTIField;", "TRTTIFields");
  compiler.Builtins.Add<TNoltTree_InternalMethod_RTTIFields>("RTTIFields");
  compiler.Builtins.Add<TNoltTree_InternalMethod_Map>("TMap");
  DeclareStringMapNatives(compiler);
  compiler.Builtins.Add<TNoltTree_InternalMethod_StringMap>("TStringMap");
  compiler.Builtins.Add<TNoltTree_InternalMethod_Heap>("THeap");
  compiler.Builtins.Add<TNoltTree_InternalMethod_ArrayBuffer>("TArrayBuffer");
}
