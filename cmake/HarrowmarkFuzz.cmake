# The fuzz targets of fuzz/, built with clang++ and libFuzzer in a project of
# their own (the main build may use any compiler), and a short run of each
# over its seed corpus as a test labelled "fuzz". New inputs a run finds go
# to a scratch folder in the build tree, so the corpora in the sources stay
# as they are. Where clang++ cannot build libFuzzer targets the tests skip.

find_program(HARROWMARK_CLANGXX clang++)
set(HARROWMARK_FUZZ_OK FALSE)
if(HARROWMARK_CLANGXX)
  set(probe ${CMAKE_BINARY_DIR}/fuzz-probe)
  file(WRITE ${probe}.cpp
    "#include <cstddef>\n#include <cstdint>\n"
    "extern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n")
  execute_process(COMMAND ${HARROWMARK_CLANGXX} -fsanitize=fuzzer,address,undefined ${probe}.cpp -o ${probe}
                  RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  if(probe_result EQUAL 0)
    set(HARROWMARK_FUZZ_OK TRUE)
  endif()
endif()

set(HARROWMARK_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
if(HARROWMARK_FUZZ_OK)
  include(ExternalProject)
  ExternalProject_Add(harrowmark_fuzzers
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/fuzz
    BINARY_DIR ${HARROWMARK_FUZZ_DIR}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${HARROWMARK_CLANGXX} -DCMAKE_BUILD_TYPE=Debug
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
endif()

# harrowmark_fuzz_test(<fuzzer> LABEL <label> CORPORA <folders in fuzz/...>)
function(harrowmark_fuzz_test fuzzer)
  cmake_parse_arguments(ARG "" "LABEL" "CORPORA" ${ARGN})
  set(name ${fuzzer}_run)
  if(HARROWMARK_FUZZ_OK)
    set(found ${HARROWMARK_FUZZ_DIR}/found/${fuzzer})
    set(corpora)
    foreach(corpus IN LISTS ARG_CORPORA)
      string(APPEND corpora " '${PROJECT_SOURCE_DIR}/fuzz/${corpus}'")
    endforeach()
    # An input counts as hung only after a minute: on a busy machine a
    # sanitized input may take seconds, and the run must still end within
    # the test's own limit. The seed is fixed so that every machine tries the
    # same inputs in the same order (a slower one just fewer of them): a test
    # run must not stumble on a new finding by chance; long runs, which look
    # for findings, take a seed of their own.
    add_test(NAME ${name}
      COMMAND sh -c "rm -rf '${found}' && mkdir -p '${found}' && exec '${HARROWMARK_FUZZ_DIR}/${fuzzer}' \
-seed=1 -runs=3000 -max_total_time=30 -timeout=60 -print_final_stats=1 '${found}'${corpora}")
  else()
    add_test(NAME ${name} COMMAND sh -c "echo 'clang++ cannot build libFuzzer targets here'; exit 77")
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "fuzz;${ARG_LABEL}" TIMEOUT 120)
endfunction()

harrowmark_fuzz_test(table_fuzzer LABEL engine CORPORA db/engine/corpus)
harrowmark_fuzz_test(repair_fuzzer LABEL engine CORPORA db/engine/repair-corpus db/engine/corpus)
harrowmark_fuzz_test(sql_fuzzer LABEL sql CORPORA db/sql/parse-corpus)
# The parser's seeds are scripts too.
harrowmark_fuzz_test(script_fuzzer LABEL sql CORPORA db/sql/script-corpus db/sql/parse-corpus)
harrowmark_fuzz_test(echo_fuzzer LABEL icmp CORPORA icmp/corpus)
