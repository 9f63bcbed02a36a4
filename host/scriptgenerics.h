// What the generic containers of the script language share: the builder
// that turns lines of script source into methods of a container's record
// type, and the built-in node behind each container name, which reads its
// type arguments in angle brackets and stands for the record type they make.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "engine/compiler/nltree_builtin.h"
#include "engine/types/nlvartypes_method.h"
#include "engine/types/nlvartypes_record.h"

class TNoltCompiler;

struct TGeneratedMethod;

// The record type of one container for one set of type arguments. Its class
// name names the documents its methods are read from; its method table
// names types by letter, which TypeOf resolves.
class TGenericRecordType : public TNoltType_Record {
public:
  TGenericRecordType(TNoltCompilerBase* compiler, TNoltTypeArray typeArguments)
      : TNoltType_Record(compiler), TypeArguments(std::move(typeArguments)) {}
  const TNoltTypeArray TypeArguments;

  virtual const char* ClassName() const = 0;
  virtual std::span<const TGeneratedMethod> Methods() const = 0;
  // Types visible by name inside every generated method.
  virtual std::vector<TNoltType*> ExtraDeclarations() { return {}; }
  // I Int32, B Boolean, S String; the containers add their own letters.
  virtual TNoltType* TypeOf(char letter);
  bool Matches(const TNoltTypeArray& typeArguments) const;
};

// Options a generated method compiles with, whatever the script set: range
// checks, complete boolean evaluation, zeroed memory and extended syntax.
constexpr ECompilerOptionSet GeneratedMethodOptions =
    CompilerOptionBit(coRangeChecks) | CompilerOptionBit(coBoolEval) | CompilerOptionBit(coMemoryInit) |
    CompilerOptionBit(coExtendedSyntax);

class TNoltMethodBuilder {
public:
  struct TParam {
    std::string Name;
    TNoltType* VarType;
    EParameterPassing Kind;
  };

  TNoltMethodBuilder(TGenericRecordType* selfType, std::vector<TNoltType*> extraDeclarations = {});

  TNoltCompiler* const Compiler;
  std::vector<TParam> Parameters;
  // Visible under their own names inside every method built.
  const std::vector<TNoltType*> ExtraDeclarations;
  TNoltType* ResultType = nullptr;  // nil: a procedure
  TGenericRecordType* const SelfType;
  std::string Name;
  std::vector<std::string> Body;
  bool IsProperty = false;
  bool IsOverload = false;

  void AddParam(const std::string& name, TNoltType* varType, EParameterPassing kind);
  // Clears what describes one method; the self type and extra declarations stay.
  void Reset();
  // Compiles the method described now; its body runs inside a frame that
  // raises its errors again at the caller's line.
  void Build(bool autoReset);

private:
  void CompileMethod(TNoltType_MethodOfType* method, const std::string& text);
};

// One row of a container's method table: parameters as "Name: T" entries
// separated by ";", each optionally preceded by "constref " or "out ", with
// T a letter the container maps to a type; Body holds lines apart by "\n".
struct TGeneratedMethod {
  const char* Name;
  bool IsProperty;
  bool IsOverload;
  const char* Params;
  char Result;  // 0: none
  const char* Body;
};

// The built-in behind a container name: constant, read as Name<T, ...>, and
// folded into a type node of the record type it makes.
class TGenericMethod : public TNoltTree_InternalMethod {
public:
  TGenericMethod(TNoltCompilerBase* compiler, const TDocPos* pos);

  // The type argument at index; callers check the count first.
  TNoltType* GetParamType(int32_t index);
  bool isConstant() override { return ConstantState == 2; }
  TNoltTree_Base* FoldConstants(bool doFree) override;
  TNoltGlobalVar* Evaluate() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;

protected:
  // The record type of class T for this node's type arguments (arity of
  // them; the first must support requiredOperators): one made before for
  // the same arguments, else a new one with its methods and "_ToString".
  template <class T>
  TNoltType* ContainerType(int32_t arity, std::initializer_list<EOperator> requiredOperators = {}) {
    if (ResultType != nullptr) return ResultType;
    ExpectTypeArguments(arity);
    TNoltTypeArray arguments;
    for (int32_t i = 0; i < arity; ++i) arguments.push_back(GetParamType(i));
    if (requiredOperators.size() > 0) RequireOperators(Compiler, requiredOperators, arguments[0], Pos);
    for (T* existing : Compiler->GlobalDeclarations->template GetByClass<T>(cpNone))
      if (existing->Matches(arguments)) return ResultType = existing;
    auto* type = new T(Compiler, arguments);
    ResultType = type;
    Generate(type);
    return ResultType;
  }

private:
  // Raises "Wrong number of parameters found, expected %d" unless exactly
  // count type arguments were given.
  void ExpectTypeArguments(int32_t count);
  // Declares the type among the globals (without a name), builds each row
  // of its methods with one builder, then adds its "_ToString".
  void Generate(TGenericRecordType* type);
  // ToString, ToStr, Write and WriteLn of a container value call its own
  // ToString method.
  void AddToString(TGenericRecordType* type);
};

// Whether two type arguments name the same type.
bool SameTypeArgument(TNoltType* a, TNoltType* b);
// The first dynamic array of element among the globals, else a new unnamed one.
TNoltType* ArrayTypeOf(TNoltCompilerBase* compiler, TNoltType* element);
