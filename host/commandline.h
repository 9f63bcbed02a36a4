// The program's command line. An argument is the option called name when it
// is "-name", "--name" or "--name=value"; names are case-sensitive. Options
// are looked up from the last argument to the first, so a repeated option's
// last occurrence counts. The last argument is also read by position: the
// script file, or the output file of a dump.
#pragma once

#include <string>

#include "core/base.h"

class TCommandLine {
public:
  TCommandLine() = default;
  // The arguments without the program's own name.
  explicit TCommandLine(TStringArray arguments) : FArguments(std::move(arguments)) {}

  bool Has(const std::string& name) const { return Find(name) >= 0; }
  // "--name=value" gives the text after the first "=", "--name" the empty
  // text; "-name" gives the following argument unless that begins with "-".
  std::string Value(const std::string& name) const;
  // Empty when there are no arguments.
  std::string LastArgument() const { return FArguments.empty() ? "" : FArguments.back(); }
  const TStringArray& Arguments() const { return FArguments; }

private:
  // Index of the last argument that is the option, -1 when none is.
  int Find(const std::string& name) const;

  TStringArray FArguments;
};

// The process's command line, set once by the program entry before any
// other thread starts; read by whoever looks at options ("silent", ...).
const TCommandLine& ProgramCommandLine();
void SetProgramCommandLine(TCommandLine commandLine);
