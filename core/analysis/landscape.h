#pragma once

#include "core/analysis/analysis_inputs.h"
#include "core/analysis/class_record.h"
#include "core/analysis/patch.h"

#include <memory>
#include <string>
#include <vector>

namespace qtr {

class IAdjMatrix;
struct CConsolidationSettings;
class IModel_CAT;
class IClassDISTRO;
class ILayer_INT32;
struct CGridCopy;

// Landscape-level sums, filled by the scanner and the three phases.
class CLandscapeDATA {
public:
    CLandscapeDATA() = default;
    virtual ~CLandscapeDATA() = default;

    double m_sumNCORE = 0.0;
    double m_mnAREA = 0.0;
    double m_ssqAREA = 0.0;
    double m_dsqAREA = 0.0;
    double m_mnGYRATE = 0.0;
    double m_amnGYRATE = 0.0;
    double m_mnSHAPE = 0.0, m_amnSHAPE = 0.0;
    double m_mnFRAC = 0.0, m_amnFRAC = 0.0;
    double m_mnPARA = 0.0, m_amnPARA = 0.0;
    double m_sumCORE = 0.0;
    double m_amnCORE = 0.0;
    double m_mnCAI = 0.0;
    double m_mnPROX = 0.0, m_amnPROX = 0.0;
    double m_mnENN = 0.0;
    double m_amnENN = 0.0;
    double m_cntENN = 0.0;
    double m_mnSIMI = 0.0, m_amnSIMI = 0.0;
    double m_sumECON = 0.0;
    double m_mnECON = 0.0, m_amnECON = 0.0;
    double m_sumCONTAG = 0.0;
    double m_sumIJI = 0.0;
    double m_sumPerimeterSurfaceCount = 0.0, m_sumPERIMxSqrtAREA = 0.0;
    double m_sumPlnP = 0.0;
    double m_sumPP = 0.0;
    double m_CellAreaHA = 0.0;
    double m_PatchCount = 0.0;
    double m_LargestPatch = 0.0;
    double m_mnCORE = 0.0;
    double m_dsqGYRATE = 0.0, m_dsqSHAPE = 0.0, m_dsqFRAC = 0.0, m_dsqPARA = 0.0, m_dsqCORE = 0.0,
           m_dsqCAI = 0.0, m_dsqPROX = 0.0, m_dsqENN = 0.0, m_dsqSIMI = 0.0, m_dsqECON = 0.0;
    double m_sumLnPxLnA = 0.0, m_sumLnPERIM = 0.0, m_sumLnAREA = 0.0, m_ssqLnPERIM = 0.0;
    double m_sumAI = 0.0;
    double m_CONNECT = 0.0;
    double m_sumCIRCUM = 0.0, m_sumCONTIG = 0.0, m_ssqCIRCUM = 0.0, m_ssqCONTIG = 0.0;
    double m_sumIntLikeAdj = 0.0, m_sumIntTrueAdj = 0.0, m_sumIntBackAdj = 0.0,
           m_sumExtLikeAdj = 0.0, m_sumExtTrueAdj = 0.0, m_sumExtBackAdj = 0.0;
    double m_BackBorderLength = 0.0;
    double m_BackContrast = 0.0;
    double m_BorderPatchCount = 0.0;

    // Zeroes every member; the scanner's two counts and the background contrast only
    // when `all` is true.
    void Reset(bool all);
};

// What phase I computes and the numbers it needs, read from the model once per landscape.
struct CPhaseOneSettings {
    int32_t neighbours = 8;
    double default_contrast = 0.0; // share of a side against the frame (not a percentage)
    double search_radius = 0.0;    // metres
    bool core = false;
    bool contrast = false;
    bool gyration = false;
    bool proximity = false;
    bool similarity = false;
    bool nearest = false;
    // Joined pairs of each class for the connectance, counted in the same pair search.
    bool joined_pairs = false;
    double threshold = 0.0; // metres
    // The circumscribing circle of every patch, taken up by the consolidation.
    bool circle = false;
};

// The class tables of phase I; a table may be absent when its computation is off.
struct CPhaseOneTables {
    CPairTable const* edge_depth = nullptr;
    CPairTable const* contrast = nullptr;
    CPairTable const* similarity = nullptr;
};

// The landscape percentile score of a rank among K values.
double LandPercentileScore(int32_t rank, double K);

// One analysed landscape: its patches, one record per class met, and the sums.
class CLandscape {
public:
    CLandscape(std::shared_ptr<CClassInfo const> distro, CProgressHooks progress);
    virtual ~CLandscape() = default;
    CLandscape(CLandscape const&) = delete;
    CLandscape& operator=(CLandscape const&) = delete;

