# The harnesses and the libraries each one needs: "<name>:<library>[+<library>...]". A
# harness whose libraries are not all part of the build is left out.
set(QTR_FUZZ_HARNESSES
  batch_line:qtr_core_model
  batch_file:qtr_core_model+qtr_io
  descriptors:qtr_core_tables
  square_table:qtr_core_tables
  linear_table:qtr_core_tables
  point_table:qtr_core_tables
  ascii_grid:qtr_io
  raw_grid:qtr_io
  model_file:qtr_core_model
  model_rows:qtr_core_model)

# Calls qtr_fuzz_harness(<name> <libraries...>) for each harness whose libraries exist.
macro(qtr_fuzz_for_each_harness)
  foreach(entry ${QTR_FUZZ_HARNESSES})
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 harness_name)
    list(GET parts 1 harness_libs)
    string(REPLACE "+" ";" harness_libs ${harness_libs})
    set(harness_ready ON)
    foreach(lib ${harness_libs})
      if(NOT TARGET ${lib})
        set(harness_ready OFF)
      endif()
    endforeach()
    if(harness_ready AND EXISTS ${QTR_FUZZ_DIR}/fuzz_${harness_name}.cpp)
      qtr_fuzz_harness(${harness_name} ${harness_libs})
    endif()
  endforeach()
endmacro()
