# orvessa_module(NAME <target> [DEPS ...] [TEST_DEPS ...] [SHARED_SUITES ...])
#
# The folder's sources (every .cpp below it except *_test.cpp, main.cpp and what lies under
# its programs/ folder, whose subfolders are programs of their own) make one static library;
# its *_test.cpp files make one GoogleTest executable registered with ctest, each test a ctest
# test of its own, except the SHARED_SUITES: suites whose tests share one costly peer set up
# once per process, each run as one ctest test.
set(ORVESSA_PCH_HEADERS
  <string> <string_view> <vector> <map> <memory> <optional> <functional> <mutex>
  <nlohmann/json.hpp> <fmt/format.h>)

function(orvessa_module)
  cmake_parse_arguments(ARG "" "NAME" "DEPS;TEST_DEPS;SHARED_SUITES" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(lib_sources "")
  set(test_sources "")
  foreach(src ${all_sources})
    get_filename_component(fname ${src} NAME)
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
    if(rel MATCHES "^programs/")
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
  target_include_directories(${ARG_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
  # One precompiled header for every library and one for every test program, made with the
  # first folder's: each is some 150 MB, and a header built again busts the compiler cache of
  # everything compiled with it.
  if(ARG_NAME STREQUAL "base")
    target_precompile_headers(${ARG_NAME} PRIVATE ${ORVESSA_PCH_HEADERS})
  else()
    target_precompile_headers(${ARG_NAME} REUSE_FROM base)
  endif()

  if(test_sources)
    set(test_target ${ARG_NAME}_tests)
    add_executable(${test_target} ${test_sources})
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
    target_link_libraries(${test_target} PRIVATE ${ARG_NAME} ${test_deps} GTest::gmock_main
                          PkgConfig::HTTPLIB)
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
