/*
 * Gives scripts their basic vocabulary: compiler defines, common scalar, array and geometry types,
 * the "in" and "*" operators, access to TBaseClass objects, and the typed array routines. Each
 * table entry pairs a script declaration text with a small lambda that forwards to the core or
 * geometry code, so the text and the lambda's parameter types must be changed together. ImportBase
 * declares the tables in a fixed order, because the later ones use type names from the earlier
 * ones. The output routines sit in a table of their own, which other code can also fetch.
 */
#include "bindings/import_base.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "bindings/geometry_values.h"
#include "bindings/imports.h"
#include "core/vartype_ordarray.h"
#include "core/vartype_string.h"
#include "geometry/boxarray.h"
#include "geometry/pointarray.h"
#include "geometry/pointarray_setops.h"
#include "geometry/quad.h"
#include "geometry/triangle.h"
#include "host/scripthooks.h"

namespace {

// One body for the four mixes of 32-bit and 64-bit operands. It scans from the front and stops at
// the first match; an empty array gives false.
template <class L, class E>
bool InArray(L left, const std::vector<E>& right) {
  // Both sides are widened to 64 bits before comparing. Narrowing instead would make 4294967297
  // match a 1 in an Int32 array, since its low 32 bits are 1. The braces make the compiler reject
  // element types that do not fit an Int64.
  return std::any_of(right.begin(), right.end(), [left](E e) { return int64_t{e} == int64_t{left}; });
}

// Compares single bytes, so it is case-sensitive, and an empty string contains nothing. Searching
// for the char directly avoids building a one-character string as the array operator below does.
bool CharIn(char c, const std::string& s) { return s.find(c) != std::string::npos; }

// A toolchain define of the compiler's name and version, major then minor
// and patch with two digits each: GCC120200 for 12.2.0.
std::string ToolchainDefine() {
  // Room for fifteen characters and the terminator; a version such as 120200 needs seven bytes,
  // and snprintf never writes past the size it is given.
  char digits[16];
  // The padding keeps versions apart and in numeric order: without it 1.22.0 and 12.2.0 would both
  // read 1220. The major number is not padded, so 9.4.0 gives 90400. The values are those of the
  // compiler that built this file, not of the machine a script runs on.
  std::snprintf(digits, sizeof digits, "%d%02d%02d", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
  return std::string("GCC") + digits;
}

// Both texts end in override, so they replace routines of the same name, which must already be
// declared when this table is. It stands outside ImportBase because the accessor below hands it
// out too.
const TDeclaration OutputRoutines[] = {
    Func<"procedure _Write(S: String); override", [](const std::string& s) { DebugWrite(s); }>(),
    Func<"procedure _WriteLn; override", [] { OutputLine(""); }>(),
};

}  // namespace

// A view of the table itself, not a copy; the table has static storage, so the span stays valid
// after the call.
std::span<const TDeclaration> OutputRoutineDeclarations() { return OutputRoutines; }

// Builds the two defines that depend on the build, then declares four tables in turn. Names such
// as TStringArray, TIntegerArray and TSingleArray are used here but not declared here, so they
// must be known to the compiler beforehand.
void ImportBase(TTavikScript& script) {
  // Static because the define below is given only a character pointer: the text behind it stays
  // valid after this function returns, and later calls reuse it.
  static const std::string commit = std::string("TAVIKCOMMIT_") + TavikCommit();
  static const std::string toolchain = ToolchainDefine();
  // Rebuilt on each call and not constexpr like the tables below, since two entries take pointers
  // to strings made at run time. CPU64 and LINUX are set unconditionally, with no test of the
  // platform.
  const TDeclaration defines[] = {
      Define("TAVIK2000"), Define("TAVIKMAJOR2000"), Define(commit.c_str()),
      Define(toolchain.c_str()), Define("CPU64"), Define("LINUX"),
  };
  // An element type comes before the arrays made of it: TPoint, then TPointArray, then
  // T2DPointArray. The records given with a native type, such as TBox, are read by native code
  // under that type, so their fields must stay in step with it.
  static constexpr TDeclaration table[] = {
      Type("Byte", "UInt8"),
      Type("Integer", "Int32"),
      Type("TColor", "Int32"),
      Type("TColorArray", "array of TColor"),
      Type("T2DStringArray", "array of TStringArray"),
      Type("T2DIntegerArray", "array of TIntegerArray"),
      Type("TInt64Array", "array of Int64"),
      Type("TByteArray", "array of Byte"),
      Type("TPointerArray", "array of Pointer"),
      Type<TPoint>("TPoint", "record X, Y: Integer; end"),
      Type("TPointArray", "array of TPoint"),
      Type("T2DPointArray", "array of TPointArray"),
      Type<TTriangle>("TTriangle", "record A, B, C: TPoint; end;"),
      Type("TTriangleArray", "array of TTriangle"),
      Type<TQuad>("TQuad", "record Top, Right, Bottom, Left: TPoint; end;"),
      Type("TQuadArray", "array of TQuad"),
      Type<TBox>("TBox", "record X1, Y1, X2, Y2: Integer; end"),
      Type("TBoxArray", "array of TBox"),
      Type("TSingleMatrix", "array of TSingleArray"),
      Type("TDoubleMatrix", "array of TDoubleArray"),
      Type("TByteMatrix", "array of TByteArray"),
      Type("TIntegerMatrix", "array of TIntegerArray"),
      Type("TBooleanMatrix", "array of TBooleanArray"),
      Type<TSize>("TSize", "record Width, Height: Integer; end"),
      Type("EComparator", "(__LT__, __GT__, __EQ__, __LE__, __GE__, __NE__)"),

      Func<"operator in(Left: Int32; Right: array of Int32): Boolean",
           [](int32_t l, const TIntegerArray& r) { return InArray(l, r); }>(),
      Func<"operator in(Left: Int32; Right: array of Int64): Boolean",
           [](int32_t l, const TInt64Array& r) { return InArray(l, r); }>(),
      Func<"operator in(Left: Int64; Right: array of Int32): Boolean",
           [](int64_t l, const TIntegerArray& r) { return InArray(l, r); }>(),
      Func<"operator in(Left: Int64; Right: array of Int64): Boolean",
           [](int64_t l, const TInt64Array& r) { return InArray(l, r); }>(),
      Func<"operator *(Left: String; Right: Integer): String",
           [](const std::string& l, int32_t r) { return StringRepeat(l, r); }>(),
      Func<"operator in(Left: String; Right: String): Boolean",
           [](const std::string& l, const std::string& r) { return StringIn(l, r); }>(),
      Func<"operator in(Left: String; Right: array of String): Boolean",
           [](const std::string& l, const TStringArray& r) { return StringIn(l, r); }>(),
      Func<"operator *(Left: Char; Right: Integer): String",
           [](char l, int32_t r) { return StringRepeat(std::string(1, l), r); }>(),
      Func<"operator in(Left: Char; Right: String): Boolean", [](char l, const std::string& r) { return CharIn(l, r); }>(),
      Func<"operator in(Left: Char; Right: array of String): Boolean",
           [](char l, const TStringArray& r) { return StringIn(std::string(1, l), r); }>(),

      Section(""),
      Type("TBaseClass", "type Pointer"),
      Func<"procedure TBaseClass.Free;", [](TTavikBaseClass*& self) {
        // The lambda receives the script's variable by reference, which is what lets Free clear
        // it. Deleting a null pointer does nothing, so Free on a nil variable has no effect.
        delete self;
        // With the variable at nil, a second Free through it does nothing. Only this variable is
        // cleared: another one holding the same pointer keeps the old address.
        self = nullptr;
      }>(),
      Property<"TBaseClass", "Name", "String", [](TTavikBaseClass* self) { return self->Name; },
               [](TTavikBaseClass* self, const std::string& value) { self->Name = value; }>(),
      Property<"TBaseClass", "FreeOnTerminate", "Boolean", [](TTavikBaseClass* self) { return self->FreeOnTerminate; },
               [](TTavikBaseClass* self, bool value) { self->FreeOnTerminate = value; }>(),
  };
  // One name repeats for several element types, and the parameter text tells the entries apart; an
  // empty result text marks a procedure, as with the sorts that change their array in place.
  // _ArraySum gives Int64 even for Integer arrays: 2000000000 twice makes 4000000000, above the
  // Int32 limit of 2147483647. For points the value and the array swap places on the way to
  // IndexOf and IndicesOf. The set macro yields four entries per operation, with the integer
  // versions pasted as ArrayIntersection and the point and box versions calling plain
  // Intersection.
  static constexpr TDeclaration magic[] = {
      Magic<"_ArrayMin", "TIntegerArray", "Integer", [](const TIntegerArray& a) { return ArrayMin(a); }>(),
      Magic<"_ArrayMin", "TInt64Array", "Int64", [](const TInt64Array& a) { return ArrayMin(a); }>(),
      Magic<"_ArrayMax", "TIntegerArray", "Integer", [](const TIntegerArray& a) { return ArrayMax(a); }>(),
      Magic<"_ArrayMax", "TInt64Array", "Int64", [](const TInt64Array& a) { return ArrayMax(a); }>(),
      Magic<"_ArraySum", "TIntegerArray", "Int64", [](const TIntegerArray& a) { return ArraySum(a); }>(),
      Magic<"_ArraySum", "TInt64Array", "Int64", [](const TInt64Array& a) { return ArraySum(a); }>(),
      Magic<"_ArraySort", "TIntegerArray", "", [](TIntegerArray& a) { ArraySort(a); }>(),
      Magic<"_ArraySort", "TInt64Array", "", [](TInt64Array& a) { ArraySort(a); }>(),
      Magic<"_ArraySort", "TSingleArray", "", [](TSingleArray& a) { ArraySort(a); }>(),
      Magic<"_ArraySort", "TDoubleArray", "", [](TDoubleArray& a) { ArraySort(a); }>(),
      Magic<"_ArraySort", "TStringArray", "", [](TStringArray& a) { StringArraySort(a); }>(),
      Magic<"_ArrayUnique", "TIntegerArray", "TIntegerArray", [](const TIntegerArray& a) { return ArrayUnique(a); }>(),
      Magic<"_ArrayUnique", "TInt64Array", "TInt64Array", [](const TInt64Array& a) { return ArrayUnique(a); }>(),
      Magic<"_ArrayUnique", "TSingleArray", "TSingleArray", [](const TSingleArray& a) { return ArrayUnique(a); }>(),
      Magic<"_ArrayUnique", "TDoubleArray", "TDoubleArray", [](const TDoubleArray& a) { return ArrayUnique(a); }>(),
      Magic<"_ArrayUnique", "TStringArray", "TStringArray",
            [](const TStringArray& a) { return StringArrayUnique(a); }>(),
      Magic<"_ArrayUnique", "TPointArray", "TPointArray", [](const TPointArray& a) { return Unique(a); }>(),
      Magic<"_ArrayUnique", "TBoxArray", "TBoxArray", [](const TBoxArray& a) { return Unique(a); }>(),
      Magic<"_ArrayIndexOf", "Integer, TIntegerArray", "Integer",
            [](int32_t v, const TIntegerArray& a) { return ArrayIndexOf(v, a); }>(),
      Magic<"_ArrayIndexOf", "String, TStringArray", "Integer",
            [](const std::string& v, const TStringArray& a) { return StringArrayIndexOf(v, a); }>(),
      Magic<"_ArrayIndexOf", "TPoint, TPointArray", "Integer",
            [](TPoint v, const TPointArray& a) { return IndexOf(a, v); }>(),
      Magic<"_ArrayIndicesOf", "Integer, TIntegerArray", "TIntegerArray",
            [](int32_t v, const TIntegerArray& a) { return ArrayIndicesOf(v, a); }>(),
      Magic<"_ArrayIndicesOf", "String, TStringArray", "TIntegerArray",
            [](const std::string& v, const TStringArray& a) { return StringArrayIndicesOf(v, a); }>(),
      Magic<"_ArrayIndicesOf", "TPoint, TPointArray", "TIntegerArray",
            [](TPoint v, const TPointArray& a) { return IndicesOf(a, v); }>(),
#define TAVIK_SET_MAGIC(name, op)                                                                              \
  Magic<name, "TIntegerArray, TIntegerArray", "TIntegerArray",                                                  \
        [](const TIntegerArray& a, const TIntegerArray& b) { return Array##op(a, b); }>(),                      \
      Magic<name, "TInt64Array, TInt64Array", "TInt64Array",                                                    \
            [](const TInt64Array& a, const TInt64Array& b) { return Array##op(a, b); }>(),                      \
      Magic<name, "TPointArray, TPointArray", "TPointArray",                                                    \
            [](const TPointArray& a, const TPointArray& b) { return op(a, b); }>(),                             \
      Magic<name, "TBoxArray, TBoxArray", "TBoxArray", [](const TBoxArray& a, const TBoxArray& b) { return op(a, b); }>(),
      TAVIK_SET_MAGIC("_ArrayIntersection", Intersection)
      TAVIK_SET_MAGIC("_ArrayDifference", Difference)
      TAVIK_SET_MAGIC("_ArraySymDifference", SymDifference)
#undef TAVIK_SET_MAGIC
  };
  // The array is local to this call, but the two built strings it points to are static.
  Declare(script, defines);
  // Has to precede the magic table, whose texts name TInt64Array, TPointArray and TBoxArray.
  Declare(script, table);
  Declare(script, OutputRoutines);
  // Last, when every array type named in its parameter and result texts has been declared.
  Declare(script, magic);
}
