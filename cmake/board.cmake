include(CheckLinkerFlag)
# Relative relocations packed (DT_RELR) where the linker and the C library
# know them: the table the loader reads at every start shrinks from some
# 80 KB to under 1 KB.
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" BOARD_LINKER_PACKS_RELOCS)

# Linked whole, C library included, still position-independent (its
# addresses change at every start), where the tool chain can: a static
# start maps no shared libraries and binds no symbols, which halves the
# cost of a start. Each way is tried by running a program, since a C
# library can link a static start it cannot carry out.
include(CheckCXXSourceRuns)
set(BOARD_STATIC_PIE_PROBE [=[
#include <string>
static const char* names[] = {"a", "b"};
static std::string (*volatile make)(const char*) = nullptr;
static std::string text(const char* t) { return std::string(t) + "c"; }
int main() { make = text; return make(names[1]) == "bc" ? 0 : 1; }
]=])
set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
check_cxx_source_runs("${BOARD_STATIC_PIE_PROBE}" BOARD_LINKER_STATIC_PIE)
set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie -Wl,-z,pack-relative-relocs)
check_cxx_source_runs("${BOARD_STATIC_PIE_PROBE}" BOARD_STATIC_PIE_PACKS_RELOCS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)

# How each program is linked: a hand-over starts a program afresh many
# times a call. The C++ run-time is linked in, and with STATIC the C
# library too (every program that takes part in hand-overs; the tools on
# libraries that come only shared keep the C library shared); the sections
# no code reaches are dropped, so a start maps fewer pages.
function(board_static_runtime target)
  cmake_parse_arguments(BS "STATIC" "" "" ${ARGN})
  target_link_options(${target} PRIVATE -Wl,--gc-sections)
  if(BS_STATIC AND BOARD_LINKER_STATIC_PIE)
    # (with -static-libgcc as well, glibc 2.36's static start crashes)
    target_link_options(${target} PRIVATE -static-pie)
    if(BOARD_STATIC_PIE_PACKS_RELOCS)
      target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
    endif()
    return()
  endif()
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  if(BOARD_LINKER_PACKS_RELOCS)
    target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
endfunction()

# board_program(NAME <PROGRAM> SOURCES ... LIBS ... [SHARED_LIBC])
# One executable per program of the board, named as the board names it
# (upper case, no extension) and placed in ${BOARD_BIN_DIR}; SHARED_LIBC
# for a tool that links a library shipped only shared.
function(board_program)
  cmake_parse_arguments(BP "SHARED_LIBC" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${BP_NAME} ${BP_SOURCES})
  target_link_libraries(${BP_NAME} PRIVATE ${BP_LIBS})
  if(BP_SHARED_LIBC)
    board_static_runtime(${BP_NAME})
  else()
    board_static_runtime(${BP_NAME} STATIC)
  endif()
  set_target_properties(${BP_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${BOARD_BIN_DIR})
  set_property(GLOBAL APPEND PROPERTY BOARD_PROGRAMS ${BP_NAME})
endfunction()

# board_tests(NAME <target> SOURCES ... LIBS ...): one GoogleTest binary.
function(board_tests)
  cmake_parse_arguments(BT "" "NAME;PROCESSORS" "SOURCES;LIBS" ${ARGN})
  if(NOT BT_PROCESSORS)
    set(BT_PROCESSORS 1)
  endif()
  if(NOT BT_SOURCES)
    return()
  endif()
  add_executable(${BT_NAME} ${BT_SOURCES})
  target_link_libraries(${BT_NAME} PRIVATE ${BT_LIBS} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${BT_NAME} PRIVATE
    BOARD_BIN_DIR="${BOARD_BIN_DIR}"
    BOARD_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${BT_NAME} DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120 PROCESSORS ${BT_PROCESSORS})
endfunction()

# board_test_folder(PREFIX <p> LIBS ... [FOLDER <folder>] [PROCESSORS n] [DEPENDS ...]): one
# GoogleTest binary <p>_<stem> per <folder>/*_test.cpp of the calling
# folder (tests/ when no FOLDER is given), so one unfinished test never blocks
# another; each is built after the DEPENDS targets. The targets made are
# left in <p>_TEST_TARGETS. (The keywords must not be target names: DIR is
# one of the stand-ins.)
function(board_test_folder)
  cmake_parse_arguments(BF "" "PREFIX;FOLDER;PROCESSORS" "LIBS;DEPENDS" ${ARGN})
  if(NOT BF_FOLDER)
    set(BF_FOLDER tests)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${BF_FOLDER}/*_test.cpp)
  set(targets "")
  foreach(t ${sources})
    get_filename_component(stem ${t} NAME_WE)
    board_tests(NAME ${BF_PREFIX}_${stem} SOURCES ${t} LIBS ${BF_LIBS} PROCESSORS ${BF_PROCESSORS})
    if(BF_DEPENDS)
      add_dependencies(${BF_PREFIX}_${stem} ${BF_DEPENDS})
    endif()
    list(APPEND targets ${BF_PREFIX}_${stem})
  endforeach()
  set(${BF_PREFIX}_TEST_TARGETS ${targets} PARENT_SCOPE)
endfunction()
