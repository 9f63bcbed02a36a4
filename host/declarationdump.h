// The declaration dumps code insight reads: the whole script library as one
// entry per section ("name=" then each declaration and a line feed, then a
// NUL byte), and a plugin's declaration lines.
#pragma once

#include <string>
#include <vector>

#include "core/base.h"
#include "host/scriptcompiler.h"

// Sections in the order each first occurs, matched without regard to case;
// an entry keeps the spelling of its section's latest item.
std::string CompilerDumpBytes(const std::vector<TScriptCompiler::TDumpItem>& items);
// Each line followed by a line feed.
std::string PluginDumpBytes(const TStringArray& lines);
// Creates or overwrites the file; raises when it cannot be written.
void WriteDumpFile(const std::string& fileName, const std::string& bytes);

// The --dumpplugin mode: the plugin's declaration lines into fileName. The
// plugin stays loaded and attached until the process ends.
void DumpPlugin(const std::string& plugin, const std::string& fileName);
