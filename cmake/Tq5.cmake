# The standard headers most of the game layer and the tests include, parsed once per target
# instead of once per file: a file there reads fifty to ninety thousand lines of them, and
# reading them was most of a sanitized compile. Measured cold on 2 cores: a test file compiles
# a fifth to a third faster, a game-layer file a sixth; the engine's and platform's files are
# small and mostly include few of them, and loading the compiled header (some 80 MB) made them
# slower, so their folders go without. Only targets with enough files to repay the header's
# own compile (some 11 s) get one. The compiler cache keeps the compiled header, so a fresh
# clone gets the same one back and its files hit as before; it needs CCACHE_SLOPPINESS to
# accept compiled headers (scripts/test.sh sets it).
option(TQ5_PRECOMPILED_HEADERS "Compile the common standard headers once per large target" ON)
set(TQ5_PCH_MIN_SOURCES 8 CACHE STRING "Fewest C++ files a target needs to get a precompiled header")
set(TQ5_PCH_FOLDERS app tests CACHE STRING "Top folders whose large targets get a precompiled header")
set(TQ5_PCH_HEADERS <algorithm> <any> <array> <atomic> <cmath> <condition_variable> <cstddef>
    <cstdint> <cstring> <deque> <functional> <iomanip> <list> <map> <memory> <mutex> <optional>
    <set> <sstream> <string> <string_view> <tuple> <unordered_map> <utility> <variant> <vector>)
# Called when a target is made, with the fewest files that repay its header (MIN, by default
# TQ5_PCH_MIN_SOURCES) and headers of its own (HEADERS); applied at the end of its folder, once
# every file is in.
function(tq5_precompile_headers target)
    # GCC only: clang's compiled header records the times of the files it read, and refuses one
    # the cache brings back into a fresh clone, whose generated files are newer.
    if(NOT TQ5_PRECOMPILED_HEADERS OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        return()
    endif()
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(REGEX REPLACE "/.*" "" folder "${folder}")
    if(NOT folder IN_LIST TQ5_PCH_FOLDERS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "MIN" "HEADERS" ${ARGN})
    if(NOT ARG_MIN)
        set(ARG_MIN ${TQ5_PCH_MIN_SOURCES})
    endif()
    string(REPLACE ";" "]==] [==[" extra "${ARG_HEADERS}")
    cmake_language(EVAL CODE
        "cmake_language(DEFER CALL tq5_apply_precompiled_headers [==[${target}]==] ${ARG_MIN} [==[${extra}]==])")
endfunction()

function(tq5_apply_precompiled_headers target min)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    set(count 0)
    foreach(source IN LISTS sources)
        # A file compiled with options of its own cannot take the target's compiled header.
        get_source_file_property(own ${source} COMPILE_OPTIONS)
        get_source_file_property(flags ${source} COMPILE_FLAGS)
        if(own OR flags)
            set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        else()
            math(EXPR count "${count} + 1")
        endif()
    endforeach()
    if(count LESS min)
        return()
    endif()
    set(headers ${TQ5_PCH_HEADERS} ${ARGN})
    list(FILTER headers EXCLUDE REGEX "^$")
    list(TRANSFORM headers REPLACE "^(.+)$" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# A sanitized file spends most of its compile reading the same headers and instrumenting the
# same inline code as its neighbours: compiled in batches, a handful of files to one compiler run,
# a large target costs a fraction of the processor time, which decides a cold build on a
# two-core machine. The batches are files written into the build tree that include their
# sources by names relative to the checkout (the compiler cache hashes their text, and a fresh
# clone elsewhere writes the same text); cmake/unity_batches.py chooses them and keeps apart the
# files that would clash, or changes what follows them, so no file compiles differently in a
# batch than alone. A file with compile options of its own, or generated into the build tree,
# compiles alone.
option(TQ5_UNITY_BUILD "Compile the large targets' files in batches of several" OFF)
set(TQ5_UNITY_BATCH 8 CACHE STRING "Most files in one batch (TQ5_UNITY_BUILD)")
if(TQ5_UNITY_BUILD)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    # A version manager's shim starts a score of processes per call: the targets' batches are
    # chosen by the interpreter it resolves to.
    execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)"
                    OUTPUT_VARIABLE TQ5_PYTHON OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT TQ5_PYTHON)
        set(TQ5_PYTHON ${Python3_EXECUTABLE})
    endif()
