#pragma once

#include "core/analysis/adj_matrix.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qtr {

// The class adjacency text of one analysed landscape with its run number; both fixed
// when it is made.
class CAdjMatrix : public IAdjMatrix {
public:
    CAdjMatrix(int32_t run, std::wstring text) : m_RunID(run), m_OutStr(std::move(text)) {}

    int get_RunID() override { return m_RunID; }
    std::wstring get_OutStr() override { return m_OutStr; }

private:
    int32_t m_RunID;
    std::wstring m_OutStr;
};

std::shared_ptr<IAdjMatrix> Mk_AdjMatrix(int32_t run, std::wstring text);

} // namespace qtr
