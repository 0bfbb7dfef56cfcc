#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qtr {

// Kinds of the values of a block of rows; the numbers are those of the result values.
enum ResultKind : unsigned char {
    kindReal = 1,
    kindText = 2,
    kindInteger = 3,
    kindNone = 4,
};

// Rows of one class key, formed away from the sink: every row has a value of each of
// `metrics`, given in the order they are written. A text value holds its text id, an
// integer its value.
struct CResultRows {
    int cls = 0;
    std::vector<int> metrics;
    std::vector<int> patches;   // the rows' patch keys
    std::vector<double> values; // row after row, one per metric
    std::vector<unsigned char> kinds;

    std::size_t size() const { return patches.size(); }
    void clear() {
        patches.clear();
        values.clear();
        kinds.clear();
    }
};

// Where the metric values of one grid go. Every value is addressed by a class key (the
// class's census index, -1 for landscape values), a patch key (the patch id, -1 for
// class and landscape values) and a metric identifier.
class IResultSink {
public:
    virtual void add_res_nop(int cls, int patch, int metric) = 0;
    virtual void add_res_str(int cls, int patch, int metric, std::wstring const& text) = 0;
    virtual void add_res_str(int cls, int patch, int metric, int text_id) = 0;
    virtual void add_res_dbl(int cls, int patch, int metric, double value) = 0;
    virtual void add_res_int(int cls, int patch, int metric, int value) = 0;
    // A new id for the text; equal texts are not merged.
    virtual int reg_String(std::wstring const& text) = 0;
    // The same as each row's values added one after the other, row after row; a sink may
    // take them in bulk.
    virtual void add_res_rows(CResultRows const& rows);
    virtual ~IResultSink() = default;
};

} // namespace qtr
