// The program's compiler: the engine's compiler with the program's base
// sets, a dump mode that records every declaration for
// code insight, the helpers the bindings and plugins declare with, and no
// compile without libffi (scripts of the program declare native imports, and
// a compile that succeeded but could not run them would fail later and
// further from the cause).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base.h"
#include "engine/foundation/nlffiwrappers.h"
#include "engine/compiler/nlcompiler.h"
#include "engine/types/nlvartypes_pointer.h"

// A native class as the script library declares it; its parent decides which
// script class types accept values of which.
struct TNativeClass {
  std::string Name;
  const TNativeClass* Parent = nullptr;
  // True for this class itself and for every class below ancestor.
  bool InheritsFrom(const TNativeClass* ancestor) const;
};

// The script type of pointers to instances of a native class: strict like
// any class type, but a variable of it also accepts an instance of a class
// derived from its own.
class TClassPointer : public TNoltType_StrictPointer {
public:
  using TNoltType_StrictPointer::TNoltType_StrictPointer;

  const TNativeClass* NativeClass = nullptr;

  TNoltType* Clone(bool deepCopy) override;
  // A class's own member may shadow its parent's of the same name (its
  // Create, an overridden Seek); only its own list refuses a second one.
  void addSubDeclaration(TNoltDeclaration* decl) override;
  using TNoltType_StrictPointer::ResultType;
  TNoltType* ResultType(EOperator op, TNoltType* right, EEvalFlags flags) override;
};

class TScriptCompiler : public TNoltCompiler {
public:
  // What script source the program queues starts with: the settings every
  // such source is written for, whatever the script set.
  static constexpr const char* DelayedCodePrefix =
      "{$ASSERTIONS ON}{$BOOLEVAL ON}{$CONSTADDRESS ON}{$RANGECHECKS ON}{$AUTOINVOKE OFF}{$LOOSESEMICOLON OFF}"
      "{$EXTENDEDSYNTAX OFF}{$HINTS OFF}";

  TScriptCompiler(std::string text, std::string fileName);
  // Dump mode: a compiler over no text that records every declaration made
  // through it, for code insight.
  struct TDumpMode {};
  explicit TScriptCompiler(TDumpMode);

  // The section the bindings record their next declarations under; a
  // declaration recorded while it is empty sets it to "!Tavik".
  std::string DumpSection;
  // Set once the script's event lists and their runners are declared
  // (host/scriptevents).
  bool ScriptEventsDeclared = false;

  struct TDumpItem {
    std::string Section;
    std::string Text;
  };
  bool InDumpMode() const { return FDumpItems != nullptr; }
  // Runs declare at once when now is set, else at the first lookup of name.
  void DeclareNowOrOnFirstUse(std::string_view name, bool now, std::function<void()> declare) {
    if (now) declare();
    else Pending().Add(name, std::move(declare));
  }
  // In declaration order; empty outside dump mode.
  const std::vector<TDumpItem>& DumpItems() const;

  // Variables are recorded as "var Name: " and their type text.
  using TNoltCompiler::addGlobalVar;
  TNoltGlobalVar* addGlobalVar(ENoltBaseType baseType, void* value, const std::string& name);
  TNoltGlobalVar* addGlobalVar(const std::string& typeText, const std::string& valueText, const std::string& name);
  TNoltGlobalVar* addGlobalVar(const std::string& typeText, void* value, const std::string& name);
  // A variable with its own storage holding value; an AnsiString value is
  // recorded as a String.
  template <typename T>
  TNoltGlobalVar* addGlobalValue(ENoltBaseType baseType, const T& value, const std::string& name) {
    TNoltGlobalVar* var = TNoltCompiler::addGlobalVar(baseType, nullptr, name);
    var->Value<T>() = value;
    RecordVar(name, baseType == ntAnsiString ? "String" : BaseTypeText(baseType));
    return var;
  }

  // Native routine by header; recorded as the header with " external;".
  TNoltGlobalVar* addGlobalFunc(const std::string& header, void* value);
  // A native routine bound to data (entry 0 of every call); recorded as
  // addGlobalFunc records.
  using TNoltCompiler::addGlobalMethod;
  TNoltGlobalVar* addGlobalMethod(const std::string& header, void* code, void* data);
  // Recorded as "type Name = " and the type's own name, before it is
  // declared; a type without a name is not recorded.
  TNoltType* addGlobalType(TNoltType* type, const std::string& name, bool keepNumber = true);

