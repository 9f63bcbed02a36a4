#include "host/commandline.h"

namespace {

TCommandLine TheCommandLine;

bool IsOption(const std::string& argument, const std::string& name) {
  if (argument.size() >= 2 && argument[0] == '-' && argument[1] == '-') {
    if (argument.compare(2, name.size(), name) != 0) return false;
    size_t end = 2 + name.size();
    return argument.size() == end || argument[end] == '=';
  }
  return argument.size() == name.size() + 1 && argument[0] == '-' && argument.compare(1, name.size(), name) == 0;
}

}  // namespace

int TCommandLine::Find(const std::string& name) const {
  for (int i = static_cast<int>(FArguments.size()) - 1; i >= 0; i--)
    if (IsOption(FArguments[static_cast<size_t>(i)], name)) return i;
  return -1;
}

std::string TCommandLine::Value(const std::string& name) const {
  int i = Find(name);
  if (i < 0) return "";
  const std::string& argument = FArguments[static_cast<size_t>(i)];
  if (argument.compare(0, 2, "--") == 0) {
    size_t eq = argument.find('=');
    return eq == std::string::npos ? "" : argument.substr(eq + 1);
  }
  size_t next = static_cast<size_t>(i) + 1;
  if (next < FArguments.size() && (FArguments[next].empty() || FArguments[next][0] != '-')) return FArguments[next];
  return "";
}

const TCommandLine& ProgramCommandLine() { return TheCommandLine; }

void SetProgramCommandLine(TCommandLine commandLine) { TheCommandLine = std::move(commandLine); }
