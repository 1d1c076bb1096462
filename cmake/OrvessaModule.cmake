# orvessa_module(NAME <target> [TEST_CODE] [DEPS ...] [TEST_DEPS ...] [SHARED_SUITES ...])
#
# The folder's sources (every .cpp below it except *_test.cpp, main.cpp, what lies under its
# programs/ folder, whose subfolders are programs of their own, and what lies under a subfolder
# with a CMakeLists.txt, which is a library of its own) make one static library;
# its *_test.cpp files make one GoogleTest executable registered with ctest, each test a ctest
# test of its own, except the SHARED_SUITES: suites whose tests share one costly peer set up
# once per process, each run as one ctest test. A TEST_CODE library (fakes and fixtures) is
# compiled as test code.
set(ORVESSA_PCH_HEADERS
  <string> <string_view> <vector> <map> <memory> <optional> <functional> <mutex>
  <nlohmann/json.hpp> <fmt/format.h>)

# Each folder's sources are compiled a few at a time as one translation unit, so that the headers
# they share and the template instances they all make (the JSON type's above all) are compiled
# once a batch rather than once a file. A batch holds neighbouring files (related modules share
# most of their headers) up to about this many bytes of source, so that no one object holds up
# a small machine's build.
option(ORVESSA_UNITY "Compile each folder's sources in unity batches" ON)
set(ORVESSA_UNITY_LIBRARY_BYTES 40000 CACHE STRING "Source bytes in one unity batch of a library")
set(ORVESSA_UNITY_TEST_BYTES 24000 CACHE STRING "Source bytes in one unity batch of a test program")

# Test code is compiled for a quick build rather than for speed, with line tables for the
# reports: the code under test keeps its tree's optimisation. In a checked tree it goes
# unoptimised: there the instrumented code generation is most of the time (clang's address
# tree: a 24 KB test batch 28.9 s at -O1, 13.3 s at -O0 on one core; g++ gains less, 14.3 to
# 11.9 s, and the plain tree keeps -O1 so its tests run at the programs' pace).
if(ORVESSA_SANITIZE)
  set(test_code_flags -O0 -g1)
else()
  set(test_code_flags -O1 -g1)
endif()
set(ORVESSA_TEST_CODE_FLAGS ${test_code_flags} CACHE STRING "Compile flags of test programs and fakes")