  const std::string& ScriptText() const { return FText; }
  const std::string& ScriptFile() const { return FFileName; }

  // Raises "ERROR: libffi is missing or incompatible" before any parsing
  // when the libffi binding is not loaded; else compiles the script text.
  void Compile();

  // Declares the script class type name for a native class, below parent
  // (the plain Pointer type or a class declared here before). Raises the
  // engine's "Unknown declaration" or "Pointer type expected".
  TClassPointer* addClass(const std::string& name, const std::string& parent, const TNativeClass* nativeClass);
  // One more overload, implemented natively, of the existing overloaded
  // routine name; paramPasses holds an EParameterPassing per parameter, an
  // empty resultType makes a procedure.
  void addMagic(const std::string& name, const TStringArray& paramTypes, const TIntegerArray& paramPasses,
                const std::string& resultType, void* native);

  // Declares name = typeText as a type-block declaration would.
  TNoltType* addGlobalType(const std::string& typeText, const std::string& name);
  // A native routine of the C calling convention, called through a libffi
  // wrapper that lives as long as the compiler.
  TNoltGlobalVar* addPluginFunction(const std::string& header, void* address, TFFIABI abi);
  // Script source read at the current point of the compilation, as if it
  // stood there (a plugin's code at its LOADLIB directive).
  void addPluginCode(const std::string& code);

  // Compiles a script-source routine at once: Header, a line feed and the
  // body lines, read under the document name "!" + header. Returns the
  // routine's declaration.
  TNoltGlobalVar* addGlobalFuncLines(const std::string& header, const TStringArray& body);
  // Properties of a type, implemented natively: the getter declares
  // "property Obj.Name: Typ;", the setter "property Obj.Name(Value: Typ);".
  // Either may be nil.
  void addProperty(const std::string& obj, const std::string& name, const std::string& typ, void* getter,
                   void* setter);
  // The same with index parameters: "property Obj.Name(Params):Typ;" and
  // "property Obj.Name(Params; Value: Typ);".
  void addPropertyIndexed(const std::string& obj, const std::string& name, const std::string& params,
                          const std::string& typ, void* getter, void* setter);
  // "function Obj.Create" + params + ": Obj;static;", overloaded when asked.
  TNoltGlobalVar* addClassConstructor(const std::string& obj, const std::string& params, void* native,
                                      bool isOverload);
  // A method type native code can call: "native(type " + text + ", ffi_"
  // and the convention's name + ")".
  TNoltType* addCallbackType(const std::string& text, const std::string& name, TFFIABI abi);
  // addGlobalType of the lines joined with line feeds.
  TNoltType* addGlobalTypeLines(const TStringArray& lines, const std::string& name);
  // Recorded under fileName (not the current section) unless that is empty
  // or a hidden "!" name; then queued as the engine does.
  TNoltTree_Base* addDelayedCode(const std::string& code, const std::string& fileName, bool afterMain,
                                 bool isGlobal);
  // Script source compiled after the main program by every compile, with
  // the settings of DelayedCodePrefix; fileName is its document name.
  TNoltTree_Base* addDelayedCodeLines(const TStringArray& lines, const std::string& fileName);

  // Owns a libffi import wrapper among the compiler's managed declarations.
  class TManagedImportClosure;

  // Keeps what registered rows refer to (their copied texts) as long as the
  // compiler lives.
  void Keep(std::shared_ptr<const void> kept) { FKept.push_back(std::move(kept)); }

private:
  std::string FText;
  std::string FFileName;
  std::unique_ptr<std::vector<TDumpItem>> FDumpItems;
  std::vector<std::shared_ptr<const void>> FKept;

  // The program's base sets in place of the engine's; the program's script
  // library declares what scripts get for variants and files.
  void InitBaseMath() override;
  void InitBaseString() override;
  void InitBaseDateTime() override;
  void InitBaseVariant() override {}
  void InitBaseFile() override {}
  // A declared or base type of that name, nil when there is none.
  TNoltType* FindType(const std::string& name);
  TNoltType* MagicType(const std::string& text);
  // "UInt32" for ntUInt32.
  static std::string BaseTypeText(ENoltBaseType baseType);
  void RecordVar(const std::string& name, const std::string& typeText);
  // Records a declaration text for a declaration dump, under DumpSection
  // (or section when given); nothing outside dump mode.
  void Record(const std::string& text, const std::string& section = "");
  // What a dump lists of the engine's own declarations that have no header
  // of their own: base type names, low-level and built-in routines.
  void RecordBaseItems();
};
