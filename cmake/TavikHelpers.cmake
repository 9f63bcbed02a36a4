# tavik_add_library(NAME [DEPS lib...])
#   A static library of every .cpp file in the calling folder.
function(tavik_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# tavik_add_unit_tests(LIBS lib... [X11] [LABELS label...])
#   One GoogleTest executable and one ctest test per *_test.cpp file in the
#   calling folder. X11 marks tests that need the Xvfb display ./test starts;
#   they are skipped when no DISPLAY is set, and run one at a time because
#   they share the pointer and the keyboard focus. Each test gets its source
#   folder as TAVIK_TEST_SOURCE_DIR, for fixtures beside it (__FILE__ may be
#   a path relative to the build folder, e.g. under a compiler cache).
function(tavik_add_unit_tests)
  cmake_parse_arguments(ARG "X11" "" "LIBS;LABELS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix ${rel})
  foreach(src IN LISTS test_sources)
    get_filename_component(stem ${src} NAME_WE)
    set(target test_${prefix}_${stem})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${target} PRIVATE TAVIK_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    add_test(NAME ${prefix}/${stem} COMMAND ${target})
    set(labels ${prefix} ${ARG_LABELS})
    set_tests_properties(${prefix}/${stem} PROPERTIES TIMEOUT 300)
    if(ARG_X11)
      list(APPEND labels x11)
      set_tests_properties(${prefix}/${stem} PROPERTIES RESOURCE_LOCK x11_display)
    endif()
    set_tests_properties(${prefix}/${stem} PROPERTIES LABELS "${labels}")
  endforeach()
endfunction()

# tavik_add_benchmark(NAME SOURCES src... LIBS lib...)
#   A Google Benchmark executable, part of the "benchmarks" target.
function(tavik_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  add_dependencies(benchmarks ${name})
endfunction()