endif()

# Called when a target is made; the batches are chosen at the end of its folder, once every file
# is in (and after its precompiled header, which then serves the batches).
function(tq5_unity_batches target)
    if(TQ5_UNITY_BUILD AND TQ5_UNITY_BATCH GREATER 1)
        cmake_language(EVAL CODE
            "cmake_language(DEFER CALL tq5_apply_unity_batches [==[${target}]==])")
    endif()
endfunction()

function(tq5_apply_unity_batches target)
    get_target_property(sources ${target} SOURCES)
    set(kept)
    set(candidates)
    foreach(source IN LISTS sources)
        set(path "${source}")
        if(NOT path MATCHES "^\\$<" AND NOT IS_ABSOLUTE "${path}")
            set(path "${CMAKE_CURRENT_SOURCE_DIR}/${path}")
        endif()
        set(alone OFF)
        if(NOT path MATCHES "\\.cpp$" OR path MATCHES "^\\$<")
            set(alone ON)
        else()
            cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE inside)
            cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE generated)
            get_source_file_property(own "${source}" COMPILE_OPTIONS)
            get_source_file_property(flags "${source}" COMPILE_FLAGS)
            get_source_file_property(definitions "${source}" COMPILE_DEFINITIONS)
            get_source_file_property(skip "${source}" SKIP_UNITY_BUILD_INCLUSION)
            if(NOT inside OR generated OR own OR flags OR definitions OR skip)
                set(alone ON)
            endif()
        endif()
        if(alone)
            list(APPEND kept "${source}")
        else()
            list(APPEND candidates "${path}")
        endif()
    endforeach()
    list(LENGTH candidates count)
    if(count LESS 2)
        return()
    endif()
    set(script ${PROJECT_SOURCE_DIR}/cmake/unity_batches.py)
    execute_process(COMMAND ${TQ5_PYTHON} ${script} ${PROJECT_SOURCE_DIR}
                            ${CMAKE_CURRENT_BINARY_DIR}/unity/${target} ${TQ5_UNITY_BATCH}
                            ${candidates}
                    OUTPUT_VARIABLE batched RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${target}: could not group its files in batches:\n${errors}")
    endif()
    string(STRIP "${batched}" batched)
    string(REPLACE "\n" ";" batched "${batched}")
    set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batched})
    # Which files may share a batch follows their text: an edit reconfigures.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script} ${candidates})
endfunction()

# Each source folder is one library whose files are found by globbing, so adding a
# file never means editing a shared list. A folder without sources becomes an
# interface library that still carries its include path and links.
function(tq5_library name)
    cmake_parse_arguments(ARG "" "" "DIRS;LINKS;PRIVATE_LINKS" ${ARGN})
    if(NOT ARG_DIRS)
        set(ARG_DIRS .)
    endif()
    set(sources)
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
             ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c)
        list(APPEND sources ${found})
    endforeach()
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
        tq5_precompile_headers(${name})
        tq5_unity_batches(${name})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_LINKS})
    endif()
endfunction()

