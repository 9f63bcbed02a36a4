// Stand-ins for the desktop tools the IDE's Associate Scripts runs: each
// notes its name and arguments in "$XDG_DATA_HOME/desktop_tools.log" and
// exits with the code in "<tool>.exit" beside it (0 without one).
#pragma once

#include <filesystem>
#include <fstream>

inline void WriteRecordingDesktopTools(const std::filesystem::path& Folder) {
  std::filesystem::create_directories(Folder);
  for (const char* tool : {"xdg-mime", "update-mime-database"}) {
    const std::filesystem::path file = Folder / tool;
    std::ofstream(file) << "#!/bin/sh\necho \"" << tool << " $*\" >> \"$XDG_DATA_HOME/desktop_tools.log\"\n"
                        << "exit $(cat \"$0.exit\" 2>/dev/null || echo 0)\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  }
}
