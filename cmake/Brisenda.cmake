# Shared build rules of every folder.

set(BRISENDA_WARNINGS -Wall -Wextra -Wno-unused-parameter)

if(BRISENDA_ASAN)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# brisenda_library(NAME [DEPS lib...]): a folder's static library; sources come
# from target_sources in the folder's own CMakeLists and its sub-areas.
function(brisenda_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  # An anchor source lets a folder exist before its first class lands.
  set(anchor ${CMAKE_CURRENT_BINARY_DIR}/${name}_anchor.cpp)
  if(NOT EXISTS ${anchor})
    file(WRITE ${anchor} "// anchor of ${name}\n")
  endif()
  add_library(${name} STATIC ${anchor})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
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
