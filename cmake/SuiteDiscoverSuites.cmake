# Run after a test program is linked (cmake -P, see suite_tests in Suite.cmake): lists the program's GoogleTest
# cases and writes a CTest file with one test per test suite, "<prefix><Suite>", which runs every case of the
# suite in one process (--gtest_filter=<Suite>.*). Cases that PER_CASE names get a test each instead,
# "<prefix><Suite>.<Case>", as gtest_discover_tests names them, and the suite's test leaves them out. An entry
# of PER_CASE is a suite ("Suite": all its cases) or a case ("Suite.Case"; '*' stands for any text). Every test writes GoogleTest's XML report to
# RESULTS_DIR (one file per CTest test), from which the test command counts the cases that ran.
#
# Variables: TEST_EXECUTABLE, TEST_PREFIX, TEST_LIST (the variable the file sets to the names of its tests),
# CTEST_FILE, RESULTS_DIR, DISCOVERY_TIMEOUT, PER_CASE (a list separated by ',').
cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS "${TEST_EXECUTABLE}")
  message(FATAL_ERROR "The test program ${TEST_EXECUTABLE} does not exist.")
endif()
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                TIMEOUT ${DISCOVERY_TIMEOUT}
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}\n${errors}")
endif()
string(REPLACE "," ";" per_case "${PER_CASE}")
# Each entry as a regular expression of the full case name.
set(per_case_patterns "")
foreach(entry IN LISTS per_case)
  if(NOT entry MATCHES "\\.")
    string(APPEND entry ".*")
  endif()
  string(REGEX REPLACE "([][+.?()^$|\\{}])" "\\\\\\1" pattern "${entry}")
  string(REPLACE "*" ".*" pattern "${pattern}")
  list(APPEND per_case_patterns "^${pattern}$")
endforeach()
function(is_per_case out name)
  set(${out} FALSE PARENT_SCOPE)
  foreach(pattern IN LISTS per_case_patterns)
    if(name MATCHES "${pattern}")
      set(${out} TRUE PARENT_SCOPE)
      set(matched_any TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# A name or argument as a CMake bracket argument, whatever it holds.
function(bracket out text)
  set(eq "=")
  while(text MATCHES "\\]${eq}\\]")
    string(APPEND eq "=")
  endwhile()
  set(${out} "[${eq}[${text}]${eq}]" PARENT_SCOPE)
endfunction()

set(script "")
set(names "")
set(suite "")
set(suite_cases 0)
# One test per suite (or per case of a PER_CASE suite): the name, then the filter.
function(add_one name filter)
  bracket(qname "${name}")
  bracket(qfilter "--gtest_filter=${filter}")
  string(MAKE_C_IDENTIFIER "${name}" file)
  bracket(qoutput "--gtest_output=xml:${RESULTS_DIR}/${file}.xml")
  bracket(qexe "${TEST_EXECUTABLE}")
  string(APPEND script "add_test(${qname} ${qexe} ${qfilter} ${qoutput})\n")
  # A case that skips itself shows as skipped when it has its own test; a suite passes with the cases it ran
  # (the test command's count shows the skipped ones).
  if(filter MATCHES "\\*")
    string(APPEND script "set_tests_properties(${qname} PROPERTIES WORKING_DIRECTORY ${WORKING_DIR_Q})\n")
  else()
    string(APPEND script "set_tests_properties(${qname} PROPERTIES WORKING_DIRECTORY ${WORKING_DIR_Q} "
                         "SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
  endif()
  set(script "${script}" PARENT_SCOPE)
  set(names "${names}${qname} " PARENT_SCOPE)
endfunction()
bracket(WORKING_DIR_Q "${WORKING_DIR}")

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
# The cases of each suite, in the order listed.
set(suites "")
foreach(line IN LISTS lines)
  if(line STREQUAL "" OR line MATCHES "^Running main|^\\[")
    continue()
  endif()
  if(NOT line MATCHES "^  ")
    # "Suite." or "Suite/0.  # TypeParam = ..."
    string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
    list(APPEND suites "${suite}")
    string(MAKE_C_IDENTIFIER "${suite}" key)
    set(cases_${key} "")
  else()
    string(STRIP "${line}" case)
    string(REGEX REPLACE " +#.*" "" case "${case}")
    list(APPEND cases_${key} "${case}")
  endif()
endforeach()
set(matched_any FALSE)
foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "${suite}" key)
  set(alone "")
  set(together 0)
  foreach(case IN LISTS cases_${key})
    is_per_case(single "${suite}.${case}")
    if(single)
      list(APPEND alone "${suite}.${case}")
    else()
      math(EXPR together "${together} + 1")
    endif()
  endforeach()
  if(together GREATER 0)
    if(alone)
      string(REPLACE ";" ":" excluded "${alone}")
      add_one("${TEST_PREFIX}${suite}" "${suite}.*-${excluded}")
    else()
      add_one("${TEST_PREFIX}${suite}" "${suite}.*")
    endif()
  endif()
  foreach(name IN LISTS alone)
    add_one("${TEST_PREFIX}${name}" "${name}")
  endforeach()
endforeach()
if(per_case AND NOT matched_any)
  message(FATAL_ERROR "${TEST_EXECUTABLE}: no case matches PER_CASE (${PER_CASE}).")
endif()
string(APPEND script "set(${TEST_LIST} ${names})\n")
file(WRITE "${CTEST_FILE}" "${script}")
