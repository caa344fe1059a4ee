# board_program(NAME <PROGRAM> SOURCES ... LIBS ...)
# One executable per program of the board, named as the board names it
# (upper case, no extension) and placed in ${BOARD_BIN_DIR}. Linked as any
# Debian program is: the C and C++ libraries shared, position-independent.
function(board_program)
  cmake_parse_arguments(BP "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${BP_NAME} ${BP_SOURCES})
  target_link_libraries(${BP_NAME} PRIVATE ${BP_LIBS})
  set_target_properties(${BP_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${BOARD_BIN_DIR})
  set_property(GLOBAL APPEND PROPERTY BOARD_PROGRAMS ${BP_NAME})
endfunction()

# board_tests(NAME <target> SOURCES ... LIBS ...): one GoogleTest binary.
function(board_tests)
  cmake_parse_arguments(BT "SERIAL" "NAME;PROCESSORS" "SOURCES;LIBS" ${ARGN})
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
  set(serial FALSE)
  if(BT_SERIAL)
    set(serial TRUE)
  endif()
  gtest_discover_tests(${BT_NAME} DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES
                       PROPERTIES TIMEOUT 120 PROCESSORS ${BT_PROCESSORS} RUN_SERIAL ${serial})
endfunction()

# board_test_folder(PREFIX <p> LIBS ... [FOLDER <folder>] [PROCESSORS n] [DEPENDS ...]
# [ALONE <stem> ...]): one
# GoogleTest binary <p>_<stem> per <folder>/*_test.cpp of the calling
# folder (tests/ when no FOLDER is given), so one unfinished test never blocks
# another; each is built after the DEPENDS targets. The targets made are
# left in <p>_TEST_TARGETS. The ALONE stems run with no other test beside
# them. (The keywords must not be target names: DIR is one of the
# stand-ins.)
function(board_test_folder)
  cmake_parse_arguments(BF "" "PREFIX;FOLDER;PROCESSORS" "LIBS;DEPENDS;ALONE" ${ARGN})
  if(NOT BF_FOLDER)
    set(BF_FOLDER tests)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${BF_FOLDER}/*_test.cpp)
  set(targets "")
  foreach(t ${sources})
    get_filename_component(stem ${t} NAME_WE)
    set(alone "")
    if(stem IN_LIST BF_ALONE)
      set(alone SERIAL)
    endif()
    board_tests(NAME ${BF_PREFIX}_${stem} SOURCES ${t} LIBS ${BF_LIBS} PROCESSORS ${BF_PROCESSORS} ${alone})
    if(BF_DEPENDS)
      add_dependencies(${BF_PREFIX}_${stem} ${BF_DEPENDS})
    endif()
    list(APPEND targets ${BF_PREFIX}_${stem})
  endforeach()
  set(${BF_PREFIX}_TEST_TARGETS ${targets} PARENT_SCOPE)
endfunction()
