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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${props})
endfunction()
