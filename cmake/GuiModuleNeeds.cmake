# cmake -DNM=nm -DMODULE=libtavik_gui.so -DEXTERN=needs.ld -DEXPORTS=exports.list -P GuiModuleNeeds.cmake
#   What the executable must do for the GUI library, from the library's
#   unversioned dynamic symbols (versioned ones are Qt's and the C and C++
#   runtimes', which come from the library's own dependencies):
#   EXTERN, a linker script naming every symbol the library leaves undefined:
#     the program's own code it takes from the executable, which the
#     executable's link must keep although nothing of its own may call it.
#   EXPORTS, a dynamic list of those and of every symbol the library defines
#     weakly (inline functions' statics, template statics, vtables): the
#     executable exports what it has of them, so that the library binds to
#     the executable's one copy, and nothing else.
#   FOREIGN, when given, is a regular expression for the unversioned symbols
#   of the library's own dependencies (QScintilla has no symbol versions):
#   those come from the dependency, never from the executable.
#   Each file changes only when its list does, so that the executable is
#   linked again only then.
execute_process(COMMAND ${NM} -D ${MODULE} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} -D ${MODULE} failed")
endif()
string(REGEX MATCHALL "[ ][UVWuvw] [^@\n]+\n" entries "${listing}")
set(undefined "")
set(exported "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^[ ]([UVWuvw]) ([^\n]+)\n$" "\\1;\\2" parts "${entry}")
  list(GET parts 0 kind)
  list(GET parts 1 name)
  if(DEFINED FOREIGN AND name MATCHES "${FOREIGN}")
    continue()
  endif()
  if(kind STREQUAL "U")
    string(APPEND undefined "  ${name}\n")
  endif()
  string(APPEND exported "  ${name};\n")
endforeach()

function(write_if_changed file text)
  file(WRITE ${file}.new "${text}")
  file(COPY_FILE ${file}.new ${file} ONLY_IF_DIFFERENT)
  file(REMOVE ${file}.new)
endfunction()
write_if_changed(${EXTERN} "EXTERN(\n${undefined})\n")
write_if_changed(${EXPORTS} "{\n${exported}};\n")
