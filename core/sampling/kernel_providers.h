#pragma once

#include <memory>
#include <string>

namespace qtr {

class CEngine_BASE;
class ILayer_INT32;
class ITable_Resistance;
class ITable_SourceProbability;

// The cost factor of one step of a kernel spread into the cell at (row, col) of the
// landscape layer, coming from a cell of census index from_class.
class IProvider_Resistance {
public:
    virtual double get_Resistance(int from_class, int row, int col) = 0;
    // The resistance of classes the provider's source does not describe.
    virtual void set_unprovidedClassVALUE(double value) = 0;
    virtual ~IProvider_Resistance() = default;
};

// The source probability of the cell at (row, col).
class IProvider_Probability {
public:
    virtual double get_Probability(int row, int col) = 0;
    virtual ~IProvider_Probability() = default;
};

// Factories. The engine serves only to reach its model; the landscape of the grid
// providers is the layer the grid must match in size. Failures throw qtr_exception.
std::shared_ptr<IProvider_Resistance> Mk_Provider_ResistanceONE();
std::shared_ptr<IProvider_Resistance>
Mk_Provider_ResistanceTABLE(std::shared_ptr<ILayer_INT32> layer, CEngine_BASE* engine);
std::shared_ptr<IProvider_Resistance>
Mk_Provider_ResistanceGRID(CEngine_BASE* engine, std::shared_ptr<ILayer_INT32> landscape);
std::shared_ptr<IProvider_Probability> Mk_Provider_ProbabilityNONE();
std::shared_ptr<IProvider_Probability>
Mk_Provider_ProbabilityTABLE(ITable_SourceProbability* table, std::shared_ptr<ILayer_INT32> layer);
std::shared_ptr<IProvider_Probability>
Mk_Provider_ProbabilityGRID(CEngine_BASE* engine, std::shared_ptr<ILayer_INT32> landscape);

// The loaded integer grid of a batch line, holding the values of its file again (-2 kept
// for its no-data and background cells). Throws "Error loading layer: " when the line
// gives no layer or one whose size or frame differs from the landscape's.
// Throws "Cannot find table: " for a path naming no file, "Cannot load table: " when the
// model could not load it.
void check_TablePath(std::wstring const& path, bool loaded);

std::shared_ptr<ILayer_INT32> load_RawGrid(std::wstring const& line, ILayer_INT32 const& landscape);

} // namespace qtr

class CProvider_ResistanceONE final : public qtr::IProvider_Resistance {
public:
    double get_Resistance(int, int, int) override { return 1.0; }
    void set_unprovidedClassVALUE(double) override {}
};

class CProvider_ResistanceTABLE final : public qtr::IProvider_Resistance {
public:
    CProvider_ResistanceTABLE(std::shared_ptr<qtr::ILayer_INT32> layer, qtr::CEngine_BASE* engine);
    double get_Resistance(int from_class, int row, int col) override;
    void set_unprovidedClassVALUE(double value) override;

private:
    qtr::ITable_Resistance* m_Table = nullptr;
    std::shared_ptr<qtr::ILayer_INT32> m_Layer;
    qtr::CEngine_BASE* m_Engine;
};

class CProvider_ResistanceGRID final : public qtr::IProvider_Resistance {
public:
    CProvider_ResistanceGRID(qtr::CEngine_BASE* engine,
                             std::shared_ptr<qtr::ILayer_INT32> const& landscape);
    double get_Resistance(int from_class, int row, int col) override;
    void set_unprovidedClassVALUE(double) override {}

private:
    qtr::CEngine_BASE* m_Engine;
    std::shared_ptr<qtr::ILayer_INT32> m_Grid;
};

class CProvider_ProbabilityNONE final : public qtr::IProvider_Probability {
public:
    double get_Probability(int, int) override { return 1.0; }
};

class CProvider_ProbabilityTABLE final : public qtr::IProvider_Probability {
public:
    CProvider_ProbabilityTABLE(qtr::ITable_SourceProbability* table,
                               std::shared_ptr<qtr::ILayer_INT32> layer);
    double get_Probability(int row, int col) override;

private:
    qtr::ITable_SourceProbability* m_Table;
    std::shared_ptr<qtr::ILayer_INT32> m_Layer;
};

class CProvider_ProbabilityGRID final : public qtr::IProvider_Probability {
public:
    CProvider_ProbabilityGRID(qtr::CEngine_BASE* engine,
                              std::shared_ptr<qtr::ILayer_INT32> const& landscape);
    double get_Probability(int row, int col) override;

private:
    qtr::CEngine_BASE* m_Engine;
    std::shared_ptr<qtr::ILayer_INT32> m_Grid;
};
