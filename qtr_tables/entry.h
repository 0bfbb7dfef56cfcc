#pragma once

// qtr_tables: counts the classes of one GeoTIFF landscape and writes a census text and
// template class tables for the analysis programs.

// The whole program: prints its report on the standard output, command-line errors on the
// standard error, and answers its exit code.
int tables_Main(int argc, char* argv[]);
