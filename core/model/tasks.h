#pragma once

#include <memory>

namespace qtr {

class IModel_CAT;

// Which levels the model's analysis type computes and which per-patch computations the
// selected metrics need on them. Filled once from the model.
class CTasks {
public:
    explicit CTasks(IModel_CAT* model);
    explicit CTasks(const std::shared_ptr<IModel_CAT>& model);
    ~CTasks() {}

    void CheckTasks(IModel_CAT* model);

    bool m_Core = false;
    bool m_Edge = false;
    bool m_Gyrate = false;
    bool m_Prox = false;
    bool m_Sim = false;
    bool m_NNE = false;
    bool m_Cell = false;
    bool m_Patch = false;
    bool m_Class = false;
    bool m_Land = false;
};

} // namespace qtr
