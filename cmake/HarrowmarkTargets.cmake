# Helpers that give every library, test and benchmark the same warnings and
# layout, so a subsystem's CMakeLists.txt only names what is its own.

# The checkout's root: the include root of the libraries is its src/, also
# when another project (the fuzz targets' build) adds their folders.
get_filename_component(HARROWMARK_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# GCC 12 (Debian 12's) reports -Wrestrict inside its own std::string code
# once inlined at -O2 and above, for a one-character literal placed into a
# string ("h" + std::to_string(i), or s = "0"): the two ranges it compares
# never overlap. A false report of that compiler (its bug 105329), so the
# check is off there only.
function(harrowmark_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(HARROWMARK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The .cpp files below the calling directory, leaving out folders that have a
# CMakeLists.txt of their own (they build a library of their own).
function(harrowmark_own_sources out)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list IN LISTS lists)
    get_filename_component(nested ${list} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${nested}/")
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Adds every immediate subfolder that has a CMakeLists.txt, in name order
# unless ORDER names some first.
function(harrowmark_add_subdirectories)
  cmake_parse_arguments(ARG "" "" "ORDER" ${ARGN})
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  set(dirs)
  foreach(name IN LISTS ARG_ORDER)
    list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  endforeach()
  list(SORT entries)
  list(APPEND dirs ${entries})
  list(REMOVE_DUPLICATES dirs)
  foreach(dir IN LISTS dirs)
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# harrowmark_library(NAME <target> [DEPS <targets...>])
# Builds the .cpp files below the calling directory (see harrowmark_own_sources)
# into a static library whose include root is src/, so headers are included as
# "icmp/NetIcmpClient.h". Every header includes the others by such paths, so the
# root cannot be narrowed to a layer's chief header; scripts/check-includes.sh
# (run by scripts/test.sh) keeps the layers to their chief headers instead.
function(harrowmark_library)
  cmake_parse_arguments(ARG "" "NAME" "DEPS" ${ARGN})
  harrowmark_own_sources(sources)
  add_library(${ARG_NAME} STATIC ${sources})
  target_include_directories(${ARG_NAME} PUBLIC ${HARROWMARK_ROOT}/src)
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
  harrowmark_warnings(${ARG_NAME})
endfunction()

# harrowmark_test(NAME <target> LABEL <label> [SOURCES <files...>] [DEPS <targets...>])
# A GoogleTest binary from the given sources (default: every .cpp in the calling
# directory); each test case becomes a CTest test carrying LABEL.
function(harrowmark_test)
  cmake_parse_arguments(ARG "" "NAME;LABEL" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  # The shared fixtures come from harrowmark_test_support, never compiled twice.
  list(FILTER ARG_SOURCES EXCLUDE REGEX "/tests/(db/engine/file/FileTestSupport|icmp/NetNamespace)\\.cpp$")
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  harrowmark_warnings(${ARG_NAME})
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 300)
endfunction()

# harrowmark_bench(NAME <target> [SOURCES <files...>] [DEPS <targets...>])
function(harrowmark_bench)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  harrowmark_warnings(${ARG_NAME})
endfunction()