    CLandscapeDATA m_Sums;
    double m_TotalContrastBorder = 0.0;
    // Every patch's CIRCUM is set (by phase I), and the consolidation need not make it.
    bool m_CircumKnown = false;
    // The scanner's records and edge cells; the records below share its ownership.
    std::shared_ptr<CPatchStore> m_PatchStore;
    // The store when it holds just the records below, so that a pass the records' order does
    // not matter to can read them block by block as they lie in memory; else null.
    CPatchStore* records_Store() const {
        return m_PatchStore && m_PatchStore->get_PatchCount() == m_PatchRecords.size()
                   ? m_PatchStore.get()
                   : nullptr;
    }
    std::vector<std::shared_ptr<CPatch>> m_PatchRecords; // owns the patches; sorted by class
    CPatchList m_PatchList;                              // registration order
    CQTR_MedianCalculator<CPatchList> m_Median;
    std::shared_ptr<CClassInfo const> m_ClassInfo;
    CProgressHooks m_Progress;
    int32_t m_LandscapeClassCount = 0;
    std::vector<std::shared_ptr<CClass>> m_Classes; // registration order; background first
    // Set when the record is made from a model: the model, the class distribution of the
    // scanned layer and the plain copy of that layer that the computations read.
    std::shared_ptr<IModel_CAT> m_Model;
    std::shared_ptr<IClassDISTRO> m_DISTRO;
    std::shared_ptr<CGridCopy const> m_Grid;

    void reg_Class(int32_t idx, bool in_landscape);
    // Registers the patches in their order (by id): the registration list and the class
    // lists take them in that order, the records sorted by class as SortPatches leaves them.
    void reg_Patches(std::vector<CPatch*> patches);
    // Empties every patch's edge-cell list and frees the cells, which nothing after the
    // consolidation reads: the output's rows and medians then have their room.
    void release_EdgeCells();
    // Stable sort of the patch records by class, so that results are reproducible.
    void SortPatches();
    // Links the class descriptors: `table->peek_idx(idx)` gives the descriptor of a census
    // index. They are borrowed, not shared: the record's class distribution holds their
    // table, and threads building records at once would contend for their counts.
    template <class Table> void LinkDescriptors(Table* table) {
        for (auto& c : m_Classes)
            c->m_Descriptor = std::shared_ptr<IClassDescriptor>(std::shared_ptr<IClassDescriptor>(),
                                                                table->peek_idx(c->m_ClassIDX));
    }
    int32_t get_FullClassCount(bool with_background) const;
    int32_t get_LandClassCount() const { return m_LandscapeClassCount; }
    double get_MedianOf(SortType sort) { return m_Median.get(sort); }
    CClass* find_Class(int32_t idx) const;

private:
    // Position in m_Classes + 1 by census index (0: not registered); the class list is
    // looked up for every patch.
    std::vector<std::size_t> m_ClassSlot;

public:
    // Phase I: gyration, core areas, edge contrast, nearest neighbour, proximity and
    // similarity of every patch. Returns 1.
    int Prepare(CGridView const& layer, CPhaseOneSettings const& settings,
                CPhaseOneTables const& tables);
    // Phase I with the settings and tables of m_Model, on the layer that was scanned.
    int Prepare(std::shared_ptr<ILayer_INT32> const& layer);

    // Phases II and III (class and landscape sums), then the landscape connectance when
    // asked for. Run once per record: the class sums are not reset.
    void Consolidate(CGridView const& layer, CConsolidationSettings const& settings);
    // Phases II and III with the settings of m_Model, on the layer that was scanned.
    void Consolidate(std::shared_ptr<ILayer_INT32> const& layer, int32_t run);
    void do_SimpleSUMS(CClass const& record);
    void ComputeConnect();
    // Deviates and percentile scores within the landscape for a patch companion metric,
    // written to each patch's deviate record.
    void ComputeLSD(int32_t metric);
    void ComputeLPS(int32_t metric);
    // The scale of one measure's deviates within the landscape (ENN: without lone patches,
    // whose deviates have no value).
    CDeviateScale LandDeviateScale(CPatchDATA::Slot slot) const;
    // Percentile ranks of one measure within the landscape, by position over the classes'
    // lists in order (-1: no value); returns the count K the scores divide by, and leaves
    // `ranks` empty when K < 1 (no score has a value).
    double LandPercentileRanks(CPatchDATA::Slot slot, std::vector<int32_t>& ranks,
                               CRankScratch* scratch = nullptr) const;
    // The class adjacency text of the consolidated landscape.
    std::shared_ptr<IAdjMatrix> gen_AdjMatrix(std::wstring const& source, int32_t run) const;

    // Search radius in cells as phase I uses it: metres over the cell size, clamped to
    // the raster's diagonal (no two cells lie farther apart).
    static double SearchRadiusCells(CGridView const& layer, double radius_m);
};

// The proximity and similarity terms of one pair, formed as the straightforward search
// forms them: `earlier` is the patch that comes first in the class-sorted list.
inline double ProximityTerm(CPatch const& other, int64_t d2) {
    return other.CellCount / static_cast<double>(d2);
}
inline double SimilarityTerm(CPatch const& other, double s, int64_t d2) {
    return other.CellCount * s / static_cast<double>(d2);
}

} // namespace qtr