# One test executable per source folder: tests/<dir>/*.cpp, labelled with the folder.
function(tq5_test_suite name)
    cmake_parse_arguments(ARG "" "SHARDS;SERIAL" "DIRS;LINKS;ALONE;OWN" ${ARGN})
    set(sources)
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
        list(APPEND sources ${found})
    endforeach()
    if(NOT sources)
        return()
    endif()
    add_executable(test_${name} ${sources})
    target_link_libraries(test_${name} PRIVATE ${ARG_LINKS} tq5_test_support GTest::gtest
                          GTest::gtest_main)
    # A test file is thin glue around the engine's code, which keeps its optimisation: the
    # sanitized tree's test files compile without it in a third of the processor time (they are
    # most of a cold build on two cores), and the suites spend their time in the libraries.
    if(TQ5_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
        target_compile_options(test_${name} PRIVATE -O0)
    endif()
    # Every test file reads GoogleTest's header, the heaviest of them all: a suite of three
    # files already gains by compiling it once.
    tq5_precompile_headers(test_${name} MIN 3 HEADERS <gtest/gtest.h>)
    tq5_unity_batches(test_${name})
    # A large suite runs as several CTest entries, each a share of its tests (GoogleTest's own
    # sharding), so the shares run side by side and none nears the time limit.
    if(ARG_SHARDS)
        # The entries that take longest start first (CTest orders by cost): the serial one,
        # then the tests that share a lock (see below), the long tests on their own, the shares.
        set(cost 300000)
        # GoogleTest's closing line when its filter matched nothing.
        set(no_tests_ran "\\[  PASSED  \\] 0 tests\\.")
        # Tests matching the SERIAL filter play the whole program in child processes on a fixed
        # clock; they run on their own, before the rest, so a machine busy with the other
        # suites cannot starve them.
        set(excluded "")
        if(ARG_SERIAL)
            set(excluded "${ARG_SERIAL}")
            add_test(NAME ${name}_serial COMMAND test_${name})
            set_tests_properties(${name}_serial PROPERTIES LABELS ${name} TIMEOUT 1500 RUN_SERIAL TRUE
                COST 500000 ENVIRONMENT "GTEST_FILTER=${ARG_SERIAL}"
                FAIL_REGULAR_EXPRESSION "${no_tests_ran}")
        endif()
        # Each ALONE filter names tests long enough that a share holding two of them would be
        # the run's longest entry: each runs as an entry of its own and the shares skip it.
        # A test that matches none of them still runs, in a share; a filter that matches no
        # test (its tests renamed) fails its entry, which would otherwise pass having run none.
        foreach(filter IN LISTS ARG_ALONE)
            math(EXPR cost "${cost} - 1")
            string(REGEX REPLACE "[^A-Za-z0-9_.]" "" entry "${filter}")
            add_test(NAME ${name}_${entry} COMMAND test_${name})
            set_tests_properties(${name}_${entry} PROPERTIES LABELS ${name} TIMEOUT 1200
                COST ${cost} ENVIRONMENT "GTEST_FILTER=${filter}"
                FAIL_REGULAR_EXPRESSION "${no_tests_ran}")
            if(excluded)
                string(APPEND excluded ":${filter}")
            else()
                set(excluded "${filter}")
            endif()
        endforeach()
        # Tests matching an OWN filter run in entries the caller adds; the shares skip them.
        foreach(filter IN LISTS ARG_OWN)
            if(excluded)
                string(APPEND excluded ":${filter}")
            else()
                set(excluded "${filter}")
            endif()
        endforeach()
        set(shard_filter "")
        if(excluded)
            set(shard_filter ";GTEST_FILTER=-${excluded}")
        endif()
        math(EXPR cost "${cost} - 1")
        math(EXPR last "${ARG_SHARDS} - 1")
        foreach(index RANGE ${last})
            add_test(NAME ${name}_${index} COMMAND test_${name})
            set_tests_properties(${name}_${index} PROPERTIES LABELS ${name} TIMEOUT 1200
                COST ${cost}
                ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}${shard_filter}")
        endforeach()
    else()
        add_test(NAME ${name} COMMAND test_${name})
        set_tests_properties(${name} PROPERTIES LABELS ${name} TIMEOUT 600)
    endif()
endfunction()

# One benchmark executable per file in bench/.
function(tq5_benchmark file)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    get_filename_component(stem ${file} NAME_WE)
    add_executable(bench_${stem} ${file})
    target_link_libraries(bench_${stem} PRIVATE ${ARG_LINKS} benchmark::benchmark
                          benchmark::benchmark_main)
endfunction()

# Tests that share a resource lock run one after another, so together they can be the run's
# longest chain: they start right after the serial entries, before a suite's long tests and
# shares, unless they name a cost of their own. Called deferred, at the end of the tests' folder, so it sees every test.
function(tq5_start_locked_tests_first)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS tests)
        get_test_property(${test} RESOURCE_LOCK lock)
        get_test_property(${test} COST cost)
        if(lock AND NOT cost)
            set_tests_properties(${test} PROPERTIES COST 400000)
        endif()
    endforeach()
