// Generates a whole program of many small routines, the shape of a large
// automation script: records and record constants, for loops, if chains and
// case statements, and a main block calling every routine. About nine lines
// per routine, so 1,100 routines give roughly 10,000 lines.
#pragma once

#include <string>

inline std::string GenerateProgram(int routines) {
  std::string text =
      "type\n"
      "  TItem = record\n"
      "    Id: Int32;\n"
      "    Weight: Double;\n"
      "    Name: string;\n"
      "  end;\n"
      "const\n"
      "  Base: TItem = [1, 2.5, 'base'];\n"
      "var\n"
      "  Total: Int64;\n\n";
  for (int r = 0; r < routines; ++r) {
    const std::string n = std::to_string(r);
    switch (r % 3) {
      case 0:
        text += "function Sum" + n + "(Count: Int32): Int64;\nvar i: Int32;\nbegin\n  Result := 0;\n"
                "  for i := 1 to Count do\n    if i mod 3 = 0 then Result := Result + i * " + n +
                "\n    else Result := Result - 1;\nend;\n\n";
        break;
      case 1:
        text += "function Kind" + n + "(Value: Int32): string;\nbegin\n  case Value mod 4 of\n"
                "    0: Result := 'zero';\n    1, 2: Result := 'small" + n + "';\n  else\n"
                "    Result := 'other';\n  end;\nend;\n\n";
        break;
      default:
        text += "function Item" + n + "(Scale: Double): TItem;\nconst\n  Local: TItem = [" + n +
                ", 1.5, 'item" + n + "'];\nbegin\n  Result := Local;\n"
                "  Result.Weight := Result.Weight * Scale + Base.Weight;\nend;\n\n";
        break;
    }
  }
  text += "begin\n  Total := 0;\n";
  for (int r = 0; r < routines; ++r) {
    const std::string n = std::to_string(r);
    switch (r % 3) {
      case 0: text += "  Total := Total + Sum" + n + "(10);\n"; break;
      case 1: text += "  Total := Total + Length(Kind" + n + "(" + n + "));\n"; break;
      default: text += "  Total := Total + Item" + n + "(2).Id;\n"; break;
    }
  }
  return text + "end.\n";
}
