#pragma once

#include <string>

namespace qtr {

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
    virtual ~IResultSink() = default;
};

} // namespace qtr
