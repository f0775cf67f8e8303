# Helpers shared by every deliverable of the suite.
#
# suite_library(<target> [SOURCES <sources...>] [LINKS <targets...>] [ALONE <sources...>])
#   A shared library built from every .cpp in the calling folder and SOURCES, compiled in batches
#   (suite_batches) but for the sources in ALONE (tests and fuzz targets excluded). It
#   publishes an include root of its own (suite_include_root), so it sees another library's headers only
#   through a declared link.
# suite_include_root(<target>)
#   Gives <target> an include root that holds the calling folder alone, under its path from the top of the
#   tree (build/include/<target>/bedrock -> bedrock/), so "#include "bedrock/x.h"" resolves in exactly the
#   targets that link <target>.
# suite_tests(<library target> [LINKS <targets...>] [PROPERTIES <test properties...>])
#   One GoogleTest program from tests/*.cpp of the calling folder (in the plain build, and in a fuzz build
#   with SUITE_SANITIZE); its tests are registered with CTest (suite_register_tests: one per test suite)
#   under the folder's path in dots (platform/base -> "platform.base."), so "ctest -R ^platform.base" runs them.
#   PROPERTIES are set on every test (for example a fixture the tests need); PER_CASE names suites or cases
#   that get a test per case. ALONE names test sources compiled on their own rather than in a batch
#   (suite_batches). FOLDERS names the folders of the tests, from the calling folder (tests when not given):
#   a program whose parts keep their tests beside them gathers them into its one test program. Every test
#   program links testsupport (temporary folders, child processes, file-size limits) and its main function,
#   which gives each test process private surroundings (testsupport/surroundings.h): CTest starts every test
#   in a process of its own, so tests run beside each other without sharing the user's or the computer's
#   folders; the cases of one suite share its process.
# suite_default_files(<tool target> <file names...>)
#   The default files a build-time tool writes into the DEFTEMPLATE folder beside the suite's libraries, from
#   which Bedrock seeds the TEMPLATE folder of any other user root and which is installed, and into the
#   TEMPLATE folder of the build tree's own root: the tool runs with the two folders whenever it changes, in
#   every build (the target <tool target>_files).
# suite_resources(<target> <dir>)
#   Compiles the resource scripts <dir>/*.rc (with the headers and files they name) into a source of tables
#   linked into <target>, which then loads its own strings, dialogs, menus and bitmaps.
# suite_fuzzer(<name> <source> RUNS <n> LINKS <targets...>)
#   A libFuzzer target, built only in fuzz builds (all of them: the target suite_fuzzers). Its kept corpus, the
#   seeds and every input that ever found a fault, lies in <folder of source>/corpus/<name>/; the test command
#   replays it and then runs the target for <n> inputs from a fixed seed (tools/test.sh), the search command
#   starts from it (tools/fuzz.sh).

set(SUITE_WARNINGS -Wall -Wextra -Wno-unused-parameter -Werror)

# Fuzz builds check for memory errors and undefined behaviour, which ends the run at its first report; the
# tests built there (SUITE_SANITIZE) run under the same checks.
set(SUITE_FUZZ_SANITIZERS address,undefined)

