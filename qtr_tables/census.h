#pragma once

#include "qtr_tables/exit_codes.h"

#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <vector>

// The one exception with which the table generator stops a run. It carries the exit code
// the program ends with.
class tbl_exception : public std::exception {
public:
    explicit tbl_exception(const std::string& message, int exit_code = TBL_EXIT_LANDSCAPE_REFUSED)
        : m_Message(message), m_ExitCode(exit_code) {}

    const std::string& message() const { return m_Message; }
    int exit_code() const { return m_ExitCode; }

private:
    std::string m_Message;
    int m_ExitCode;
};

// Cells per class value, ascending by value.
using TCensus = std::map<std::int32_t, std::int32_t>;

// Description of the loaded landscape.
struct DatasetINFO {
    std::string file_name;
    TCensus census;
    std::int32_t data_type = 0; // GDAL's code of band 1; 0 is GDT_Unknown
    std::int32_t nodata_value = -9999;
    std::int32_t nodata_defined = 0;
};

// No-data value as recorded for a band: truncated toward zero, or INT32_MIN when it is not
// a number or does not fit into 32 bits.
std::int32_t record_NoData(double value);

// Reads band 1 of the GeoTIFF named in info into a list of class values, row after row, and
// fills the description's data type and no-data fields. Throws tbl_exception when the
// landscape is refused or a row cannot be read. An open failure is printed and gives an
// empty list with data type 0.
std::vector<std::int32_t> load_TIFF(DatasetINFO& info);

// Counts the cells of every value.
TCensus analyze_TIFF(const std::vector<std::int32_t>& cells);
