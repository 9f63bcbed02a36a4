// The bracketed list [a, b, lo..hi]: a dynamic or static array, a set or a
// record value, by the type the context expects or, without one, by the
// element types. Folds to a constant when every element is constant.
#pragma once

#include "engine/compiler/nltree.h"

class TNoltTree_Range;

class TNoltTree_OpenArray : public TNoltTree_DestExprBase {
public:
  using TNoltTree_DestExprBase::TNoltTree_DestExprBase;
  ~TNoltTree_OpenArray() override;

  TNoltTree_OpenArray* AsOpenArray() override { return this; }

  int32_t CastState = 0;  // 0 unknown, 1 cannot be built as ToType, 2 can
  int32_t InvalidIndex = -1;
  TNoltType* ToType = nullptr;
  // Expression nodes, range nodes, or bare base nodes for skipped places.
  TNoltStatementList Values{nullptr, dpAccept, false};
  struct {
    int64_t Lo = 0;
    int64_t Hi = -1;
  } Range;  // index range of the constant elements; Lo -1 when unknown

  virtual void setToType(TNoltType* t);
  virtual int32_t addValue(TNoltTree_Base* node);
  virtual bool canCast();

  // Whether the elements fit t without changing the node (overload choice);
  // strictCount: a record needs exactly as many elements as fields.
  static bool CanCastTo(TNoltTree_OpenArray* node, TNoltType* t, bool strictCount);

  // For "x in [...]": rewrite into a constant set of bytes, characters or
  // the elements' enumeration when every element allows it.
  bool ToByteSet();
  bool ToCharSet();
  bool ToEnumSet();

  void DeleteChild(TNoltTree_Base* node) override;
  TNoltTree_Base* setExpectedType(TNoltType* t) override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
  void ClearCache() override;
  bool isConstant() override;
  TNoltType* GetResultType() override;
  TNoltGlobalVar* Evaluate() override;

private:
  TNoltType* ElementTypeOf(int32_t index);
  // The constant values of all elements (ranges expanded) when each is a
  // constant whose base type passes accept; false otherwise.
  bool ConstantOrdinals(bool (*accept)(ENoltBaseType), std::vector<int64_t>& values, bool& allOf,
                        ENoltBaseType exact, TNoltType*& firstType);
  bool ToSmallSet(bool (*accept)(ENoltBaseType), ENoltBaseType elementBase);
  void FillConstant(TNoltGlobalVar* value);
  void FillCompiled(const TResVar& result, int32_t& offset);
  void AddRangeCompiled(const TResVar& result, TNoltTree_Range* range, int32_t& offset);
};
