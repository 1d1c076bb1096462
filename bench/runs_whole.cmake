# The benchmark program runs every benchmark it is given to the end with no terminal input, and
# writes its whole report: a few that start children, probe the script sandbox and leave
# threads and files behind, as the full run does, followed by one that starts nothing. Run by
# ctest as `cmake -DBENCH=<orvessa_bench> -P runs_whole.cmake`.
cmake_minimum_required(VERSION 3.25)
set(wanted BM_VimbryStartToFirstLine BM_CloudOfferForLongMessage BM_ChatSendToFirstRequest
           BM_FingerprintOfAFile BM_GumboParseArticle)
list(JOIN wanted "|" filter)
execute_process(
  COMMAND ${BENCH} "--benchmark_filter=^(${filter})" --benchmark_min_time=0.01
          --benchmark_format=json
  INPUT_FILE /dev/null
  OUTPUT_VARIABLE report
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the benchmark program ended with ${status}:\n${errors}")
endif()
if(errors MATCHES "unrecognized command-line flag")
  message(FATAL_ERROR "the benchmark program was started with flags of another program:\n${errors}")
endif()
string(JSON count ERROR_VARIABLE cut LENGTH "${report}" benchmarks)
if(cut)
  message(FATAL_ERROR "the report is not whole (${cut}):\n${report}")
endif()
set(reported "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${report}" benchmarks ${i} run_name)
  string(REGEX REPLACE "/.*" "" name "${name}")
  list(APPEND reported ${name})
endforeach()
foreach(name ${wanted})
  if(NOT name IN_LIST reported)
    message(FATAL_ERROR "${name} is missing from the report:\n${report}")
  endif()
endforeach()
