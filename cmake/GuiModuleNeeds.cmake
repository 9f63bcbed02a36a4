# cmake -DNM=nm -DMODULE=libtavik_gui.so -DOUTPUT=needs.ld -P GuiModuleNeeds.cmake
#   Writes a linker script that names (EXTERN) every unversioned symbol the
#   GUI library leaves undefined: the program's own code it takes from the
#   executable, which the executable's link must then keep although nothing
#   of its own may call it. Versioned symbols (Qt, the C and C++ runtimes)
#   come from the library's own dependencies. The file changes only when
#   the list does, so that the executable is linked again only then.
execute_process(COMMAND ${NM} -u ${MODULE} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} -u ${MODULE} failed")
endif()
string(REGEX MATCHALL "[ ]U [^@\n]+\n" entries "${listing}")
set(text "EXTERN(\n")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^[ ]U ([^\n]+)\n$" "  \\1\n" line "${entry}")
  string(APPEND text "${line}")
endforeach()
string(APPEND text ")\n")
file(WRITE ${OUTPUT}.new "${text}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
