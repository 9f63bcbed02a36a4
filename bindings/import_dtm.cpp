#include "bindings/binding.h"
#include "bindings/finder_values.h"
#include "bindings/imports.h"

// Every routine works on the script's own record (Self is var): the native
// edits a copy that is written back.
void ImportDTM(TTavikScript& script) {
  static constexpr TDeclaration table[] = {
      Type<TDTMPoint>("TDTMPoint",
                      "record\n  X, Y: Integer;\n  Color: Integer;\n  Tolerance: Single;\n  AreaSize: Integer;\nend;"),
      Type("TDTMPointArray", "array of TDTMPoint"),
      Type<TDTM>("TDTM", "record Points: TDTMPointArray; end;"),

      Func<"procedure TDTM.FromString(Str: String)", [](TDTM& dtm, const std::string& s) { dtm.FromString(s); }>(),
      // The form the DTM editor prints, to be pasted into a script.
      Func<"function TDTM.CreateFromString(Str: String): TDTM; static;",
           [](const std::string& s) {
             TDTM dtm;
             dtm.FromString(s);
             return dtm;
           }>(),
      Func<"function TDTM.ToString: String", [](const TDTM& dtm) { return dtm.ToString(); }>(),
      Func<"function TDTM.PointCount: Integer", [](const TDTM& dtm) { return dtm.PointCount(); }>(),
      Func<"procedure TDTM.AddPoint(Point: TDTMPoint); overload", [](TDTM& dtm, TDTMPoint p) { dtm.AddPoint(p); }>(),
      Func<"procedure TDTM.AddPoint(X, Y, Color, Tolerance, AreaSize: Integer); overload",
           [](TDTM& dtm, int32_t x, int32_t y, int32_t color, int32_t tolerance, int32_t area) {
             dtm.AddPoint(x, y, color, tolerance, area);
           }>(),
      Func<"procedure TDTM.DeletePoints", [](TDTM& dtm) { dtm.DeletePoints(); }>(),
      Func<"procedure TDTM.DeletePoint(Index: Integer);", [](TDTM& dtm, int32_t i) { dtm.DeletePoint(i); }>(),
      Func<"procedure TDTM.MovePoint(AFrom, ATo: Integer);",
           [](TDTM& dtm, int32_t from, int32_t to) { dtm.MovePoint(from, to); }>(),
      Func<"procedure TDTM.Normalize;", [](TDTM& dtm) { dtm.Normalize(); }>(),
      Func<"function TDTM.Valid: Boolean;", [](TDTM& dtm) { return dtm.Valid(); }>(),
  };
  Declare(script, table);
}
