#pragma once

#include "core/engine/engine_base.h"
#include "core/engine/engine_builders.h"
#include "core/sampling/kernel_providers.h"
#include "core/sampling/kernel_spreader.h"

#include <memory>
#include <string>
#include <vector>

namespace qtr {

class CCheckMap;
class ILayer_FLT32;

enum enumKernelFunction : int {
    KERNEL_GAUSSIAN = 0,
    KERNEL_LINEAR = 1,
    KERNEL_EXPONENTIAL = 2,
};

// Cell metrics in a cost-distance kernel around focal cells placed on a regular grid;
// every metric writes float rasters into a numbered folder inside "_out" beside the grid.
class CEngine_UNIK : public CEngine_BASE {
public:
    CEngine_UNIK(std::shared_ptr<IModel_CAT> model, int& run_id);

    int get_CellsLevelID() const override;
    int get_PatchLevelID() const override;
    int get_ClassLevelID() const override;
    int get_LandsLevelID() const override;
    int DoStatistics(std::shared_ptr<ILayer_INT32> layer) override;
    // Runs the selected metrics: 1, or 10 when a raster could not be saved. May throw.
    virtual int DoStatisticsIMPL(std::shared_ptr<ILayer_INT32> layer);

    // User-area cells whose census index is greater than 0.
    int count_Landscape(std::shared_ptr<ILayer_INT32> layer);
    virtual std::vector<CSpreaderCell> pick_UniformFocalCells(std::shared_ptr<ILayer_INT32> layer,
                                                              double cell_size);
    // Throws for an unknown kernel function or a bandwidth not above 0. The radius is at
    // most the diagonal of the layer's user area.
    void get_KernelRadiusAndBankAccount(int kernel_function, double bandwidth, double cell_size,
                                        int& radius, double& budget,
                                        ILayer_INT32 const* layer = nullptr);
    // The hit array may be null: only conductance counts hits.
    void initialize_work_surface(std::shared_ptr<ILayer_INT32> layer, int limit,
                                 std::shared_ptr<ILayer_FLT32> output,
                                 TArrayWrapper_2D<double>& surface,
                                 TArrayWrapper_2D<double>* hits) const;
    void process_KernelCELLS(std::vector<SpreadOutputCell>& records, enumKernelFunction k,
                             double budget, double bandwidth, double cell_size,
                             TArrayWrapper_2D<double>* hits);
    // -999 into every user-area cell of the output that is not a focal cell.
    void clean_output(std::shared_ptr<ILayer_FLT32> output, CCheckMap const& focal);

    std::shared_ptr<IProvider_Resistance>
    getProvider_Resistance(std::shared_ptr<ILayer_INT32> layer);
    std::shared_ptr<IProvider_Probability>
    getProvider_Probability(std::shared_ptr<ILayer_INT32> layer);

    int do_ConductanceINDEX(std::shared_ptr<ILayer_INT32> layer);
    int do_KernelSimilarityINDEX(std::shared_ptr<ILayer_INT32> layer);
    int do_KernelDiversityINDEX(std::shared_ptr<ILayer_INT32> layer);
    int do_KernelEdgeDensityINDEX(std::shared_ptr<ILayer_INT32> layer);
    int do_KernelContrastWeightedEdgeDensityINDEX(std::shared_ptr<ILayer_INT32> layer);

    std::wstring const& get_BaseFolder() const { return m_BaseFolder; }
    // Rasters of the current grid whose save failed.
    int get_UnsavedRasters() const { return m_UnsavedRasters; }

protected:
    bool m_EveryCell = false;
    std::wstring m_BaseFolder;

private:
    struct SKernelPass;
    void read_Parameters(SKernelPass& pass, std::shared_ptr<ILayer_INT32> const& layer);
    void prepare_Surfaces(SKernelPass& pass, std::shared_ptr<ILayer_INT32> const& layer,
                          bool count_hits);
    template <typename Use> void spread_All(SKernelPass& pass, wchar_t const* name, Use use);
    std::wstring output_Folder(std::shared_ptr<ILayer_INT32> const& layer);
    // Saves one raster; true when saved. A failure is logged and counted.
    bool save_Raster(std::shared_ptr<ILayer_FLT32> const& raster, std::wstring const& path);
    int finish_Index(SKernelPass& pass, std::shared_ptr<ILayer_INT32> const& layer,
                     wchar_t const* file, wchar_t const* what);
    int edge_Density(std::shared_ptr<ILayer_INT32> layer, bool contrast);

    int m_UnsavedRasters = 0;
    // Whether the current grid's negative resistances have been reported.
    bool m_NegativeWarned = false;
};

// A kernel around every landscape cell; each metric gets a folder "mwk_N" of its own.
class CEngine_XMWK : public CEngine_UNIK {
public:
    CEngine_XMWK(std::shared_ptr<IModel_CAT> model, int& run_id);
    int get_CellsLevelID() const override;
    int get_PatchLevelID() const override;
    int get_ClassLevelID() const override;
    int get_LandsLevelID() const override;
    int DoStatistics(std::shared_ptr<ILayer_INT32> layer) override;
};

} // namespace qtr

class CEngineBuilder_UNIK : public qtr::IEngineBuilder {
public:
    std::shared_ptr<qtr::IQTR_Engine> mk_Engine(qtr::enumAnalysisType type,
                                                std::shared_ptr<qtr::IModel_CAT> model,
                                                int& run_id) override;

private:
    int m_Code = qtr::ANALYSIS_UNIK;
};

class CEngineBuilder_XMWK : public qtr::IEngineBuilder {
public:
    std::shared_ptr<qtr::IQTR_Engine> mk_Engine(qtr::enumAnalysisType type,
                                                std::shared_ptr<qtr::IModel_CAT> model,
                                                int& run_id) override;

private:
    int m_Code = qtr::ANALYSIS_XMWK;
};
