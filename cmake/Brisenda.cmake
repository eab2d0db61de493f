# Shared build rules of every folder.

set(BRISENDA_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# A fuzz build instruments all code for coverage, so the fuzzers can steer.
if(BRISENDA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address)
endif()

if(BRISENDA_ASAN)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# brisenda_library(NAME [DEPS lib...]): the static library of the folder NAME;
# sources come from target_sources in the folder's own CMakeLists and its
# sub-areas. DEPS names the lower folders' libraries it may use.
#
# Layering: includes are written from the source root ("net/http/X.h"), but a
# library does not see the source root. It sees an include root of its own
# that holds only its folder, and the include roots of what it links, passed
# on through PUBLIC links. So a folder includes only the folders it links,
# directly or below them, and an include upward fails to compile ("No such
# file or directory"). A lower part that must call upward declares an
# interface the higher part registers.
function(brisenda_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  # An anchor source lets a folder exist before its first class lands.
  set(anchor ${CMAKE_CURRENT_BINARY_DIR}/${name}_anchor.cpp)
  if(NOT EXISTS ${anchor})
    file(WRITE ${anchor} "// anchor of ${name}\n")
  endif()
  add_library(${name} STATIC ${anchor})
  set(root ${CMAKE_BINARY_DIR}/include_roots/${name})
  if(NOT IS_SYMLINK ${root}/${name})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} SYMBOLIC)
  endif()
  target_include_directories(${name} PUBLIC ${root})
  target_compile_options(${name} PRIVATE ${BRISENDA_WARNINGS})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# brisenda_subareas(TARGET area...): adds each sub-area folder that exists.
macro(brisenda_subareas)
  foreach(area ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/CMakeLists.txt)
      add_subdirectory(${area})
    endif()
  endforeach()
endmacro()

# brisenda_test_binary(NAME LIBS...): one GoogleTest binary per folder.
function(brisenda_test_binary name)
  add_executable(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${BRISENDA_WARNINGS})
  target_compile_definitions(${name} PRIVATE
    BRISENDA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    BRISENDA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_link_libraries(${name} PRIVATE ${ARGN} testsupport GTest::gtest GTest::gmock Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# brisenda_sanitizer_timeout(SECONDS TEST...): a longer time-out for these
# tests of the folder's binary in the sanitizer build only. For tests that make
# so many allocations that their full stacks (scripts/test --asan asks for
# them) cost minutes; call it after brisenda_test_binary in the same folder.
function(brisenda_sanitizer_timeout seconds)
  if(NOT BRISENDA_ASAN)
    return()
  endif()
  # The tests exist only once discovery has run: set the time-out in a file
  # ctest reads after the discovered list.
  set(file ${CMAKE_CURRENT_BINARY_DIR}/sanitizer_timeout_${seconds}.cmake)
  file(WRITE ${file} "set_tests_properties(${ARGN} PROPERTIES TIMEOUT ${seconds})\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# brisenda_fuzz_target(NAME SOURCES src... LIBS lib...): a fuzz target whose
# sources define LLVMFuzzerTestOneInput. Seeds live in tests/fixtures/fuzz/NAME/.
# - With BRISENDA_FUZZ (clang): the libFuzzer executable fuzz_NAME in
#   <build>/fuzz/, built with -fsanitize=fuzzer,address; scripts/test --fuzz
#   runs it over a copy of the seeds.
# - Otherwise: fuzz_replay_NAME, the same input function behind a small main
#   that feeds it every seed file, registered as the CTest test
#   fuzz_replay_NAME so the target keeps compiling and its seeds keep passing.
# Example: brisenda_fuzz_target(Envelope SOURCES EnvelopeFuzz.cpp LIBS services)
function(brisenda_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(seeds ${CMAKE_SOURCE_DIR}/tests/fixtures/fuzz/${name})
  if(BRISENDA_FUZZ)
    set(target fuzz_${name})
    add_executable(${target} ${ARG_SOURCES})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address)
  else()
    set(target fuzz_replay_${name})
    add_executable(${target} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/FuzzReplayMain.cpp)
    add_test(NAME ${target} COMMAND ${target} ${seeds})
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  # No moc: its folder beside the executables would look like a fuzzer.
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz AUTOMOC OFF)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${BRISENDA_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
endfunction()