# Puts target's C++ sources into unity batches of about `bytes` bytes, in the order given.
function(orvessa_unity_batches target bytes)
  if(NOT ORVESSA_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(batch 0)
  set(filled 0)
  foreach(src ${sources})
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    file(SIZE ${src} size)
    if(filled GREATER 0)
      math(EXPR after "${filled} + ${size}")
      if(after GREATER bytes)
        math(EXPR batch "${batch} + 1")
        set(filled 0)
      endif()
    endif()
    math(EXPR filled "${filled} + ${size}")
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP "${target}_${batch}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# Whether `target` is `wanted` or links it, directly or through the libraries it links (agent
# and memory link each other, so each library is looked into once).
function(orvessa_links target wanted out)
  set(queue ${target})
  set(seen "")
  set(found FALSE)
  while(queue)
    list(POP_FRONT queue current)
    if(current STREQUAL wanted)
      set(found TRUE)
      break()
    endif()
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(linked ${current} INTERFACE_LINK_LIBRARIES)
    if(linked)
      list(APPEND queue ${linked})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(orvessa_module)
  cmake_parse_arguments(ARG "TEST_CODE" "NAME" "DEPS;TEST_DEPS;SHARED_SUITES" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  set(own_folders "")
  foreach(list_file ${own_lists})
    get_filename_component(folder ${list_file} DIRECTORY)
    list(APPEND own_folders "${folder}/")
  endforeach()
  set(lib_sources "")
  set(test_sources "")
  foreach(src ${all_sources})
    get_filename_component(fname ${src} NAME)
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
    set(in_own_folder FALSE)
    foreach(folder ${own_folders})
      string(FIND "${rel}" "${folder}" at)
      if(at EQUAL 0)
        set(in_own_folder TRUE)
      endif()
    endforeach()
    if(rel MATCHES "^programs/" OR in_own_folder)
      continue()
    elseif(fname MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${src})
    elseif(NOT fname STREQUAL "main.cpp")
      list(APPEND lib_sources ${src})
    endif()
  endforeach()

  if(NOT lib_sources)
    return()  # a folder whose first sources have not landed yet
  endif()

  add_library(${ARG_NAME} STATIC ${lib_sources})
  orvessa_unity_batches(${ARG_NAME} ${ORVESSA_UNITY_LIBRARY_BYTES})
  target_include_directories(${ARG_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
  # One precompiled header for every library and one for every test program, made with the
  # first folder's: each is some 150 MB, and a header built again busts the compiler cache of
  # everything compiled with it. Fakes and fixtures are test code, compiled as the tests are but
  # in a library's position-independent form, which neither header fits: they go without one.
  if(ARG_TEST_CODE)
    target_compile_options(${ARG_NAME} PRIVATE ${ORVESSA_TEST_CODE_FLAGS})
  elseif(ARG_NAME STREQUAL "base")
    target_precompile_headers(${ARG_NAME} PRIVATE ${ORVESSA_PCH_HEADERS})
  else()
    target_precompile_headers(${ARG_NAME} REUSE_FROM base)
  endif()

  if(test_sources)
    set(test_target ${ARG_NAME}_tests)
    add_executable(${test_target} ${test_sources})
    orvessa_unity_batches(${test_target} ${ORVESSA_UNITY_TEST_BYTES})
    target_compile_options(${test_target} PRIVATE ${ORVESSA_TEST_CODE_FLAGS})
    set(test_deps "")
    foreach(dep ${ARG_TEST_DEPS})
      # Shared fixtures join the link once their folder has sources.
      if(dep MATCHES "::")
        list(APPEND test_deps ${dep})
      else()
        list(APPEND test_deps "$<TARGET_NAME_IF_EXISTS:${dep}>")
      endif()
    endforeach()
    # PkgConfig::HTTPLIB for its define: the shared header is made with base_tests' flags, and a
    # test program compiled without that define silently goes without it.
    target_link_libraries(${test_target} PRIVATE ${ARG_NAME} ${test_deps} test_main
                          PkgConfig::HTTPLIB)
    # The main guards the process-wide state of the layers the program links (testing/test_program).
    if(ARG_NAME STREQUAL "core" OR "core" IN_LIST ARG_DEPS)
      target_link_libraries(${test_target} PRIVATE test_main_core)
    endif()
    orvessa_links(${ARG_NAME} platform_desktop links_desktop)
    if(links_desktop)
      target_link_libraries(${test_target} PRIVATE test_main_platform)
    endif()
    # A test that spells maps the tree's spelling indexes, which the build makes once.
    if(NOT ARG_NAME STREQUAL "base")
      add_dependencies(${test_target} spelling_indexes)
    endif()
    if(ARG_NAME STREQUAL "base")
      target_precompile_headers(${test_target} PRIVATE ${ORVESSA_PCH_HEADERS} <gtest/gtest.h>)
    else()
      target_precompile_headers(${test_target} REUSE_FROM base_tests)
    endif()
    # The shared suites by name beside the program, one a line, for runners that split a
    # program's tests among processes (scripts/sanitize.sh): each such suite stays whole.
    list(JOIN ARG_SHARED_SUITES "\n" shared_lines)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${test_target}.shared_suites "${shared_lines}")
    # Labelled by folder, so a pass can run the tests of some folders only.
    set(each_test_filter "*")
    if(ARG_SHARED_SUITES)
      list(TRANSFORM ARG_SHARED_SUITES APPEND ".*" OUTPUT_VARIABLE shared_patterns)
      list(JOIN shared_patterns ":" shared_filter)
      set(each_test_filter "-${shared_filter}")
      foreach(suite ${ARG_SHARED_SUITES})
        add_test(NAME ${test_target}_${suite}
                 COMMAND ${test_target} --gtest_filter=${suite}.*
                 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(${test_target}_${suite} PROPERTIES LABELS ${ARG_NAME})
      endforeach()
    endif()
    gtest_discover_tests(${test_target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         TEST_FILTER ${each_test_filter}
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         PROPERTIES LABELS ${ARG_NAME})
  endif()
endfunction()
