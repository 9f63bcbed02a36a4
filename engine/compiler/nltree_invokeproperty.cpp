#include "engine/compiler/nltree_invokeproperty.h"

#include <memory>

#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_value.h"

namespace {

EOperator PlainOperator(EOperator op, TNoltType* valueType) {
  switch (op) {
    case op_AssignDiv: {
      ENoltBaseType bt = valueType ? valueType->BaseType : ntUnknown;
      return bt == ntCurrency || bt == ntSingle || bt == ntDouble ? op_Divide : op_DIV;
    }
    case op_AssignMinus: return op_Minus;
    case op_AssignMul: return op_Multiply;
    case op_AssignPlus: return op_Plus;
    default: return op_Unknown;
  }
}

}  // namespace

TResVar TNoltTree_InvokeProperty::Compile(int32_t& offset) {
  EOperator plain = Kind == 1 ? PlainOperator(AssignOp, nullptr) : op_Unknown;
  if (plain != op_Unknown && Arguments.Count() > 0) {
    TNoltTree_ExprBase* value = Arguments[Arguments.Count() - 1];
    Arguments.Delete(Arguments.Count() - 1);
    // The reading call over the property compiled once, with the index
    // values compiled once more, each into a variable of its own: a native
    // reading routine takes its arguments by address.
    TResVar property = MethodExpr->Compile(offset);
    auto* read = new TNoltTree_InvokeProperty(new TNoltTree_ResVar(property, this), this);
    for (int32_t i = 0; i < Arguments.Count(); ++i) {
      TResVar index;
      Arguments[i]->CompileToTemporary(offset, index, 0);
      read->addArgument(new TNoltTree_ResVar(index, Arguments[i]));
    }
    // "/=" divides as the property's type does: a float property is not
    // cut to an integer quotient.
    TNoltType* readType = read->GetResultType();
    plain = PlainOperator(AssignOp, readType ? readType : value ? value->GetResultType() : nullptr);
    auto* combined = new TNoltTree_Operator(plain, this);
    combined->setLeft(read);
    combined->setRight(value);
    addArgument(combined);
  }
  return TNoltTree_Invoke::Compile(offset);
}
