#pragma once

#include <string>

namespace qtr {

// The class adjacency table of one analysed grid, as the result files carry it.
class IAdjMatrix {
public:
    virtual int get_RunID() = 0;
    // A copy of the finished adjacency text.
    virtual std::wstring get_OutStr() = 0;
    virtual ~IAdjMatrix() = default;
};

} // namespace qtr
