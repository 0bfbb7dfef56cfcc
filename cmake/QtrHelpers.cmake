# qtr_add_gtest(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# Builds one GoogleTest program, with the shared test support, and registers each of its
# tests with CTest.
function(qtr_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qtr_test_support GTest::gtest GTest::gmock
                        GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QTR_SHARED_DATA_DIR="${QTR_SHARED_DATA_DIR}"
    QTR_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    QTR_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(props)
  if(ARG_LABELS)
    set(props PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  # Typed tests are named by their index: their type names run to a hundred characters.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_TYPES ${props})
endfunction()

# qtr_add_gui_test(<name> SOURCES <files...> LIBS <targets...>)
# Builds one GoogleTest program of the windowed program, with the GUI test main, and
# registers each test as its own CTest test, run on its own private display.
function(qtr_add_gui_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qtr_gui_test_main GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    QTR_SHARED_DATA_DIR="${QTR_SHARED_DATA_DIR}"
    QTR_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/tests/qtr_gui/with-display")
  if(ARG_ENVIRONMENT)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_TYPES
      PROPERTIES LABELS gui TIMEOUT 120 ENVIRONMENT "${ARG_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_TYPES PROPERTIES LABELS gui TIMEOUT 120)
  endif()
endfunction()

# qtr_add_gui_script(<name> <script> [ARGS...])
# A program-level GUI test: a script run on its own private display.
function(qtr_add_gui_script name script)
  add_test(NAME ${name}
    COMMAND "${PROJECT_SOURCE_DIR}/tests/qtr_gui/with-display" "${script}" ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS gui TIMEOUT 120)
endfunction()