function(suite_compile_options target)
  target_compile_options(${target} PRIVATE ${SUITE_WARNINGS})
  # __FILE__ is the path from the top of the tree, as the assertion log and dialogs show it.
  target_compile_options(${target} PRIVATE -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
  get_property(roots GLOBAL PROPERTY SUITE_INCLUDE_ROOTS)
  foreach(root ${roots})
    target_compile_options(${target} PRIVATE -fmacro-prefix-map=${root}/=)
  endforeach()
  # The suite's text is Windows-1252 bytes; literals are compiled to that code page. clang cannot, so
  # clang builds go without the option: the suite's sources hold no byte above 0x7F in a narrow literal (the
  # check tools.LiteralCheck.SourceLiteralsAreAscii), so both compilers give the same bytes.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fexec-charset=CP1252)
  endif()
  if(SUITE_FUZZ)
    # Libraries carry libFuzzer's coverage instrumentation for the fuzz targets that link them; in a test
    # program, whose own code no fuzz target runs, the sanitizers' runtime answers the libraries' coverage
    # calls with its empty defaults. -O1 with line tables only halves the compile time of -O2 -g, and
    # reports still name file and line.
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      set(sanitizers ${SUITE_FUZZ_SANITIZERS})
    else()
      set(sanitizers fuzzer-no-link,${SUITE_FUZZ_SANITIZERS})
    endif()
    target_compile_options(${target} PRIVATE -fsanitize=${sanitizers} -fno-sanitize-recover=undefined
                           -fno-omit-frame-pointer -O1 -g1)
    target_link_options(${target} PRIVATE -fsanitize=${SUITE_FUZZ_SANITIZERS})
  endif()
endfunction()

# A test program's own sources are compiled for a short build rather than a fast program. They are most of
# the build's compile time (every GoogleTest check expands into code the optimiser then works over), while the
# code they test lies in the libraries, which keep their options. Every build gives them no optimisation
# (-O1 takes a third longer in the plain build, the instrumented -O1 twice as long in the sanitizer builds,
# where the sanitizers then check every access the source makes), and the plain build line tables only. Every
# check runs as before, and failures and reports still name file and line.
function(suite_test_code_options target)
  target_compile_options(${target} PRIVATE -O0)
  if(NOT SUITE_FUZZ AND NOT SUITE_TSAN)
    target_compile_options(${target} PRIVATE -g1)
  endif()
endfunction()

# The sources of a library or a test program are compiled SUITE_BATCH at a time, as one unit that includes them
# in turn (1 compiles each alone). Most of a source's compile time is the headers it parses (the standard
# library's, the platform's, GoogleTest's) and the inline code of theirs it instantiates, much the same for
# every source of a target: a batch of eight compiles in a half (library sources) to a quarter (test sources)
# of the time of its sources one by one. The unit includes each source through a link to its top folder inside
# the build tree, by a path the same in every clone (so the compiler cache serves them all alike), and
# __FILE__ names the source from the top of the tree (suite_batch_options; with the compiler cache's base
# folder set, the cache makes the paths relative and __FILE__ names it from the build folder). Sources named
# in ALONE (by name or by path from the calling folder) are compiled by themselves: their file-local names
# clash with another source's in a way no rename mends (see each list's comment), or they carry options of
# their own (set_source_files_properties). Sources the build generates are compiled by themselves too.
set(SUITE_BATCH 8 CACHE STRING "Sources compiled together in one unit (1: each on its own)")

function(suite_batches out target)
  cmake_parse_arguments(ARG "" "" "SOURCES;ALONE" ${ARGN})
  if(SUITE_BATCH LESS_EQUAL 1)
    set(${out} ${ARG_SOURCES} PARENT_SCOPE)
    return()
  endif()
  set(root ${CMAKE_BINARY_DIR}/units/${target})
  file(MAKE_DIRECTORY ${root})
  set(result "")
  set(batch "")
  set(count 0)
  set(index 0)
  foreach(src ${ARG_SOURCES})
    get_filename_component(src ${src} ABSOLUTE)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    file(RELATIVE_PATH local ${CMAKE_CURRENT_SOURCE_DIR} ${src})
    get_filename_component(name ${src} NAME)
    string(FIND "${src}/" "${CMAKE_BINARY_DIR}/" generated)
    if(name IN_LIST ARG_ALONE OR local IN_LIST ARG_ALONE OR rel MATCHES "^\\.\\./" OR generated EQUAL 0)
      list(APPEND result ${src})
      continue()
    endif()
    string(REGEX REPLACE "/.*" "" top "${rel}")
    if(NOT EXISTS ${root}/${top})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${top} ${root}/${top} SYMBOLIC)
    endif()
    string(APPEND batch "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL SUITE_BATCH)
      file(CONFIGURE OUTPUT ${root}/batch${index}.cpp CONTENT "${batch}")
      list(APPEND result ${root}/batch${index}.cpp)
      math(EXPR index "${index} + 1")
      set(batch "")
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    file(CONFIGURE OUTPUT ${root}/batch${index}.cpp CONTENT "${batch}")
    list(APPEND result ${root}/batch${index}.cpp)
  endif()
  # Units of an earlier configuration that no longer exist go, so that nothing reads them as current.
  file(GLOB units ${root}/batch*.cpp)
  foreach(unit ${units})
    if(NOT unit IN_LIST result)
      file(REMOVE ${unit})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The path __FILE__ gives a source reached through its batch's link: from the top of the tree. It comes after
# the target's other maps, since the compilers take the last (gcc) or the longest (clang) that matches.
function(suite_batch_options target)
  if(SUITE_BATCH GREATER 1)
    target_compile_options(${target} PRIVATE -fmacro-prefix-map=${CMAKE_BINARY_DIR}/units/${target}/=)
  endif()
endfunction()

function(suite_folder_prefix out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "." dotted "${rel}")
  set(${out} "${dotted}" PARENT_SCOPE)
endfunction()

function(suite_include_root target)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${rel} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${rel} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
  # __FILE__ of a header reached through the link names it from the top of the tree, as for sources.
  set_property(GLOBAL APPEND PROPERTY SUITE_INCLUDE_ROOTS ${root})
endfunction()

function(suite_library target)
  cmake_parse_arguments(ARG "" "" "LINKS;PRIVATE_LINKS;SOURCES;ALONE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(APPEND srcs ${ARG_SOURCES})
  suite_batches(units ${target} SOURCES ${srcs} ALONE ${ARG_ALONE})
  add_library(${target} SHARED ${units})
  suite_include_root(${target})
  target_link_libraries(${target} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  suite_compile_options(${target})
  suite_batch_options(${target})
  set_property(GLOBAL APPEND PROPERTY SUITE_LIBRARIES ${target})
endfunction()

function(suite_tests library)
  if(NOT SUITE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "USER_ROOT" "" "LINKS;HELPERS;PROPERTIES;PER_CASE;ALONE;FOLDERS" ${ARGN})
  if(NOT ARG_FOLDERS)
    set(ARG_FOLDERS tests)
  endif()
  set(srcs "")
  foreach(folder ${ARG_FOLDERS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  list(FILTER srcs EXCLUDE REGEX "_fuzzer\\.cpp$|_helper\\.cpp$")
  if(NOT srcs)
    return()
  endif()
  # The ThreadSanitizer build: a program with sources in SUITE_TSAN_TESTS keeps only those of its tests.
  if(SUITE_TSAN)
    set(kept "")
    set(listed OFF)
    foreach(src ${srcs})
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
      if(rel IN_LIST SUITE_TSAN_TESTS)
        set(listed ON)
        list(APPEND kept ${src})
      elseif(NOT src MATCHES "_test\\.cpp$")
        list(APPEND kept ${src})
      endif()
    endforeach()
    if(listed)
      set(srcs ${kept})
    endif()
  endif()
  suite_folder_prefix(prefix)
  string(REPLACE "." "_" exe "${prefix}_tests")
  suite_batches(units ${exe} SOURCES ${srcs} ALONE ${ARG_ALONE})
  add_executable(${exe} ${units})
  target_link_libraries(${exe} PRIVATE ${library} ${ARG_LINKS} testsupport testsupport_main GTest::gtest GTest::gmock)
  foreach(folder ${ARG_FOLDERS})
    target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
  endforeach()
  # USER_ROOT: the program's tests keep the user root in the process's private surroundings
  # (bedrock/testsupport/privateroot.h), not beside the libraries.
  if(ARG_USER_ROOT)
    target_sources(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/bedrock/testsupport/privateroot.cpp)
    target_link_libraries(${exe} PRIVATE bedrock)
  endif()
  suite_compile_options(${exe})
  suite_test_code_options(${exe})
  suite_batch_options(${exe})
  # CTest starts the program once per test. Under the sanitizers every instrumented global and check site
  # carries addresses, which a position-independent program relocates at each start: linked at a fixed
  # address, a test starts in a fifth less time.
  if(SUITE_FUZZ OR SUITE_TSAN)
    target_link_options(${exe} PRIVATE -no-pie)
  endif()
  # Helper programs that tests start as second processes live beside the test program.
  foreach(helper ${ARG_HELPERS})
    add_dependencies(${exe} ${helper})
  endforeach()
  suite_register_tests(${exe} ${prefix} PER_CASE ${ARG_PER_CASE}
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${ARG_PROPERTIES})
endfunction()

# Registers the GoogleTest cases of the test program <exe> with CTest, once it is linked. With
# SUITE_TESTS_BY_SUITE, one test per test suite, "<prefix>.<Suite>", that runs the suite's cases in one
# process: a process of the sanitizer build spends about a second starting and ending, more than most cases
# take. Suites and cases named after PER_CASE ("Suite", "Suite.Case", '*' for any text) get a test per case
# (say in the CMakeLists why they cannot share a process). Without it (ThreadSanitizer builds, whose groups name cases), one test per case,
# "<prefix>.<Suite>.<Case>". Either way each test writes GoogleTest's report to <build>/test-results/, from
# which the test command counts the cases run; PROPERTIES are set on every test.
function(suite_register_tests exe prefix)
  cmake_parse_arguments(ARG "" "" "PER_CASE;PROPERTIES" ${ARGN})
  set(results ${CMAKE_BINARY_DIR}/test-results)
  if(NOT SUITE_TESTS_BY_SUITE)
    gtest_discover_tests(${exe} TEST_PREFIX "${prefix}." DISCOVERY_TIMEOUT 60 XML_OUTPUT_DIR ${results}
                         PROPERTIES ${ARG_PROPERTIES})
    return()
  endif()
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites.cmake)
  string(REPLACE ";" "," per_case "${ARG_PER_CASE}")
  add_custom_command(TARGET ${exe} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${exe}> -D TEST_PREFIX=${prefix}.
                             -D TEST_LIST=${exe}_TESTS -D CTEST_FILE=${ctest_file} -D RESULTS_DIR=${results}
                             -D WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR} -D DISCOVERY_TIMEOUT=60
                             -D PER_CASE=${per_case} -P ${PROJECT_SOURCE_DIR}/cmake/SuiteDiscoverSuites.cmake
                     BYPRODUCTS ${ctest_file}
                     VERBATIM)
  set(properties "")
  foreach(item ${ARG_PROPERTIES})
    string(APPEND properties " [==[${item}]==]")
  endforeach()
  if(properties)
    set(properties "  if(${exe}_TESTS)\n    set_tests_properties(\${${exe}_TESTS} PROPERTIES${properties})\n  endif()\n")
  endif()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites_include.cmake)
  file(WRITE ${include_file}
       "if(EXISTS \"${ctest_file}\")\n"
       "  include(\"${ctest_file}\")\n"
       "${properties}"
       "else()\n"
       "  add_test(${exe}_NOT_BUILT ${exe}_NOT_BUILT)\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# A test program of its own for the library's tests that count allocations (testsupport/allocationprobe.h):
# the probe replaces the global allocation functions, which every other test program keeps as it was built.
# Its tests are named as the library's; its main function is every test program's, with private surroundings.
function(suite_allocation_tests library)
  if(NOT SUITE_TESTS)
    return()
  endif()
  suite_folder_prefix(prefix)
  string(REPLACE "." "_" exe "${prefix}_allocation_tests")
  add_executable(${exe} ${ARGN} ${PROJECT_SOURCE_DIR}/testsupport/allocation/allocationprobe.cpp)
  target_link_libraries(${exe} PRIVATE ${library} testsupport testsupport_main GTest::gtest GTest::gmock)
  suite_compile_options(${exe})
  suite_test_code_options(${exe})
  suite_register_tests(${exe} ${prefix})
endfunction()

function(suite_fuzzer name source)
  if(NOT SUITE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "RUNS" "LINKS" ${ARGN})
  if(NOT ARG_RUNS)
    message(FATAL_ERROR "suite_fuzzer(${name}): RUNS <n> is missing (the inputs the test command runs from its fixed seed)")
  endif()
  # The kept corpus lies beside the target's source: <its folder>/corpus/<name>/.
  get_filename_component(folder ${source} DIRECTORY)
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/corpus/${name})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "suite_fuzzer(${name}): its kept corpus ${corpus} does not exist")
  endif()
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,${SUITE_FUZZ_SANITIZERS} -fno-sanitize-recover=undefined
                         -fno-omit-frame-pointer -O1 -g1)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,${SUITE_FUZZ_SANITIZERS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  # What the runners read of each target (tools/test.sh, tools/fuzz.sh): its kept corpus and its runs.
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${name}.fuzz "corpus=${corpus}\nruns=${ARG_RUNS}\n")
  if(NOT TARGET suite_fuzzers)
    add_custom_target(suite_fuzzers)
  endif()
  add_dependencies(suite_fuzzers ${name})
endfunction()

function(suite_default_files tool)
  set(outputs)
  foreach(folder DEFTEMPLATE TEMPLATE)
    foreach(file ${ARGN})
      list(APPEND outputs ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/${folder}/${file})
    endforeach()
  endforeach()
  add_custom_command(OUTPUT ${outputs}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/DEFTEMPLATE
                             ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/TEMPLATE
                     COMMAND ${tool} ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/DEFTEMPLATE ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/TEMPLATE
                     DEPENDS ${tool} VERBATIM)
  add_custom_target(${tool}_files ALL DEPENDS ${outputs})
endfunction()

function(suite_resources target dir)
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  endif()
  file(GLOB scripts CONFIGURE_DEPENDS ${dir}/*.rc)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${dir}/*)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(OUTPUT ${out}
                     COMMAND suite_rc -o ${out} ${scripts}
                     DEPENDS suite_rc ${inputs}
                     COMMENT "Compiling the resource scripts of ${target}"
                     VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
