#pragma once

#include "qtr_tables/census.h"

#include <cstdint>
#include <filesystem>
#include <vector>

// Writes "tbl_census.txt" into out_folder, then the four template tables. Throws
// tbl_exception for an unaccepted data type (before anything is written) and for a file that
// cannot be written (exit code TBL_EXIT_WRITE_FAILED; later files are not attempted).
void generate_Output(DatasetINFO& info, std::filesystem::path out_folder);

// Writes the class-descriptor template and the three square-table templates for the given
// class values. Throws tbl_exception for a file that cannot be written.
void generate_tables(const std::vector<std::int32_t>& classes, std::filesystem::path out_folder);
