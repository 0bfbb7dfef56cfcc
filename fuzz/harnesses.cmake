# The harnesses and the libraries each one needs: "<name>:<library>". A harness whose
# library is not part of the build is left out.
set(QTR_FUZZ_HARNESSES
  batch_line:qtr_core_model
  batch_file:qtr_core_model
  descriptors:qtr_core_tables
  square_table:qtr_core_tables
  linear_table:qtr_core_tables
  point_table:qtr_core_tables
  ascii_grid:qtr_io
  raw_grid:qtr_io
  model_file:qtr_core_model
  model_rows:qtr_core_model)

# Calls qtr_fuzz_harness(<name> <library>) for each harness whose library exists.
macro(qtr_fuzz_for_each_harness)
  foreach(entry ${QTR_FUZZ_HARNESSES})
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 harness_name)
    list(GET parts 1 harness_lib)
    if(TARGET ${harness_lib} AND EXISTS ${QTR_FUZZ_DIR}/fuzz_${harness_name}.cpp)
      qtr_fuzz_harness(${harness_name} ${harness_lib})
    endif()
  endforeach()
endmacro()