endfunction()

# Paths of this checkout (sources, goldens, the built program) reach a target's sources as
# names declared by a header the build writes, "tq5_paths.h", and defined in a source it writes
# beside it. The header holds no path, so the objects that include it hit the compiler cache in
# any folder, a fresh clone's included; only the small source of values compiles again. Each
# NAME="value" makes NAME a constant character array (generator expressions allowed); a target
# may be named more than once.
function(tq5_path_definitions target)
    get_target_property(names ${target} TQ5_PATH_NAMES)
    get_target_property(values ${target} TQ5_PATH_VALUES)
    if(NOT names)
        set(names "")
        set(values "")
        set(directory ${CMAKE_CURRENT_BINARY_DIR}/paths/${target})
        target_include_directories(${target} PRIVATE ${directory})
        set_source_files_properties(${directory}/tq5_paths.cpp PROPERTIES GENERATED TRUE)
        target_sources(${target} PRIVATE ${directory}/tq5_paths.cpp)
        # Written once every definition is in, at the end of the folder.
        cmake_language(EVAL CODE
            "cmake_language(DEFER CALL tq5_write_path_header [==[${target}]==] [==[${directory}]==])")
    endif()
    foreach(definition IN LISTS ARGN)
        if(NOT definition MATCHES "^([A-Za-z0-9_]+)=(.*)$")
            message(FATAL_ERROR "tq5_path_definitions(${target}): not NAME=value: ${definition}")
        endif()
        string(APPEND names "extern const char ${CMAKE_MATCH_1}_PATH[];\n#define ${CMAKE_MATCH_1} ${CMAKE_MATCH_1}_PATH\n")
        string(APPEND values "const char ${CMAKE_MATCH_1}_PATH[] = ${CMAKE_MATCH_2};\n")
    endforeach()
    set_target_properties(${target} PROPERTIES TQ5_PATH_NAMES "${names}" TQ5_PATH_VALUES "${values}")
endfunction()

function(tq5_write_path_header target directory)
    get_target_property(names ${target} TQ5_PATH_NAMES)
    get_target_property(values ${target} TQ5_PATH_VALUES)
    file(GENERATE OUTPUT ${directory}/tq5_paths.h
         CONTENT "#pragma once\n// Paths of the checkout and the build, defined in tq5_paths.cpp.\n${names}")
    file(GENERATE OUTPUT ${directory}/tq5_paths.cpp
         CONTENT "// Paths of the checkout and the build, written by the build.\n#include \"tq5_paths.h\"\n${values}")
endfunction()

# libdeflate writes and reads the same zlib streams as zlib, several times faster for a buffer
# handled whole; without it the target does the work with zlib.
function(tq5_use_libdeflate target)
    find_path(TQ5_LIBDEFLATE_INCLUDE libdeflate.h)
    find_library(TQ5_LIBDEFLATE_LIBRARY deflate)
    if(TQ5_LIBDEFLATE_INCLUDE AND TQ5_LIBDEFLATE_LIBRARY)
        target_include_directories(${target} PRIVATE ${TQ5_LIBDEFLATE_INCLUDE})
        target_link_libraries(${target} PRIVATE ${TQ5_LIBDEFLATE_LIBRARY})
        target_compile_definitions(${target} PRIVATE TQ5_HAVE_LIBDEFLATE=1)
    else()
        message(STATUS "libdeflate not found: ${target} uses zlib alone")
    endif()
endfunction()
