# The harnesses and the libraries each one needs: "<name>:<library>[+<library>...]".
set(QTR_FUZZ_HARNESSES
  batch_line:qtr_core_model
  batch_file:qtr_core_session
  descriptors:qtr_core_tables
  square_table:qtr_core_tables
  linear_table:qtr_core_tables
  point_table:qtr_core_tables
  ascii_grid:qtr_core_session
  raw_grid:qtr_core_session
  model_file:qtr_core_model
  model_rows:qtr_core_model)

# Calls qtr_fuzz_harness(<name> <libraries...>) for each harness.
macro(qtr_fuzz_for_each_harness)
  foreach(entry ${QTR_FUZZ_HARNESSES})
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 harness_name)
    list(GET parts 1 harness_libs)
    string(REPLACE "+" ";" harness_libs ${harness_libs})
    qtr_fuzz_harness(${harness_name} ${harness_libs})
  endforeach()
endmacro()
